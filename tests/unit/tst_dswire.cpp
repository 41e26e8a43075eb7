// The TCP/IP wire format: row fields, message text and the stream reader,
// with the bytes of the protocol's worked examples and hostile input.

#include "core/server/dswire.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace {

// A reader over fixed bytes, handed out `chunk` bytes at a time; the end of
// the bytes is a closed connection.
struct FixedSource
{
    QByteArray bytes;
    // Bytes appended per call; a value of 1 gives the smallest possible reads.
    qsizetype chunk = 7;
    // Offset of the next unread byte; once it reaches the end, every further call throws as if the
    // connection had closed.
    qsizetype pos = 0;
    void operator()(QByteArray &buffer)
    {
        if (pos >= bytes.size())
            throw DataSnapError(QStringLiteral("read error: closed"));
        // The last call may hand out fewer than chunk bytes: 10 bytes in chunks of 7 arrive as 7,
        // then 3.
        const qsizetype n = qMin(chunk, bytes.size() - pos);
        buffer.append(bytes.constData() + pos, n);
        pos += n;
    }
};

// Reads one reply the way the client does: {"result":[...]} with data
// blocks decoded by the given types, or an error.  Returns the decoded
// values joined as text.
QString readReply(const QByteArray &bytes, const QList<int> &types, qsizetype chunk = 7)
{
    // chunk only decides how the reply is split, so a reply read whole and one read byte by byte
    // must give the same text.
    FixedSource source{bytes, chunk};
    DSWire::StreamReader r([&](QByteArray &b) { source(b); });
    // The reply must be one object whose key decides the branch: "error" leads to the error body,
    // anything else to an array of one-key objects.
    r.expect('{');
    const QString key = r.readString();
    r.expect(':');
    if (key == QLatin1String("error"))
        return QStringLiteral("error ") + DSWire::readErrorBody(r);
    r.expect('[');
    QStringList values;
    do {
        r.expect('{');
        const QString element = r.readString();
        r.expect(':');
        // Only data elements are decoded; rows and any other element are skipped as whole JSON
        // values, in any order.
        if (element == QLatin1String("data")) {
            // The data value is a row of binary fields read in sequence. pos moves past each
            // field, and bytes left after the last expected type are reported rather than ignored.
            const QByteArray row = DSWire::readDataValue(r);
            qsizetype pos = 0;
            for (int type : types) {
                const QJsonValue v = DSWire::fieldValue(DSWire::readField(row, pos, type));
                // A JSON object field prints as the word "object" to keep the expected text short;
                // a null value prints as empty.
                values << (v.isObject() ? QStringLiteral("object") : v.toVariant().toString());
            }
            if (pos != row.size())
                values << QStringLiteral("trailing bytes");
        } else {
            r.skipValue();
        }
        r.expect('}');
    } while (r.accept(','));
    r.expect(']');
    r.expect('}');
    return values.join(QLatin1Char('|'));
}

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the tables may group bytes with spaces.
    return QByteArray::fromHex(text);
}

// A literal with its zero bytes.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 keeps zero bytes inside the text that a
    // const char * constructor would stop at.
    return QByteArray(text, N - 1);
}

} // namespace

class TestDSWire : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowFields_data();
    void rowFields();
    void quotedText();
    void repliesDecode_data();
    void repliesDecode();
    void hostileInput_data();
    void hostileInput();
    void endlessRepliesAreBounded_data();
    void endlessRepliesAreBounded();
    void compressedFramesAreBounded();
    void mutatedRepliesNeverCrash();
};

