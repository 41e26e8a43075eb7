/*
 * Encodes and decodes the pieces of the DataSnap TCP protocol: the 5-byte frames and the payload
 * of the ZLibCompression filter, JSON strings written as the server writes them, and the binary
 * fields of a parameter row. inputField picks a field writer by parameter type. readField walks a
 * row with a caller-held position, and fieldValue turns the result into a QJsonValue. StreamReader
 * parses the JSON reply stream incrementally, calling its More callback for further bytes whenever
 * a read needs them and keeping m_pos into m_buffer. Malformed or oversized input throws
 * DataSnapError rather than returning partial results.
 */
#include "core/server/dswire.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <zlib.h>

namespace DSWire {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Most significant byte first: appendBE(out, 300, 2) appends 01 2C.
void appendBE(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// No bounds check here: readField checks with needInRow first, and frameLength passes a full
// 5-byte header.
quint64 readBE(const QByteArray &data, qsizetype pos, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(data.at(pos + i));
    return value;
}

[[noreturn]] void malformed(const QString &what)
{
    throw DataSnapError(QStringLiteral("malformed reply: ") + what);
}

void needInRow(const QByteArray &row, qsizetype pos, qint64 n)
{
    // A negative length is refused too, so a corrupt length cannot move the position backwards.
    if (n < 0 || pos + n > row.size())
        malformed(QStringLiteral("a field runs past the end of its row"));
}

// String bytes: one byte per character up to U+00FE; from the first
// character above it, FF and then UTF-16BE for the rest.
QString decodeStringBytes(const QByteArray &row, qsizetype pos, qsizetype length)
{
    // For example, the bytes 41 FF 20 AC decode to "A" followed by U+20AC.
    QString text;
    text.reserve(length);
    const qsizetype end = pos + length;
    for (; pos < end; ++pos) {
        const quint8 byte = quint8(row.at(pos));
        if (byte == 0xFF) {
            ++pos;
            // Everything after the FF marker must be whole 2-byte units.
            if ((end - pos) % 2 != 0)
                malformed(QStringLiteral("a wide string has an odd number of bytes"));
            for (; pos < end; pos += 2)
                text.append(QChar(char16_t((quint8(row.at(pos)) << 8) | quint8(row.at(pos + 1)))));
            break;
        }
        text.append(QChar(char16_t(byte)));
    }
    return text;
}

} // namespace

QByteArray frame(const QByteArray &payload)
{
    // The marker byte and a 4-byte big-endian length: a 300-byte payload gets the header
    // kFilterData 00 00 01 2C.
    QByteArray out(1, kFilterData);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((payload.size() >> shift) & 0xFF));
    return out + payload;
}

// The ZLibCompression filter: 01 + a zlib stream above the threshold,
// 02 + the bytes themselves otherwise.
qint64 frameLength(const char *header)
{
    // fromRawData wraps the header without copying; bytes 1 to 4 hold the length.
    return qint64(readBE(QByteArray::fromRawData(header, 5), 1, 4));
}

QByteArray zlibFilterOut(const QByteArray &data, int threshold)
{
    // With the default threshold of 1024, a 1024-byte message goes out as 02 plus its bytes, and a
    // 1025-byte one is compressed.
    if (data.size() <= threshold)
        return '\x02' + data;
    // compressBound is the worst-case size; the buffer is cut down to the real compressed size
    // afterwards.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size) + 1, Qt::Uninitialized);
    out[0] = '\x01';
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 1), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), Z_BEST_SPEED) != Z_OK)
        throw DataSnapError(QStringLiteral("compression failed"));
    out.resize(qsizetype(size) + 1);
    return out;
}

