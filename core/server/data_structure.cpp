/*
 * Converts between JSON text, the polymorphic wire objects and the client's plain records.
 * Decoding checks the "type" against a table of factories, and each factory fills its columns from
 * the class's ordered field table. Encoding walks the same table in the same order. Copy routines
 * cut or pad every column to the key column's length. The class-count routines add four count
 * columns, looked up per chapter in a second object.
 */
#include "core/server/data_structure.h"

#include <QHash>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

// Carries the message as standard text, so it needs converting back with QString::fromStdString.
ConversionError::ConversionError(const QString &what) : std::runtime_error(what.toStdString()) {}

namespace {

// The type name on the wire is this prefix plus the class name, such as
// "Data_structure.TTestTypeObject".
const QString kUnitPrefix = QStringLiteral("Data_structure.");

template <class T> void fillColumns(T &object, const QJsonObject &fields)
{
    using Columns = typename T::ColumnsType;
    for (const auto &field : ColumnTable<Columns>::fields) {
        const QJsonValue value = fields.value(QLatin1String(field.name));
        QStringList &column = object.*(field.member);
        // A column is cleared first, so an absent or null field leaves it empty rather than
        // keeping earlier contents.
        column.clear();
        if (value.isUndefined() || value.isNull())
            continue;
        // Any present field must be an array of strings, and any other kind throws. Column lengths
        // are not compared here; the copy routines pad or cut them later.
        if (!value.isArray())
            throw ConversionError(QStringLiteral("field %1 is not an array")
                                      .arg(QLatin1String(field.name)));
        const QJsonArray array = value.toArray();
        column.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (!element.isString())
                throw ConversionError(QStringLiteral("field %1 holds a non-text element")
                                          .arg(QLatin1String(field.name)));
            column.append(element.toString());
        }
    }
    // msg is optional: absent or null leaves it as it was. Any non-string value throws.
    const QJsonValue msg = fields.value(QLatin1String("msg"));
    if (msg.isString())
        object.msg = msg.toString();
    else if (!msg.isUndefined() && !msg.isNull())
        throw ConversionError(QStringLiteral("field msg is not text"));
}

template <class T> std::unique_ptr<TWireObject> makeFilled(const QJsonObject &fields)
{
    auto object = std::make_unique<T>();
    fillColumns(*object, fields);
    return object;
}

using Factory = std::function<std::unique_ptr<TWireObject>(const QJsonObject &)>;

// Looks up the factory by a linear search over seven entries. An unknown name gives an empty
// function, which JsonValueToObject turns into a ConversionError.
Factory factoryFor(const QString &className)
{
    static const QList<QPair<QString, Factory>> factories = {
        {TAppListObject::staticClassName(), makeFilled<TAppListObject>},
        {TTestClassObject::staticClassName(), makeFilled<TTestClassObject>},
        {TTestHelpObject::staticClassName(), makeFilled<TTestHelpObject>},
        {TTestTypeObject::staticClassName(), makeFilled<TTestTypeObject>},
        {TUserInfoObject::staticClassName(), makeFilled<TUserInfoObject>},
        {TUserTestsClassCountObject::staticClassName(), makeFilled<TUserTestsClassCountObject>},
        {TUserTestLogObject::staticClassName(), makeFilled<TUserTestLogObject>},
    };
    for (const auto &entry : factories)
        if (entry.first == className)
            return entry.second;
    return {};
}

// QJsonObject sorts its members; the wire form keeps the declared field order,
// so the object is written by hand from the ordered table.
template <class T> QByteArray orderedFieldsJson(const T &object)
{
    QByteArray out = "{";
    bool first = true;
    auto appendMember = [&](const char *name, const QJsonValue &value) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += name;
        out += "\":";
        // QJsonDocument serialises only arrays and objects, so the value is wrapped in a
        // one-element array and the outer brackets are stripped. A msg "ok" encodes as ["ok"],
        // which becomes "ok".
        QJsonArray wrapper{value};
        QByteArray encoded = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
        out += encoded.mid(1, encoded.size() - 2);
    };
    for (const auto &field : ColumnTable<typename T::ColumnsType>::fields)
        appendMember(field.name, QJsonArray::fromStringList(object.*(field.member)));
    appendMember("msg", object.msg);
    out += '}';
    return out;
}