void TestDSWire::rowFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    // Each row is checked both ways: the encoder's bytes against the table, and the table read
    // back with the given type, which must use every byte and give the value text.
    QTest::newRow("10218") << DSWire::int32Field(10218) << hex("6227EA") << int(DSWire::Int32) << "10218";
    QTest::newRow("-1") << DSWire::int32Field(-1) << hex("2101") << int(DSWire::Int32) << "-1";
    QTest::newRow("0") << DSWire::int32Field(0) << hex("60") << int(DSWire::Int32) << "0";
    QTest::newRow("65536") << DSWire::int32Field(65536) << hex("6301 0000") << int(DSWire::Int32) << "65536";
    QTest::newRow("INT_MIN") << DSWire::int32Field(INT_MIN) << hex("2480000000") << int(DSWire::Int32) << "-2147483648";
    QTest::newRow("ids") << DSWire::stringField(QStringLiteral("12,15,18")) << hex("283132 2C31352C3138")
                         << int(DSWire::WideString) << "12,15,18";
    QTest::newRow("wide") << DSWire::stringField(QStringLiteral("abc笔记")) << hex("28616263FF7B148BB0")
                          << int(DSWire::WideString) << "abc笔记";
    QTest::newRow("empty") << DSWire::stringField(QString()) << hex("20") << int(DSWire::WideString) << "";
    QTest::newRow("Latin-1 stays one byte") << DSWire::stringField(QStringLiteral("é\u00fe")) << hex("22E9FE")
                                            << int(DSWire::WideString) << "é\u00fe";
    QTest::newRow("40 characters") << DSWire::stringField(QString(40, QLatin1Char('x')))
                                   << hex("100028") + QByteArray(40, 'x') << int(DSWire::WideString) << QString(40, QLatin1Char('x'));
    QTest::newRow("true") << DSWire::boolField(true) << hex("60") << int(DSWire::Boolean) << "true";
    QTest::newRow("false") << DSWire::boolField(false) << hex("20") << int(DSWire::Boolean) << "false";
    QTest::newRow("null object") << DSWire::nullField() << hex("C0") << int(DSWire::JsonValue) << "";
}

void TestDSWire::rowFields()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QString, value);
    // Compared as spaced hex, so a mismatch shows exactly which byte differs.
    QCOMPARE(field.toHex(' '), bytes.toHex(' '));
    qsizetype pos = 0;
    const QJsonValue decoded = DSWire::fieldValue(DSWire::readField(bytes, pos, type));
    // The whole field must be used, so a length error shows up here even when the value reads
    // correctly.
    QCOMPARE(pos, bytes.size());
    QCOMPARE(decoded.toVariant().toString(), value);
}

void TestDSWire::quotedText()
{
    // Quote, backslash, newline, tab, control characters and characters beyond Latin-1 are
    // escaped, while the slash and é are left as they are, é as its single Latin-1 byte.
    QCOMPARE(DSWire::quoted(QStringLiteral("a\"b\\c/d\n\t\x01é笔")),
             QByteArray("\"a\\\"b\\\\c/d\\n\\t\\u0001\xE9\\u7B14\""));
    // What the writer writes, the reader reads back.
    const QString text = QStringLiteral("Remote error: 第一章 \"x\"\\ é\r\n\x7f");
    // Read back three bytes at a time, so escapes are split across reads.
    FixedSource source{DSWire::quoted(text), 3};
    DSWire::StreamReader r([&](QByteArray &b) { source(b); });
    QCOMPARE(r.readString(), text);
}