QByteArray zlibFilterIn(const QByteArray &payload)
{
    if (payload.isEmpty())
        throw DataSnapError(QStringLiteral("malformed reply: an empty filtered frame"));
    // Marker 02: the rest of the payload is the data itself.
    if (payload.at(0) == '\x02')
        return payload.mid(1);
    if (payload.at(0) != '\x01')
        throw DataSnapError(QStringLiteral("malformed reply: unknown compression marker"));
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw DataSnapError(QStringLiteral("decompression failed"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(payload.constData() + 1));
    z.avail_in = uInt(payload.size() - 1);
    QByteArray out;
    int status = Z_OK;
    // Output grows 64 KiB at a time until inflate reports the end of the stream or an error.
    while (status == Z_OK) {
        // A frame may not unpack to more than a reply may hold.
        if (out.size() > 2 * kMaxBlock) {
            inflateEnd(&z);
            throw DataSnapError(QStringLiteral("a compressed frame unpacks to more than the limit"));
        }
        const qsizetype before = out.size();
        out.resize(before + 64 * 1024);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        z.avail_out = 64 * 1024;
        status = inflate(&z, Z_NO_FLUSH);
        // Shrinks back to the bytes inflate actually wrote.
        out.resize(out.size() - z.avail_out);
        // No input left yet no stream end: status stays Z_BUF_ERROR and the check below throws.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // truncated stream
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        throw DataSnapError(QStringLiteral("malformed reply: a compressed frame does not unpack"));
    return out;
}

QByteArray quoted(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    // Characters 32 to 255, other than the quote and backslash, go out as one raw byte each,
    // matching readString's Latin-1 reading; e.g. U+00E9 becomes the byte E9.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out.append("\\\""); break;
        case u'\\': out.append("\\\\"); break;
        case 8: out.append("\\b"); break;
        case 12: out.append("\\f"); break;
        case 10: out.append("\\n"); break;
        case 13: out.append("\\r"); break;
        case 9: out.append("\\t"); break;
        default:
            if (c < 32 || c > 255) {
                out.append("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.append(kHex[(c >> shift) & 0xF]);
            } else {
                out.append(char(c));
            }
        }
    }
    out.append('"');
    return out;
}

// The server's JSON writer: compact, ASCII only, "\uXXXX" in upper case for
// every character below 32 or above 127, and "/" written "\/".
QByteArray asciiJson(const QByteArray &utf8)
{
    const char *hex = kHex;
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 2);
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The character after a backslash is copied unchanged, so existing escapes such as \" or
        // \/ are not escaped again.
        if (escaped) {
            escaped = false;
            out.append(char(c));
            if (c == u'u') // an escape the writer made: its hex in upper case
                for (int k = 0; k < 4 && i + 1 < text.size(); ++k)
                    out.append(char(QChar(text.at(++i)).toUpper().unicode()));
            continue;
        }
        if (c == u'\\') {
            escaped = true;
            out.append('\\');
        } else if (c == u'/') {
            out.append("\\/");
        } else if (c < 32 || c > 127) {
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.append(hex[(c >> shift) & 0xF]);
        } else {
            out.append(char(c));
        }
    }
    return out;
}

QByteArray int32Field(qint32 value)
{
    const bool nonNegative = value >= 0;
    // Negation goes through qint64 so the lowest qint32 still works: -2147483648 gives magnitude
    // 0x80000000 in 4 bytes.
    const quint64 magnitude = nonNegative ? quint64(value) : quint64(-qint64(value));
    int bytes = 0;
    for (quint64 m = magnitude; m != 0; m >>= 8)
        ++bytes;
    QByteArray out;
    // Bit 0x20 marks an integer, 0x40 a non-negative one, and the low bits give the byte count. So
    // 300 is 62 01 2C, -300 is 22 01 2C, and 0 is the single byte 60.
    out.append(char(0x20 | (nonNegative ? 0x40 : 0) | bytes));
    appendBE(out, magnitude, bytes);
    return out;
}

