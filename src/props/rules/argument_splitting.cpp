#include "props/rules/argument_splitting.h"

#include <cstring>

#include "props/rules/parse_error.h"

namespace nVXRes {

bool IsCharIn(char c, const char* charClass) { return c != '\0' && std::strchr(charClass, c) != nullptr; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

namespace {

// Splits [begin, end) and calls `take` with each argument.
template <typename tTake> void Split(const char* begin, const char* end, tTake&& take) {
    const char* p = begin;
    for (;;) {
        while (p < end && IsCharIn(*p, kWhiteSpace))
            ++p;
        if (p >= end)
            return;
        if (const char* open = std::strchr(kOpenBrackets, *p)) {
            char openChar = *p;
            char closeChar = kCloseBrackets[open - kOpenBrackets];
            const char* start = p + 1;
            // Walk the next close and open brackets of this kind together while an open one comes
            // first: each such open bracket is matched by one more close bracket.
            auto next = [end](const char* from, char c) {
                const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
                return hit ? static_cast<const char*>(hit) : end;
            };
            const char* close = next(start, closeChar);
            const char* nextOpen = next(start, openChar);
            while (nextOpen < close) {
                nextOpen = next(nextOpen + 1, openChar);
                if (close >= end)
                    break;
                close = next(close + 1, closeChar);
            }
            if (close >= end)
                throw cParseError(kParseErrorMissingBracket, "Missing end bracket");
            take(start, static_cast<uint32>(close - start), nullptr);
            p = close + 1;
            continue;
        }
        // A plain argument, possibly with quoted sections.
        cJNString argument;
        while (p < end && !IsCharIn(*p, kStopChars)) {
            if (IsCharIn(*p, kQuotes)) {
                char quote = *p++;
                const void* hit = std::memchr(p, quote, static_cast<size_t>(end - p));
                if (hit == nullptr)
                    throw cParseError(kParseErrorMissingQuote, "Missing end quote");
                const char* closing = static_cast<const char*>(hit);
                argument.Append(p, static_cast<uint32>(closing - p));
                p = closing + 1;
                continue;
            }
            const char* run = p;
            while (p < end && !IsCharIn(*p, kStopCharsPlusQuotes))
                ++p;
            argument.Append(run, static_cast<uint32>(p - run));
        }
        take(nullptr, 0, &argument);
    }
}

const char* LineEnd(const cJNString& line) {
    const char* data = line.Data();
    const void* hash = std::memchr(data, '#', line.Strlen());
    return hash ? static_cast<const char*>(hash) : data + line.Strlen();
}

} // namespace

uint32 SplitIntoArguments(std::vector<cJNString>* out, const cJNString& line) {
    out->clear();
    Split(line.Data(), LineEnd(line), [out](const char* text, uint32 length, cJNString* built) {
        if (built != nullptr)
            out->push_back(std::move(*built));
        else
            out->emplace_back(text, length);
    });
    return static_cast<uint32>(out->size());
}

uint32 CountArguments(const cJNString& line) {
    uint32 count = 0;
    Split(line.Data(), LineEnd(line), [&count](const char*, uint32, cJNString*) { ++count; });
    return count;
}

} // namespace nVXRes