void TestDSWire::repliesDecode_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QString>("decoded");
    const QByteArray json = R"({"type":"Data_structure.TTestClassObject","id":1,"fields":{"testclassid":["501","502"],)"
                            R"("appid":["10218","10218"],"pid":["1","501"],"tree":["1","2"],"caption":["\u7B2C\u4E00\u7AE0",)"
                            R"("Part 1\/2"],"testnum":["20","8"],"msg":"ok"}})";
    // The lengths are checked so that the data block count of 232 stays right: the 6 bytes from
    // the hex before the JSON, then the 226-byte JSON text.
    QCOMPARE(json.size(), 226);
    const QByteArray object = "{\"result\":[{\"rows\":[0]},{\"data\":[232," + hex("C040000000E2") + json + "]}]}";
    // 273 is the 226-byte JSON plus the 6 bytes before it plus 41 bytes of surrounding reply text.
    QCOMPARE(object.size(), 273);
    const QList<int> classTypes{DSWire::Int32, DSWire::JsonValue};
    // With these types the first field reads as empty text and the second as a JSON object.
    QTest::newRow("object") << object << classTypes << "|object";
    QTest::newRow("null object") << QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\xC0]}]}") << classTypes << "|";
    QTest::newRow("true") << QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\x60]}]}")
                          << QList<int>{DSWire::WideString, DSWire::Boolean} << "|true";
    QTest::newRow("text") << QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[5,$1286]}]}")
                          << QList<int>{DSWire::WideString} << "1286";
    // Whitespace between tokens and a data element placed before rows are both accepted.
    QTest::newRow("whitespace and order") << QByteArray(" {\"result\" : [ {\"data\":[5,$1286]} , {\"rows\":[0]} ] }")
                                          << QList<int>{DSWire::WideString} << "1286";
    // The reply lacks its final closing brace, yet the error is reported from its body alone as
    // name, code and message.
    QTest::newRow("error, one brace short")
        << QByteArray(R"({"error":{"name":"Exception","code":5,"message":"Remote error: Database unavailable"})")
        << QList<int>{} << "error Exception 5: Remote error: Database unavailable";
}

void TestDSWire::repliesDecode()
{
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, types);
    QFETCH(QString, decoded);
    // Whole, and split into the smallest pieces.
    QCOMPARE(readReply(reply, types, reply.size()), decoded);
    // A chunk size of 1 makes every token and every binary field cross read boundaries.
    QCOMPARE(readReply(reply, types, 1), decoded);
    if (decoded == QLatin1String("|object")) {
        // The row is cut from the first 0xC0 byte for the 6 + 226 bytes of the data block; its
        // first byte belongs to the Int32 field, so the JSON field is read from offset 1.
        qsizetype pos = 1;
        const QByteArray row = reply.mid(reply.indexOf(char(0xC0)), 6 + 226);
        const QJsonObject o = DSWire::fieldValue(DSWire::readField(row, pos, DSWire::JsonValue)).toObject();
        QCOMPARE(o[QLatin1String("fields")][QLatin1String("caption")][0].toString(), QStringLiteral("第一章"));
        QCOMPARE(o[QLatin1String("fields")][QLatin1String("caption")][1].toString(), QStringLiteral("Part 1/2"));
    }
}

