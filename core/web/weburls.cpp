/*
 * Builds the service's addresses from one base URL held in a function-local static, along with the
 * scripts and pages the client injects or loads. Query values pass through QueryValue, path parts
 * through PathSegment, and every value placed inside JavaScript through JsStringContent. The base
 * starts as DefaultWebBaseUrl and changes only through SetWebBaseUrl, so addresses built before a
 * change keep the old base.
 */
#include "core/web/weburls.h"

#include "core/settings/appinfo.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {

// A value from the server or the user as one query value: everything but
// letters, digits, "-._~" and the list separator "," is percent-encoded, so
// no value can add a parameter ("&"), end the query ("#") or change how the
// others are read ("%", "+", blanks).  Ids, lists and numbers come out as
// they are.
QString QueryValue(const QString &value)
{
    // The second argument lists characters left unencoded besides the unreserved ones: "1,2&x=3"
    // becomes "1,2%26x%3D3".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(",")));
}

// A value as one path segment: "/" and "?" are encoded too.
QString PathSegment(const QString &value)
{
    // With nothing excluded, "a/b?c" becomes "a%2Fb%3Fc", so a value cannot add path levels or
    // start a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString &baseUrl()
{
    // This is a mutable static returned by reference, so SetWebBaseUrl can replace it; it is
    // created from the default on first use.
    static QString base = DefaultWebBaseUrl();
    return base;
}

} // namespace

const QString &DefaultWebBaseUrl()
{
    static const QString base = QStringLiteral("http://127.0.0.1:21180/");
    return base;
}

QString WebBaseUrl()
{
    return baseUrl();
}

