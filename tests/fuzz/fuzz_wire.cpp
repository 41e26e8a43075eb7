// A server's reply on the TCP/IP transport, read the way the client reads
// one: prepare or execute answers, errors, metadata, rows decoded by types.
// The first byte picks how the bytes arrive and the types of the row.

#include "core/server/dswire.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte only picks the layout, so an empty input has nothing to read.
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // Each refill hands over 1 to 13 bytes. For example, a first byte of 0x2A gives 42 % 13 = 3,
    // so 4 bytes at a time.
    const qsizetype chunk = 1 + data[0] % 13;
    static const int kTypes[] = {DSWire::Boolean, DSWire::Int32, DSWire::WideString, DSWire::JsonValue};
    // Bits 4 and 5 pick the first field's type and bits 6 and 7 the second's. For 0x2A these are 2
    // and 0, giving WideString then Boolean.
    const int first = kTypes[(data[0] >> 4) & 3];
    const int last = kTypes[(data[0] >> 6) & 3];
    qsizetype pos = 0;
    // The refill is called whenever the reader needs more bytes. Once every byte has been handed
    // over it throws, which ends the message loop at its catch.
    DSWire::StreamReader r([&](QByteArray &buffer) {
        if (pos >= bytes.size())
            throw DataSnapError(QStringLiteral("closed"));
        const qsizetype n = qMin(chunk, bytes.size() - pos);
        buffer.append(bytes.constData() + pos, n);
        pos += n;
    });
    try {
        // At most four replies are read from one stream, so a reader that keeps its place between
        // replies is exercised too.
        for (int message = 0; message < 4; ++message) {
            r.compact();
            r.expect('{');
            const QString key = r.readString();
            r.expect(':');
            if (key == QLatin1String("error")) {
                DSWire::readErrorBody(r);
                continue;
            }
            if (key == QLatin1String("metadata")) {
                r.skipValue();
                r.expect('}');
                continue;
            }
            r.expect('[');
            if (!r.accept(']')) {
                do {
                    r.expect('{');
                    const QString element = r.readString();
                    r.expect(':');
                    if (element == QLatin1String("data")) {
                        // Both fields are read from the same row, with `at` carried from the first
                        // read into the second.
                        const QByteArray row = DSWire::readDataValue(r);
                        qsizetype at = 0;
                        DSWire::fieldValue(DSWire::readField(row, at, first));
                        DSWire::fieldValue(DSWire::readField(row, at, last));
                    } else if (element == QLatin1String("handle")) {
                        r.expect('[');
                        r.readInteger();
                        r.expect(']');
                    } else {
                        // Elements other than data and handle are skipped as a whole value.
                        r.skipValue();
                    }
                    r.expect('}');
                } while (r.accept(','));
                r.expect(']');
            }
            r.expect('}');
        }
    } catch (const DataSnapError &) {
    }
    // This has its own try, so it runs on the whole reply even when parsing stopped early.
    try {
        DSWire::zlibFilterIn(bytes);
    } catch (const DataSnapError &) {
    }
    return 0;
}