QByteArray stringField(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // From the first character above U+00FE, the FF marker follows and then every remaining
        // character, ASCII included, as UTF-16BE.
        if (c > 0xFE) {
            bytes.append(char(0xFF));
            for (qsizetype j = i; j < text.size(); ++j)
                appendBE(bytes, text.at(j).unicode(), 2);
            break;
        }
        bytes.append(char(c));
    }
    QByteArray out;
    // The length counts bytes, not characters: "A" followed by U+20AC is 41 FF 20 AC, 4 bytes, so
    // the header is 0x24. Up to 65535 bytes use 10 plus a 2-byte length; longer text throws.
    if (bytes.size() <= 31) {
        out.append(char(0x20 + bytes.size()));
    } else if (bytes.size() <= 0xFFFF) {
        out.append(char(0x10));
        appendBE(out, quint64(bytes.size()), 2);
    } else {
        throw DataSnapError(QStringLiteral("a text of %1 bytes does not fit in one field").arg(bytes.size()));
    }
    return out + bytes;
}

QByteArray boolField(bool value)
{
    return QByteArray(1, char(value ? kTrueField : kFalseField));
}

QByteArray nullField()
{
    return QByteArray(1, char(kNullField));
}

QByteArray jsonField(const QByteArray &json)
{
    // The marker, a 4-byte big-endian length, then the JSON text.
    QByteArray out(1, char(kJsonField));
    appendBE(out, quint64(json.size()), 4);
    return out + json;
}

QByteArray dataBlock(const QByteArray &row)
{
    // A 3-byte row gives {"data":[3,<3 raw bytes>]}; the raw bytes sit inside the JSON text.
    return "{\"data\":[" + QByteArray::number(row.size()) + ',' + row + "]}";
}

Field readField(const QByteArray &row, qsizetype &pos, int dataType)
{
    needInRow(row, pos, 1);
    const quint8 header = quint8(row.at(pos));
    Field field;
    // Any header with bit 0x80 is a null field whatever the parameter type, and takes one byte.
    if (header & 0x80) {
        ++pos; // null
        return field;
    }
    if (header == 0x02)
        throw DataSnapError(QStringLiteral("callback parameters are not supported"));
    // The declared parameter type, not the header, picks the decoder; the header is only checked
    // against it.
    switch (dataType) {
    case Boolean:
        if (header != kTrueField && header != kFalseField)
            malformed(QStringLiteral("a Boolean field has header %1").arg(header, 2, 16, QLatin1Char('0')));
        field.kind = Field::Bool;
        field.boolean = header == kTrueField;
        ++pos;
        return field;
    case Int32: {
        const int bytes = header & 0x1F;
        if ((header & 0x20) == 0 || bytes > 4)
            malformed(QStringLiteral("an integer field has header %1").arg(header, 2, 16, QLatin1Char('0')));
        needInRow(row, pos + 1, bytes);
        const qint64 magnitude = qint64(readBE(row, pos + 1, bytes));
        field.kind = Field::Integer;
        // Bit 0x40 set means non-negative, mirroring int32Field.
        field.integer = (header & 0x40) ? magnitude : -magnitude;
        pos += 1 + bytes;
        return field;
    }
    case WideString: {
        qsizetype length = 0;
        qsizetype start = 0;
        // Headers 20 to 3F are the short form with the length in the low 5 bits; e.g. 22 41 E9 is
        // a 2-byte string and leaves pos 3 past its start.
        if ((header & 0xE0) == 0x20) {
            length = header & 0x1F;
            start = pos + 1;
        } else if (header == 0x10) {
            needInRow(row, pos + 1, 2);
            length = qsizetype(readBE(row, pos + 1, 2));
            start = pos + 3;
        } else {
            throw DataSnapError(QStringLiteral("a text continued in further blocks (more_blob) is not supported"));
        }
        needInRow(row, start, length);
        field.kind = Field::String;
        field.text = decodeStringBytes(row, start, length);
        pos = start + length;
        return field;
    }
    case JsonValue: {
        if (header != kJsonField)
            malformed(QStringLiteral("an object field has header %1").arg(header, 2, 16, QLatin1Char('0')));
        needInRow(row, pos + 1, 4);
        const qint64 length = qint64(readBE(row, pos + 1, 4));
        // The 4-byte length is bounded before the block is copied.
        if (length > kMaxBlock)
            throw DataSnapError(QStringLiteral("a JSON block of %1 bytes is over the limit").arg(length));
        needInRow(row, pos + 5, length);
        field.kind = Field::Json;
        field.json = row.mid(pos + 5, length);
        pos += 5 + length;
        return field;
    }
    default:
        throw DataSnapError(QStringLiteral("parameters of type %1 are not supported").arg(dataType));
    }
}