void SetWebBaseUrl(const QString &base)
{
    // A base without a trailing slash gets one, so fixed paths such as "user/index.asp" can be
    // appended directly; an empty base becomes "/".
    baseUrl() = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

QString MakePracticeUrl(const QString &appid, const QString &testclassid, const QString &action,
                        const QString &testids, const QString &scores,
                        const QString &testtypeids, const QString &testnums)
{
    const auto q = QueryValue;
    // The seven keys always appear in this order, and each key is present even when its value is
    // empty.
    return WebBaseUrl() + QStringLiteral("showtests/showtests_pc.asp?appid=") + q(appid) +
           QStringLiteral("&testclassid=") + q(testclassid) + QStringLiteral("&action=") + q(action) +
           QStringLiteral("&testids=") + q(testids) + QStringLiteral("&scores=") + q(scores) +
           QStringLiteral("&testtypeids=") + q(testtypeids) + QStringLiteral("&testnums=") + q(testnums);
}

QString MakePracticeUrl(const PracticeParams &p)
{
    return MakePracticeUrl(p.appid, p.testclassid, p.action, p.testids, p.scores, p.testtypeids,
                           p.testnums);
}

// Escapes the text one character at a time for a literal in either quote style. The reserve covers
// the common case where nothing needs escaping.
QString JsStringContent(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '<': out += QStringLiteral("\\x3C"); break; // no "</script>" can form
        case '>': out += QStringLiteral("\\x3E"); break;
        // U+2028 and U+2029 are line terminators to JavaScript, so a raw one would break the
        // literal.
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default:
            // Other control characters become two-digit hex escapes: a tab (0x09) is written as
            // \x09.
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out;
}

QString MakeTransferPage(const QString &appid, const QString &testclassid, const QString &action,
                         const QString &testids, const QString &scores,
                         const QString &testtypeids, const QString &testnums)
{
    const auto js = JsStringContent;
    // Every value sits between double quotes in an object literal, with one key per practice
    // parameter, matching the query keys of MakePracticeUrl.
    const QString params = QStringLiteral("<script>function post() {var params = {\"appid\":\"") +
                           js(appid) + QStringLiteral("\",\"testclassid\":\"") + js(testclassid) +
                           QStringLiteral("\",\"action\":\"") + js(action) +
                           QStringLiteral("\",\"testids\":\"") + js(testids) +
                           QStringLiteral("\",\"scores\":\"") + js(scores) +
                           QStringLiteral("\",\"testtypeids\":\"") + js(testtypeids) +
                           QStringLiteral("\",\"testnums\":\"") + js(testnums) +
                           QStringLiteral("\"};");
    // On load, the page's post() builds a hidden form with one input per key and submits it to the
    // practice page with POST. The values therefore travel in the request body instead of the
    // address.
    const QStringList lines = {
        QStringLiteral("<!doctype html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=gb2312\">"),
        QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\">"),
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width,initial-scale=1.0,"
                       "maximum-scale=1.0,minimum-scale=1.0,user-scalable=no\">"),
        QStringLiteral("<title>中转页</title>"),
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("<!--"),
        QStringLiteral("body {"),
        QStringLiteral("font-family: 微软雅黑;"),
        QStringLiteral("color: #FFFFFF;"),
        QStringLiteral("background: #127cc7;"),
        QStringLiteral("margin: 0;"),
        QStringLiteral("padding: 0;"),
        QStringLiteral("height: auto;"),
        QStringLiteral("text-align: center;"),
        QStringLiteral("}"),
        QStringLiteral(".main{"),
        QStringLiteral("position:absolute;"),
        QStringLiteral("top:50%;"),
        QStringLiteral("left:50%;"),
        QStringLiteral("width:200px;"),
        QStringLiteral("height:100px;"),
        QStringLiteral("margin-top:-50px;"),
        QStringLiteral("margin-left:-100px;"),
        QStringLiteral("}"),
        QStringLiteral("-->"),
        QStringLiteral("</style>"),
        params,
        QStringLiteral("var temp = document.createElement(\"form\");"),
        QStringLiteral("temp.action = \"") + js(WebBaseUrl() + QStringLiteral("showtests/showtests_pc.asp")) +
            QStringLiteral("\";"),
        QStringLiteral("temp.method = \"post\";"),
        QStringLiteral("temp.style.display = \"none\";"),
        QStringLiteral("for (var x in params) {"),
        QStringLiteral("var opt = document.createElement(\"input\");"),
        QStringLiteral("opt.name = x;"),
        QStringLiteral("opt.value = params[x];"),
        QStringLiteral("temp.appendChild(opt);"),
        QStringLiteral("}"),
        QStringLiteral("document.body.appendChild(temp);"),
        QStringLiteral("temp.submit();}</script>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body onLoad=\"post()\">"),
        QStringLiteral("<h3 class=\"main\">正在出题中，请稍后...</h3>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

const QString &SignInTipScript()
{
    static const QString script =
        QStringLiteral("javascript:$.fn.tips({type:'ok',content:'请先登录再使用此功能'});");
    return script;
}

QString FillUserNameScript(const QString &userName)
{
    return QStringLiteral("var item_UserName = document.getElementById('username');"
                          "item_UserName.value = '") +
           JsStringContent(userName) + QStringLiteral("';");
}

QString FillPassWordScript(const QString &passWord)
{
    return QStringLiteral("var item_PassWord = document.getElementById('password');"
                          "item_PassWord.value = '") +
           JsStringContent(passWord) + QStringLiteral("';");
}

QString FillRememberScript(const QString &rememberText)
{
    bool ok = false;
    // The box is ticked only when RememberTextToBool returns true and also reports success through
    // ok; any text it cannot read gives false.
    const bool remember = RememberTextToBool(rememberText, &ok) && ok;
    return QStringLiteral("var item_Remember = document.getElementById('chkRememberPass');"
                          "item_Remember.checked = ") +
           (remember ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(";");
}

QString PersonalCentreUrl()
{
    return WebBaseUrl() + QStringLiteral("user/index.asp?client=pc");
}

QString StatisticsUrl(qint32 appid)
{
    // The id is written in decimal: 7 gives "showtests/testscount_pc.asp?appid=7&client=pc" after
    // the base.
    return WebBaseUrl() + QStringLiteral("showtests/testscount_pc.asp?appid=") +
           QString::number(appid) + QStringLiteral("&client=pc");
}

QString GuideArticleUrl(const QString &appid, const QString &testhelpid)
{
    return WebBaseUrl() + QStringLiteral("showtests/testhelp/") + PathSegment(appid) + QLatin1Char('/') +
           PathSegment(testhelpid) + QStringLiteral(".html");
}

bool IsSignInPage(const QString &address)
{
    // Both pieces are plain substring tests anywhere in the address, so client=pc may come at any
    // position.
    return address.contains(WebBaseUrl() + QStringLiteral("user/login.asp?")) &&
           address.contains(QStringLiteral("client=pc"));
}

QString LoadingPageHtml()
{
    QFile file(QStringLiteral(":/web/loading.html"));
    // A resource that cannot be opened gives an empty string; the file's bytes are read as UTF-8.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
