// Addresses a page navigates to and messages of its dialogs.

#include "core/rules/decodeurltext.h"
#include "core/web/pageevents.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    FindMarker(text);
    ParseSignInMarker(text);
    ParseCredentialMessage(text);
    try {
        DecodeURLText(text);
    } catch (const DecodeError &) {
    }
    return 0;
}
