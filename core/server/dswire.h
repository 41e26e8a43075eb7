#pragma once

// The byte format of DataSnap's TCP/IP protocol, shared by the client's TCP
// transport and the stand-in service.
//
// Messages are JSON-like objects sent back to back with no length prefix:
// the reader knows where one ends from its grammar.  Their text is Latin-1
// bytes with "\uXXXX" (upper-case hex) for characters below 32 or above 255.
// Parameter values travel as a binary row inside {"data":[N,<N bytes>]}: one
// field per parameter, each with a one-byte header; integers are big-endian.
//
// Everything that reads from the peer is bounded: a block, a string or a
// nesting deeper than the limits below raises DataSnapError instead of
// growing without end.

#include "core/server/datasnaperror.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace DSWire {

// The largest data block, JSON block, string or filter frame accepted.
constexpr qint64 kMaxBlock = 64 * 1024 * 1024;
// The deepest nesting skipped in a message.
constexpr int kMaxDepth = 64;
// The most bytes one reply may take on the stream, whatever they are: a
// block of the largest size and what surrounds it, blanks, numbers and
// skipped messages included.
constexpr qint64 kMaxReply = 2 * kMaxBlock;
// The longest text the envelope of a message carries (names, error
// messages); the data itself travels in blocks.
constexpr qint64 kMaxText = 1024 * 1024;

// The filter handshake's five-byte headers.
inline const QByteArray kFilterQuery("\x05\x05\x05\x05\x05", 5);
inline const QByteArray kNoFilter("\x06\x00\x00\x00\x00", 5);
constexpr char kFilterData = 0x0D;
constexpr char kPublicKey = 0x07;

// A frame of the filtered stream: 0D, the payload's length (BE32), the payload.
QByteArray frame(const QByteArray &payload);
// The length in a five-byte frame header (0D or 07, then BE32).
qint64 frameLength(const char *header);
// The ZLibCompression filter: 01 + a zlib stream for data above the
// threshold, 02 + the data itself otherwise; and back (bounded: a frame that
// unpacks to more than twice kMaxBlock raises DataSnapError).
QByteArray zlibFilterOut(const QByteArray &data, int threshold);
QByteArray zlibFilterIn(const QByteArray &payload);

// ---- message text ---------------------------------------------------------

// A quoted string as the stream writer writes it.
QByteArray quoted(const QString &text);
// JSON text (UTF-8) as the server's JSON writer writes it: ASCII only,
// "\uXXXX" in upper case for every character below 32 or above 127, and
// "/" written "\/".
QByteArray asciiJson(const QByteArray &utf8);

// ---- parameter rows -------------------------------------------------------

enum DataType { Boolean = 4, Int32 = 6, WideString = 26, JsonValue = 37 };
enum Direction { In = 1, Out = 2, InOut = 3, Return = 4 };

// Field headers.
constexpr quint8 kNullField = 0xC0;
constexpr quint8 kTrueField = 0x60;
constexpr quint8 kFalseField = 0x20;
constexpr quint8 kJsonField = 0x40;

QByteArray int32Field(qint32 value);
QByteArray stringField(const QString &text);
QByteArray boolField(bool value);
QByteArray nullField();
QByteArray jsonField(const QByteArray &json);
// {"data":[N,<row>]}
QByteArray dataBlock(const QByteArray &row);

// One decoded field of a row.
struct Field
{
    enum Kind { Null, Bool, Integer, String, Json } kind = Null;
    bool boolean = false;
    qint64 integer = 0;
    QString text;
    QByteArray json;
};

// Reads the field at `pos` of a parameter of `dataType` (a header byte
// means different things for different types: 60 is true and also the
// integer 0) and moves `pos` past it.  A field the row does not hold whole,
// or one this client does not use (a string continued by "more_blob", a
// callback, a blob, another type), raises DataSnapError.
Field readField(const QByteArray &row, qsizetype &pos, int dataType);

// ---- parameter types (from the prepare answer) ----------------------------

struct Parameter
{
    int dataType = 0;
    int subType = 0;
    int direction = In;
    QString name;
};

// The field of an input value for a parameter of `dataType`.  Raises
// DataSnapError when the value does not fit the type.
QByteArray inputField(int dataType, const QJsonValue &value);
// A decoded field as the value a REST answer would carry: a text, a
// Boolean, a number, the object of a JSON block, or null.
QJsonValue fieldValue(const Field &field);

// ---- reading the stream ---------------------------------------------------

// Reads tokens from a byte stream that arrives in pieces.  `more` appends at
// least one byte to the buffer it is given, or raises DataSnapError (closed,
// timed out).  Whitespace before a token is skipped.
class StreamReader
{
public:
    using More = std::function<void(QByteArray &buffer)>;
    explicit StreamReader(More more);

    // The next significant character, not consumed.
    char peek();
    // Consumes `c` (after whitespace) or raises DataSnapError.
    void expect(char c);
    // Consumes `c` if it comes next.
    bool accept(char c);
    // Consumes "key": for the given key.
    void expectKey(const char *key);
    QString readString();
    qint64 readInteger();
    bool readBoolean();
    // Exactly n raw bytes, no tokenizing (the row of a data block).
    QByteArray readRaw(qint64 n);
    // Skips one value (object, array, string, number, literal), also a
    // {"data":[N,...]} block with its raw bytes.
    void skipValue();

    // Forgets what has been consumed and starts counting the next reply's
    // bytes (between replies).
    void compact();
    // Bytes received but not consumed yet.
    qsizetype pending() const { return m_buffer.size() - m_pos; }
    // Bytes of the current reply taken from the stream so far.
    qint64 replyBytes() const { return m_dropped + m_buffer.size(); }
    // Bytes the buffer holds, consumed ones included (memory in use).
    qsizetype buffered() const { return m_buffer.size(); }

private:
    void need(qsizetype n);
    char next();
    void skipSpace();
    void skipValue(int depth);

    More m_more;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_dropped = 0; // consumed bytes of this reply already let go
};

// Reads the value of a "data" key, [N,<N raw bytes>], and returns the bytes
// (a parameter row).
QByteArray readDataValue(StreamReader &reader);

// Reads an error object after "{"error": has been consumed, up to its
// inner "}" (the reply is one closing brace short), and returns the message
// as "<name> <code>: <message>".
QString readErrorBody(StreamReader &reader);

} // namespace DSWire