template <class T> bool tryEncode(const TWireObject &object, QByteArray &fields)
{
    // Matches by dynamic_cast, so the class is found from the object's runtime type.
    if (const auto *typed = dynamic_cast<const T *>(&object)) {
        fields = orderedFieldsJson(*typed);
        return true;
    }
    return false;
}

// Element i of a column, or empty text where the column is too short.
QString cell(const QStringList &column, qsizetype i)
{
    return i < column.size() ? column.at(i) : QString();
}

// Gives exactly n elements: longer columns are cut, and shorter ones are padded with empty text.
QStringList padded(const QStringList &column, qsizetype n)
{
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(cell(column, i));
    return out;
}

template <class Record, class Object>
Record plainCopy(const Object *object, bool keepMsgWhenEmpty = false)
{
    if (!object)
        throw ConversionError(QStringLiteral("no object to copy"));
    using Columns = typename Object::ColumnsType;
    // The row count comes from the first field in the table, the key column. Every other column is
    // then made that length.
    const auto &keyField = ColumnTable<Columns>::fields[0];
    const qsizetype n = ((*object).*(keyField.member)).size();
    Record record;
    for (const auto &field : ColumnTable<Columns>::fields)
        record.*(field.member) = padded((*object).*(field.member), n);
    // A record with no rows gets NoDataMsg, so IsEmptyRecord sees it as empty. keepMsgWhenEmpty
    // keeps the server's text instead.
    record.msg = (n > 0 || keepMsgWhenEmpty) ? object->msg : NoDataMsg();
    return record;
}

// Fills the four count columns of row i from the first count row of the same
// chapter.  The count rows are indexed once: a search per row made a large
// answer quadratic (40,000 rows took seconds).
void mergeCounts(TUserTestsClassCountArr &record, const TUserTestsClassCountObject &counts,
                 qsizetype rows)
{
    QHash<QString, qsizetype> firstRow;
    firstRow.reserve(counts.testclassid.size());
    // Walks backwards, so each chapter maps to its first count row.
    for (qsizetype j = counts.testclassid.size() - 1; j >= 0; --j)
        firstRow.insert(counts.testclassid.at(j), j); // backwards: the first row is written last and wins
    for (qsizetype i = 0; i < rows; ++i) {
        // Depends on record.testclassid having at least rows elements, which both callers ensure.
        // A chapter without a count row gets "0" in all four columns.
        const qsizetype j = firstRow.value(record.testclassid.at(i), -1);
        const bool found = j >= 0;
        record.testedcount.append(found ? cell(counts.testedcount, j) : QStringLiteral("0"));
        record.rightcount.append(found ? cell(counts.rightcount, j) : QStringLiteral("0"));
        record.userfavcount.append(found ? cell(counts.userfavcount, j) : QStringLiteral("0"));
        record.usernotecount.append(found ? cell(counts.usernotecount, j) : QStringLiteral("0"));
    }
}