// Replies that must end in DataSnapError (with a clear message), never in
// a crash, a hang or an allocation of what the peer claims.
void TestDSWire::hostileInput_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QString>("message");
    const QList<int> text{DSWire::WideString};
    // Each expected message is a fragment of the DataSnapError text; claimed sizes such as 2^40
    // bytes or a negative length must be refused before anything is allocated.
    QTest::newRow("truncated") << QByteArray("{\"result\":[{\"rows\":[0]},{\"da") << text << "closed";
    QTest::newRow("block of a terabyte") << QByteArray("{\"result\":[{\"data\":[1099511627776,xx") << text << "over the limit";
    QTest::newRow("negative block") << QByteArray("{\"result\":[{\"data\":[-5,xx") << text << "over the limit";
    QTest::newRow("number of 30 digits") << QByteArray("{\"result\":[{\"data\":[123456789012345678901234567890,") << text << "too many digits";
    // 5000 opening brackets run past the nesting limit before any closing one arrives.
    QTest::newRow("deep nesting") << QByteArray("{\"result\":[{\"x\":") + QByteArray(5000, '[') << text << "nesting";
    QTest::newRow("bad \\u escape") << QByteArray("{\"result\":[{\"x\":\"\\uZZZZ\"}]}") << text << "hex";
    // The row is 3 bytes long, but the text field in it needs more than that.
    QTest::newRow("field runs past its row") << QByteArray("{\"result\":[{\"data\":[3,\x28xy]}]}") << text << "past the end";
    QTest::newRow("JSON block past its row") << QByteArray("{\"result\":[{\"data\":[5,\x40\x7F\xFF\xFF\xFF]}]}")
                                             << QList<int>{DSWire::JsonValue} << "over the limit";
    // Built with bytes() because the row holds zero bytes that a plain literal would cut off.
    QTest::newRow("string continued elsewhere") << bytes("{\"result\":[{\"data\":[3,\x50\x00\x01]}]}") << text << "more_blob";
    QTest::newRow("callback field") << QByteArray("{\"result\":[{\"data\":[1,\x02]}]}") << text << "callback";
    QTest::newRow("object where a Boolean belongs") << QByteArray("{\"result\":[{\"data\":[1,\x40]}]}")
                                                    << QList<int>{DSWire::Boolean} << "Boolean field";
    // Also holds zero bytes; the JSON block is within its row, but its text {"a" does not parse.
    QTest::newRow("malformed JSON block") << bytes("{\"result\":[{\"data\":[9,\x40\x00\x00\x00\x04{\"a\"]}]}")
                                          << QList<int>{DSWire::JsonValue} << "does not parse";
    QTest::newRow("odd wide string") << QByteArray("{\"result\":[{\"data\":[3,\x22\xFF\x41]}]}") << text << "odd number";
    // 99 is not a field type the reader knows, so its message names the type.
    QTest::newRow("unknown type") << QByteArray("{\"result\":[{\"data\":[1,\x21]}]}") << QList<int>{99} << "type 99";
}

void TestDSWire::hostileInput()
{
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, types);
    QFETCH(QString, message);
    try {
        // Any successful decode fails the test, showing the decoded text.
        const QString decoded = readReply(reply, types);
        QFAIL(qPrintable(QStringLiteral("decoded as ") + decoded));
    } catch (const DataSnapError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
}

// A reply that never ends (blanks, digits or a text without end, at the
// speed of the line): the reader stops it once the reply is over its size,
// and holds little more than a piece of it meanwhile.
void TestDSWire::endlessRepliesAreBounded_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<char>("filler");
    QTest::addColumn<QString>("message");
    QTest::newRow("blanks") << QByteArray("{\"result\":[") << ' ' << "larger than";
    QTest::newRow("digits") << QByteArray("{\"result\":[{\"rows\":[1") << '1' << "larger than";
    QTest::newRow("text") << QByteArray("{\"result\":[{\"x\":\"") << 'a' << "over the limit";
}