QByteArray inputField(int dataType, const QJsonValue &value)
{
    // For any parameter type, null and undefined become a null field.
    if (value.isNull() || value.isUndefined())
        return nullField();
    switch (dataType) {
    case Int32: {
        // Numeric strings are accepted for Int32; a value with a fraction fails the round trip,
        // e.g. 2.5 becomes 2, which differs from 2.5.
        const double d = value.isString() ? value.toString().toDouble() : value.toDouble();
        if (!(value.isDouble() || value.isString()) || d != double(qint32(d)))
            throw DataSnapError(QStringLiteral("the value is not a 32-bit integer"));
        return int32Field(qint32(d));
    }
    case WideString:
        if (value.isString())
            return stringField(value.toString());
        if (value.isDouble())
            return stringField(QString::number(value.toDouble()));
        throw DataSnapError(QStringLiteral("the value is not a text"));
    case Boolean:
        if (!value.isBool())
            throw DataSnapError(QStringLiteral("the value is not a Boolean"));
        return boolField(value.toBool());
    case JsonValue: {
        // Wrapped in an array because QJsonDocument writes only arrays and objects; the value 5
        // gives "[5]", and cutting the brackets leaves "5".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return jsonField(wrapped.mid(1, wrapped.size() - 2));
    }
    default:
        throw DataSnapError(QStringLiteral("parameters of type %1 are not supported").arg(dataType));
    }
}

QJsonValue fieldValue(const Field &field)
{
    switch (field.kind) {
    case Field::Null:
        return QJsonValue::Null;
    case Field::Bool:
        return field.boolean;
    case Field::Integer:
        // JSON numbers are doubles in QJsonValue.
        return double(field.integer);
    case Field::String:
        return field.text;
    case Field::Json: {
        // Wrapped in an array so that any JSON value parses, "null" included.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson('[' + field.json + ']', &error);
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
            malformed(QStringLiteral("the JSON block does not parse: ") + error.errorString());
        return doc.array().first();
    }
    }
    // Reached only for a kind the switch does not list.
    return QJsonValue::Null;
}

// ---- StreamReader -----------------------------------------------------------

namespace {
// Consumed bytes are let go once they are this many.
constexpr qsizetype kLetGoAfter = 1024 * 1024;
} // namespace

StreamReader::StreamReader(More more) : m_more(std::move(more)) {}

void StreamReader::need(qsizetype n)
{
    // Loops until n unread bytes lie past m_pos, fetching more as needed.
    while (m_buffer.size() - m_pos < n) {
        // Every byte of a reply counts, skipped ones too, so that a stream
        // of blanks, digits or skipped messages without end stops here.
        if (replyBytes() > kMaxReply)
            throw DataSnapError(QStringLiteral("the reply is larger than %1 bytes").arg(kMaxReply));
        // Consumed bytes are let go as the reply goes on, so that memory
        // holds what is still to be read, not all that was read.
        if (m_pos >= kLetGoAfter) {
            // m_dropped keeps count of the bytes let go, for the reply's size check.
            m_dropped += m_pos;
            m_buffer = m_buffer.sliced(m_pos);
            m_pos = 0;
        }
        const qsizetype before = m_buffer.size();
        m_more(m_buffer);
        // A fetch that adds nothing ends the read instead of looping forever.
        if (m_buffer.size() == before)
            throw DataSnapError(QStringLiteral("read error: no data"));
    }
}

