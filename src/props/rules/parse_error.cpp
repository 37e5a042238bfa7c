#include "props/rules/parse_error.h"

#include <cstdio>

namespace nVXRes {

cParseError::cParseError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
}

cParseError::cParseError(uint32 code, const char* format, ...) : mCode(code) {
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
}

void cParseError::Format(const char* format, va_list args) {
    char buffer[kMaxMessageLength + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        n = 0;
    mMessage.FromChar(buffer, static_cast<uint32>(n) < kMaxMessageLength ? static_cast<uint32>(n)
                                                                          : kMaxMessageLength);
}

} // namespace nVXRes
