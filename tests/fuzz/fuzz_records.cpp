// An object result as JSON text, decoded and copied into the records.

#include "core/server/data_structure.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Decoding or copying may throw any std::exception; it is caught and ignored, so malformed
    // JSON ends the run quietly.
    try {
        const auto object = JsonToObject(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
        // A null result means the text held no object, and nothing is copied.
        if (!object)
            return 0;
        // The casts are tried in turn and at most one copy runs; an object of any other type goes
        // straight to encoding.
        if (auto *o = dynamic_cast<TUserInfoObject *>(object.get()))
            UserInfoObjectToArr(o);
        else if (auto *c = dynamic_cast<TTestClassObject *>(object.get()))
            TestClassObjectToArr(c);
        else if (auto *h = dynamic_cast<TTestHelpObject *>(object.get()))
            TestHelpObjectToArr(h);
        else if (auto *t = dynamic_cast<TTestTypeObject *>(object.get()))
            TestTypeObjectToArr(t);
        else if (auto *a = dynamic_cast<TAppListObject *>(object.get()))
            AppListObjectToArr(a);
        // Each decoded object is encoded again, whether or not it was copied.
        ObjectToJson(*object);
    } catch (const std::exception &) {
    }
    return 0;
}