// An empty count reads as "0", matching what a missing count row gives.
QString countOrZero(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

std::unique_ptr<TWireObject> JsonValueToObject(const QJsonValue &value)
{
    // Gives nullptr for a JSON null, so callers must check for no object before use.
    if (value.isNull())
        return nullptr;
    if (!value.isObject())
        throw ConversionError(QStringLiteral("not a marshalled object"));
    const QJsonObject json = value.toObject();
    const QString type = json.value(QLatin1String("type")).toString();
    // Rejects a type without the prefix or with an unknown class name in the same way, naming the
    // full type in the message.
    if (!type.startsWith(kUnitPrefix))
        throw ConversionError(QStringLiteral("unknown type \"%1\"").arg(type));
    const Factory factory = factoryFor(type.mid(kUnitPrefix.size()));
    if (!factory)
        throw ConversionError(QStringLiteral("unknown type \"%1\"").arg(type));
    const QJsonValue fields = json.value(QLatin1String("fields"));
    if (!fields.isObject())
        throw ConversionError(QStringLiteral("object without fields"));
    return factory(fields.toObject());
}

std::unique_ptr<TWireObject> JsonToObject(const QString &text)
{
    QString joined = text;
    joined.remove(QStringLiteral("\r\n"));
    QJsonParseError error;
    // The document is parsed wrapped in an array so that a bare null, which
    // the server sends for "no object", parses too.
    const QByteArray utf8 = "[" + joined.toUtf8() + "]";
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Checking for exactly one element rejects input that is not a single value. For example,
    // "1,2" parses as a two-element array, and empty text gives "[]". Both throw.
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        throw ConversionError(QStringLiteral("not JSON: %1").arg(error.errorString()));
    return JsonValueToObject(document.array().first());
}

QByteArray ObjectToJson(const TWireObject &object)
{
    QByteArray fields;
    // Tries each known class in turn, and the first match writes the fields.
    const bool known = tryEncode<TAppListObject>(object, fields) ||
                       tryEncode<TTestClassObject>(object, fields) ||
                       tryEncode<TTestHelpObject>(object, fields) ||
                       tryEncode<TTestTypeObject>(object, fields) ||
                       tryEncode<TUserInfoObject>(object, fields) ||
                       tryEncode<TUserTestsClassCountObject>(object, fields) ||
                       tryEncode<TUserTestLogObject>(object, fields);
    if (!known)
        throw ConversionError(QStringLiteral("cannot marshal %1").arg(object.className()));
    // Produces {"type":"Data_structure.<class>","id":1,"fields":{...}}, always with id 1.
    return "{\"type\":\"" + (kUnitPrefix + object.className()).toUtf8() + "\",\"id\":1,\"fields\":" +
           fields + "}";
}

TAppListArr AppListObjectToArr(const TAppListObject *object)
{
    // Only the app list keeps the server's msg when it has no rows.
    return plainCopy<TAppListArr>(object, true);
}

TTestClassArr TestClassObjectToArr(const TTestClassObject *object)
{
    return plainCopy<TTestClassArr>(object);
}

TTestHelpArr TestHelpObjectToArr(const TTestHelpObject *object)
{
    return plainCopy<TTestHelpArr>(object);
}

TTestTypeArr TestTypeObjectToArr(const TTestTypeObject *object)
{
    return plainCopy<TTestTypeArr>(object);
}

TUserInfoArr UserInfoObjectToArr(const TUserInfoObject *object)
{
    return plainCopy<TUserInfoArr>(object);
}

TUserTestsClassCountArr MergeClassCount(const TTestClassObject *classes,
                                        const TUserTestsClassCountObject *counts)
{
    if (!classes || !counts)
        throw ConversionError(QStringLiteral("no object to merge"));
    // Rows follow the chapters object. Counts only add columns, so count rows for unknown chapters
    // are ignored.
    const qsizetype n = classes->testclassid.size();
    TUserTestsClassCountArr record;
    for (qsizetype i = 0; i < n; ++i) {
        record.testclassid.append(classes->testclassid.at(i));
        record.appid.append(cell(classes->appid, i));
        record.pid.append(cell(classes->pid, i));
        record.tree.append(cell(classes->tree, i));
        record.caption.append(cell(classes->caption, i));
        // A missing or empty testnum becomes "0", as the count columns do.
        record.testnum.append(countOrZero(cell(classes->testnum, i)));
    }
    mergeCounts(record, *counts, n);
    record.msg = n > 0 ? classes->msg : NoDataMsg();
    return record;
}

TUserTestsClassCountArr RefreshClassCount(const TUserTestsClassCountArr &current,
                                          const TUserTestsClassCountObject *counts)
{
    if (!counts)
        throw ConversionError(QStringLiteral("no object to merge"));
    const qsizetype n = current.testclassid.size();
    TUserTestsClassCountArr record;
    // Keeps the descriptive columns of the current record and drops its four count columns, which
    // mergeCounts rebuilds from counts.
    record.testclassid = current.testclassid;
    record.appid = padded(current.appid, n);
    record.pid = padded(current.pid, n);
    record.tree = padded(current.tree, n);
    record.caption = padded(current.caption, n);
    record.testnum.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        record.testnum.append(countOrZero(cell(current.testnum, i)));
    mergeCounts(record, *counts, n);
    // The msg comes from the current record, not from counts. A record without rows gets
    // NoDataMsg.
    record.msg = n > 0 ? current.msg : NoDataMsg();
    return record;
}
