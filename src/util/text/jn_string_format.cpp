// Provisional formatter over vsnprintf; to be replaced by the system's own Sprintf.
#include <cstdio>
#include <vector>

#include "util/text/jn_string.h"

cIKWString& cJNString::Sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VSprintf(format, args);
    va_end(args);
    return *this;
}

cJNString& cJNString::VSprintf(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> buf(n > 0 ? n + 1 : 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    mText.assign(buf.data(), n > 0 ? n : 0);
    return *this;
}
