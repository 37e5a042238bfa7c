#include "os/charset_converter.h"

#include <iconv.h>

namespace platform {

void* OpenCharsetConverter(const char* to, const char* from) {
    const iconv_t made = ::iconv_open(to, from);
    return made == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(made);
}

void CloseCharsetConverter(void* converter) {
    if (converter != nullptr)
        ::iconv_close(static_cast<iconv_t>(converter));
}

void ResetCharsetConverter(void* converter) {
    ::iconv(static_cast<iconv_t>(converter), nullptr, nullptr, nullptr, nullptr);
}

bool ConvertCharset(void* converter, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    return ::iconv(static_cast<iconv_t>(converter), in, inLeft, out, outLeft) != size_t(-1);
}

void FlushCharsetConverter(void* converter, char** out, size_t* outLeft) {
    ::iconv(static_cast<iconv_t>(converter), nullptr, nullptr, out, outLeft);
}

} // namespace platform