char StreamReader::next()
{
    need(1);
    // Consumes one byte, waiting for it if needed.
    return m_buffer.at(m_pos++);
}

void StreamReader::skipSpace()
{
    for (;;) {
        need(1);
        const char c = m_buffer.at(m_pos);
        // Only the four JSON blank characters are skipped.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_pos;
    }
}

char StreamReader::peek()
{
    skipSpace();
    // Does not consume; the byte is valid because skipSpace ensured one is buffered.
    return m_buffer.at(m_pos);
}

void StreamReader::expect(char c)
{
    skipSpace();
    // skipSpace has ensured a byte at m_pos.
    const char got = m_buffer.at(m_pos);
    if (got != c)
        malformed(QStringLiteral("expected '%1', found byte %2")
                      .arg(QLatin1Char(c))
                      .arg(quint8(got), 2, 16, QLatin1Char('0')));
    ++m_pos;
}

bool StreamReader::accept(char c)
{
    skipSpace();
    if (m_buffer.at(m_pos) != c)
        return false;
    ++m_pos;
    return true;
}

void StreamReader::expectKey(const char *key)
{
    // Reads a key and its colon, failing with both the expected and the found key.
    const QString got = readString();
    if (got != QLatin1String(key))
        malformed(QStringLiteral("expected \"%1\", found \"%2\"").arg(QLatin1String(key), got.left(40)));
    expect(':');
}

QString StreamReader::readString()
{
    expect('"');
    QString text;
    for (;;) {
        char c = next();
        if (c == '"')
            return text;
        // Length counted in characters and checked before each append, so text stops at kMaxText.
        if (text.size() >= kMaxText)
            throw DataSnapError(QStringLiteral("a text in the reply is over the limit"));
        if (c != '\\') {
            text.append(QChar(char16_t(quint8(c)))); // Latin-1
            continue;
        }
        c = next();
        switch (c) {
        case 'u': {
            need(4);
            bool ok = false;
            // A surrogate pair arrives as two escapes, each appended as one UTF-16 unit, so the
            // QString rebuilds the pair.
            const uint code = QByteArray(m_buffer.constData() + m_pos, 4).toUInt(&ok, 16);
            if (!ok)
                malformed(QStringLiteral("a \\u escape without four hex digits"));
            m_pos += 4;
            text.append(QChar(char16_t(code)));
            break;
        }
        case 'b': text.append(QChar(8)); break;
        case 'f': text.append(QChar(12)); break;
        case 'n': text.append(QChar(10)); break;
        case 'r': text.append(QChar(13)); break;
        case 't': text.append(QChar(9)); break;
        default: text.append(QChar(char16_t(quint8(c)))); // \" \\ \/ and any other: as is
        }
    }
}

qint64 StreamReader::readInteger()
{
    skipSpace();
    // A minus sign is accepted only directly before the digits.
    const bool negative = accept('-');
    need(1);
    qint64 value = 0;
    int digits = 0;
    while (true) {
        need(1);
        const char c = m_buffer.at(m_pos);
        if (c < '0' || c > '9')
            break;
        // At most 18 digits keeps the value below 10^18, inside qint64.
        if (++digits > 18)
            malformed(QStringLiteral("a number with too many digits"));
        value = value * 10 + (c - '0');
        ++m_pos;
    }
    if (digits == 0)
        malformed(QStringLiteral("expected a number"));
    // The loop ended on a buffered non-digit, so this byte is valid; a fraction or exponent is
    // refused rather than cut off.
    const char after = m_buffer.at(m_pos);
    if (after == '.' || after == 'e' || after == 'E')
        malformed(QStringLiteral("expected a whole number"));
    return negative ? -value : value;
}