void TestDSWire::endlessRepliesAreBounded()
{
    QFETCH(QByteArray, start);
    QFETCH(char, filler);
    QFETCH(QString, message);
    // 64 KiB pieces follow the start. The source gives up past four times kMaxReply, so a reader
    // that never stops ends with the source's message instead of the expected one.
    const QByteArray piece(64 * 1024, filler);
    qint64 sent = 0;
    qsizetype largestBuffer = 0;
    DSWire::StreamReader r([&](QByteArray &b) {
        // Records the buffer size handed to the source on each call; the reader must drop consumed
        // bytes for it to stay under 4 MiB.
        largestBuffer = qMax(largestBuffer, b.size());
        if (sent > 4 * DSWire::kMaxReply)
            throw DataSnapError(QStringLiteral("the source gave up"));
        // The first call sends the start of the reply, every later call one more piece.
        b += sent == 0 ? start : piece;
        sent += sent == 0 ? start.size() : piece.size();
    });
    try {
        // skipValue reads one whole JSON value, which here means endless blanks before a value,
        // one endless number, or one endless string.
        r.skipValue();
        QFAIL("the endless reply was read whole");
    } catch (const DataSnapError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
    QVERIFY2(largestBuffer < 4 * 1024 * 1024, qPrintable(QString::number(largestBuffer)));
}

void TestDSWire::compressedFramesAreBounded()
{
    const QByteArray text = QByteArray(5000, 'a') + "{\"result\":[0,\"DataSnap\",2]}";
    // A compressed frame starts with byte 1 and must be smaller than the text; a stored frame is
    // byte 2 followed by the payload unchanged.
    const QByteArray packed = DSWire::zlibFilterOut(text, 1024);
    QCOMPARE(packed.at(0), '\x01');
    QVERIFY(packed.size() < text.size());
    QCOMPARE(DSWire::zlibFilterIn(packed), text);
    QCOMPARE(DSWire::zlibFilterOut("small", 1024), QByteArray("\x02small"));
    QCOMPARE(DSWire::zlibFilterIn("\x02small"), QByteArray("small"));
    // A frame that would unpack to gigabytes is refused once past the limit.
    z_stream z{};
    QCOMPARE(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    QByteArray bomb(1, '\x01');
    const QByteArray zeros(1 << 20, '\0');
    char out[1 << 16];
    for (int i = 0; i < 136; ++i) { // 136 MiB of zeros, just over the limit
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, i == 135 ? Z_FINISH : Z_NO_FLUSH);
            bomb.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QVERIFY_THROWS_EXCEPTION(DataSnapError, DSWire::zlibFilterIn(bomb));
    // Invalid zlib data after the marker, and an empty frame with no marker at all, are refused as
    // well.
    QVERIFY_THROWS_EXCEPTION(DataSnapError, DSWire::zlibFilterIn("\x01not zlib"));
    QVERIFY_THROWS_EXCEPTION(DataSnapError, DSWire::zlibFilterIn(QByteArray()));
}

// Replies with random bytes changed, dropped or repeated: each one decodes or
// ends in DataSnapError.  (Under AddressSanitizer this also finds reads
// past the end of a buffer.)
void TestDSWire::mutatedRepliesNeverCrash()
{
    const QByteArray json = R"({"type":"Data_structure.TTestClassObject","id":1,"fields":{"caption":["\u7B2C"],"msg":"ok"}})";
    // The seeds are a data row built like the object reply, with its JSON length written as four
    // bytes from eight hex digits, a reply with other element kinds, an error reply, and a row
    // containing zero bytes.
    const QByteArray seeds[] = {
        "{\"result\":[{\"rows\":[0]},{\"data\":[" + QByteArray::number(json.size() + 6) + ',' + hex("C040") +
            QByteArray::fromHex(QByteArray::number(json.size(), 16).rightJustified(8, '0')) + json + "]}]}",
        QByteArray("{\"result\":[{\"handle\":[0]},{\"fields\":[0,false]},{\"parameters\":[1,[26,0,4,0,0,\"R\",0,0,0]]}]}"),
        QByteArray(R"({"error":{"name":"Exception","code":5,"message":"Remote error: x"})"),
        bytes("{\"result\":[{\"rows\":[0]},{\"data\":[4,\x10\x00\x01x]}]}"),
    };
    // A fixed seed, so every run makes the same 20000 mutations.
    QRandomGenerator random(20261212);
    int decoded = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seeds[round % 4];
        // One to four edits per round: overwrite a byte, drop one to four bytes, or repeat one to
        // eight bytes in place.
        const int edits = 1 + random.bounded(4);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = random.bounded(bytes.size());
            switch (random.bounded(3)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.remove(at, 1 + random.bounded(4)); break;
            default: bytes.insert(at, bytes.mid(at, 1 + random.bounded(8))); break;
            }
        }
        try {
            // The split size also varies from 1 to 16, so mutations meet read boundaries at
            // different places.
            readReply(bytes, {DSWire::Int32, DSWire::JsonValue}, 1 + random.bounded(16));
            ++decoded;
        } catch (const DataSnapError &) {
            ++refused;
        }
    }
    // Every round must end in one of the two outcomes; any other exception or a crash fails the
    // test.
    QCOMPARE(decoded + refused, 20000);
    // At least some mutations must be refused, which shows that the edits reach the decoder.
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestDSWire)
#include "tst_dswire.moc"
