/*
 * Parses the program's own options into CommandLine, stopping at the first error, then checks and
 * splits the server, REST and web addresses. Arguments that do not start with '-' are left alone.
 * A caller needs to check options.error before using the other fields.
 */
#include "core/settings/commandline.h"

#include <QUrl>

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine options;
    // Index 0 is the program name, so parsing starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Accepts both "--server=h:211" and "--server h:211"; in the second form it takes the next
        // argument and advances i past it. A trailing name with no value sets an error but still
        // reports a match, so the argument is not also treated as unknown.
        auto value = [&](const QString &name, QString &target) {
            if (arg.startsWith(name + QLatin1Char('='))) {
                target = arg.mid(name.size() + 1);
                return true;
            }
            if (arg == name) {
                if (i + 1 >= arguments.size()) {
                    options.error = QStringLiteral("%1 needs a value").arg(name);
                    return true;
                }
                target = arguments.at(++i);
                return true;
            }
            return false;
        };
        // Exact and "name=" matches keep "--server" from taking "--server-rest=..." even though it
        // is tried first.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            options.showHelp = true;
        else if (arg == QLatin1String("--version"))
            options.showVersion = true;
        else if (value(QStringLiteral("--server"), options.server) ||
                 value(QStringLiteral("--server-rest"), options.serverRest) ||
                 value(QStringLiteral("--web-base"), options.webBase) ||
                 value(QStringLiteral("--settings-dir"), options.settingsDir))
            ;
        else if (arg.startsWith(QLatin1Char('-')))
            options.error = QStringLiteral("unknown option %1 (see --help)").arg(arg);
        // Other arguments belong to the toolkit (for example -platform) and
        // were taken by QApplication already.
        if (!options.error.isEmpty())
            break;
    }
    if (options.error.isEmpty() && !options.server.isEmpty()) {
        // The last colon splits host and port, so "host:8080" gives host "host" and port 8080;
        // "host:abc" or "host:70000" is an error, and a value without a colon keeps the default
        // port.
        const qsizetype colon = options.server.lastIndexOf(QLatin1Char(':'));
        options.serverHost = colon > 0 ? options.server.left(colon) : options.server;
        if (colon > 0) {
            bool ok = false;
            options.serverPort = options.server.mid(colon + 1).toInt(&ok);
            if (!ok || options.serverPort <= 0 || options.serverPort > 65535)
                options.error = QStringLiteral("--server needs HOST or HOST:PORT");
        }
        if (options.serverHost.isEmpty())
            options.error = QStringLiteral("--server needs HOST or HOST:PORT");
    }
    if (options.error.isEmpty() && !options.serverRest.isEmpty()) {
        const QUrl url(options.serverRest);
        // The two server options each name the server, so giving both is an error even when both
        // are valid.
        if (!options.server.isEmpty())
            options.error = QStringLiteral("--server and --server-rest exclude each other");
        else if (!url.isValid() || url.host().isEmpty() ||
                 (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            options.error = QStringLiteral("--server-rest must be an http:// or https:// address");
        else {
            options.restHttps = url.scheme() == QLatin1String("https");
            options.serverHost = url.host();
            options.serverPort = url.port(options.restHttps ? 443 : 80);
            options.restPath = url.path();
        }
    }
    if (options.error.isEmpty() && !options.webBase.isEmpty()) {
        // Only the scheme and validity are checked here; unlike --server-rest, a web base with an
        // empty host is not refused.
        const QUrl url(options.webBase);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") &&
                               url.scheme() != QLatin1String("https")))
            options.error = QStringLiteral("--web-base must be an http:// or https:// address");
    }
    return options;
}

QString CommandLineHelp()
{
    // Returns fixed text; it is the caller's choice where to print it.
    return QStringLiteral(
        "Usage: quillmoor [options]\n"
        "\n"
        "  --server HOST[:PORT]  application server, DataSnap TCP/IP protocol (default port 211)\n"
        "  --server-rest URL     application server, REST protocol instead, for example\n"
        "                        https://example.com:8080/api (the calls go to URL/datasnap/rest/...)\n"
        "  --web-base URL        base address of the web site, ending in /\n"
        "  --settings-dir DIR    folder of AppInfo.ini (default: the executable's folder when it\n"
        "                        can be written, else ~/.config/Quillmoor)\n"
        "  --help                show this text\n"
        "  --version             show the version\n");
}
