// The one exception of the resource command language: a numeric code and a finished message. Every
// value reader and command throws it; only the file parser catches it, and turns it into an error
// text with the file name and line number.
//
// Messages are formatted once, at construction, into at most kMaxMessageLength bytes. Text that
// comes from the parsed input always goes in through a "%s" argument, never as the format.
#pragma once

#include "framework/core/kw_exception_base.h"
#include "util/text/jn_string.h"

namespace nVXRes {

enum : uint32 {
    kParseErrorGeneral = 1,       // any error not listed below
    kParseErrorOpenFile = 2,      // a file failed to open
    kParseErrorIncludeFile = 3,   // an included file failed to open
    kParseErrorUnknownEnum = 4,   // a name is not in an enumeration
    kParseErrorMissingQuote = 5,  // a quote is not closed
    kParseErrorMissingBracket = 6 // a bracket is not closed
};

class cParseError : public cIKWExceptionBase {
public:
    // The longest message kept; longer ones are cut (at a byte boundary).
    static constexpr uint32 kMaxMessageLength = 2047;

    explicit cParseError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    cParseError(uint32 code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    cParseError(const cParseError&) = default;
    cParseError& operator=(const cParseError&) = default;
    virtual ~cParseError() = default;

    const char* What() const override { return mMessage.ToChar(); }
    uint32 Code() const { return mCode; }
    const cJNString& Message() const { return mMessage; }

private:
    void Format(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    uint32 mCode = kParseErrorGeneral;
    cJNString mMessage;
};

} // namespace nVXRes