bool StreamReader::readBoolean()
{
    skipSpace();
    need(4);
    if (m_buffer.mid(m_pos, 4) == "true") {
        m_pos += 4;
        return true;
    }
    // Five bytes are needed only when the value is not "true", so a "true" at the very end of the
    // stream reads without a fifth byte.
    need(5);
    if (m_buffer.mid(m_pos, 5) == "false") {
        m_pos += 5;
        return false;
    }
    malformed(QStringLiteral("expected true or false"));
}

QByteArray StreamReader::readRaw(qint64 n)
{
    // Bounded before waiting for and copying the bytes.
    if (n < 0 || n > kMaxBlock)
        throw DataSnapError(QStringLiteral("a data block of %1 bytes is over the limit").arg(n));
    need(n);
    const QByteArray out = m_buffer.mid(m_pos, n);
    m_pos += n;
    return out;
}

void StreamReader::skipValue()
{
    skipValue(0);
}

void StreamReader::skipValue(int depth)
{
    // Bounds the recursion, one level per nested object or array.
    if (depth > kMaxDepth)
        malformed(QStringLiteral("nesting deeper than %1").arg(kMaxDepth));
    const char c = peek();
    if (c == '{') {
        expect('{');
        if (accept('}'))
            return;
        do {
            const QString key = readString();
            expect(':');
            // These arrays hold [N,<N raw bytes>], which cannot be skipped as JSON, since the raw
            // bytes may contain any byte value.
            if ((key == QLatin1String("data") || key == QLatin1String("metadata")) && peek() == '[') {
                readDataValue(*this); // [N,<N raw bytes>]
            } else {
                skipValue(depth + 1);
            }
        } while (accept(','));
        expect('}');
    } else if (c == '[') {
        expect('[');
        if (accept(']'))
            return;
        do
            skipValue(depth + 1);
        while (accept(','));
        expect(']');
    } else if (c == '"') {
        readString();
    } else if (c == 't' || c == 'f') {
        readBoolean();
    } else if (c == 'n') {
        need(4);
        if (m_buffer.mid(m_pos, 4) != "null")
            malformed(QStringLiteral("expected null"));
        m_pos += 4;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
        // Any number, fractions and exponents included.
        ++m_pos;
        while (true) {
            need(1);
            const char d = m_buffer.at(m_pos);
            if (!((d >= '0' && d <= '9') || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-'))
                break;
            ++m_pos;
        }
    } else {
        malformed(QStringLiteral("unexpected byte %1").arg(quint8(c), 2, 16, QLatin1Char('0')));
    }
}

void StreamReader::compact()
{
    // Called at the start of each reply: keeps only the unread bytes and restarts the reply's byte
    // count.
    m_buffer = m_buffer.sliced(m_pos);
    m_pos = 0;
    m_dropped = 0;
}

QByteArray readDataValue(StreamReader &reader)
{
    reader.expect('[');
    // The count comes first; readRaw bounds it and then takes that many bytes with no JSON
    // parsing.
    const qint64 n = reader.readInteger();
    reader.expect(',');
    QByteArray bytes = reader.readRaw(n);
    reader.expect(']');
    return bytes;
}

QString readErrorBody(StreamReader &reader)
{
    QString name;
    qint64 code = 0;
    QString message;
    reader.expect('{');
    // Reads the error object's fields in any order; absent ones stay empty or 0, e.g.
    // {"message":"x"} gives " 0: x".
    if (!reader.accept('}')) {
        do {
            const QString key = reader.readString();
            reader.expect(':');
            if (key == QLatin1String("name"))
                name = reader.readString();
            else if (key == QLatin1String("code"))
                code = reader.readInteger();
            else if (key == QLatin1String("message"))
                message = reader.readString();
            else
                reader.skipValue();
        } while (reader.accept(','));
        reader.expect('}');
    }
    // The outer object is left open, as the server sends it.
    return QStringLiteral("%1 %2: %3").arg(name).arg(code).arg(message);
}

} // namespace DSWire
