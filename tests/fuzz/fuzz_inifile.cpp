// AppInfo.ini as any program may have left it: decoded, looked up and edited.

#include "core/settings/inifile.h"

#include <cstdint>

// Any byte string is accepted; the results are thrown away except the read-back check, so only
// crashes, hangs and a failed check count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Filled in by decodeProfile and handed to encodeProfile, so the edited text is encoded back
    // the way the input was decoded.
    Ini::Encoding encoding;
    const QString text = Ini::decodeProfile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &encoding);
    Ini::lookup(text, QStringLiteral("User"), QStringLiteral("PassWord"), QString());
    Ini::lookup(text, QStringLiteral("1234"), QStringLiteral("TestAppId"), QStringLiteral("-1"));
    // The second value has leading, trailing and inner quotes and spaces, so writing must keep
    // them intact enough to read back.
    const QString edited = Ini::applyWrites(text, QStringLiteral("1234"),
                                            {{QStringLiteral("TestAppId"), QStringLiteral("10218")},
                                             {QStringLiteral("PassWord"), QStringLiteral(" \"x\" ")}});
    // What was written reads back.
    if (Ini::lookup(edited, QStringLiteral("1234"), QStringLiteral("TestAppId"), QString()) != QLatin1String("10218"))
        __builtin_trap();
    // Exercised for crashes only; the encoded bytes are not compared with the input.
    Ini::encodeProfile(edited, encoding);
    return 0;
}
