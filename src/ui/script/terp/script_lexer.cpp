#include "ui/script/terp/script_lexer.h"

#include <cstring>

namespace {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool EndsWord(char c) {
    return IsBlank(c) || c == '"' || c == '<' || c == '>' || c == '=';
}

inline int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

cKWScriptLexer::cKWScriptLexer(const char* text, size_t length) : mCursor(text), mEnd(text) {
    if (text == nullptr)
        return;
    const void* nul = std::memchr(text, 0, length);
    mEnd = nul != nullptr ? static_cast<const char*>(nul) : text + length;
}

bool cKWScriptLexer::Next(bool literal, std::string_view& token, eScriptToken& kind) {
    if (mCursor == nullptr)
        return false;
    if (literal && mCursor < mEnd && *mCursor != '<') {
        const void* open = std::memchr(mCursor, '<', size_t(mEnd - mCursor));
        const char* stop = open != nullptr ? static_cast<const char*>(open) : mEnd;
        token = {mCursor, size_t(stop - mCursor)};
        kind = eScriptToken::kString;
        mCursor = stop;
        return true;
    }
    while (mCursor < mEnd && IsBlank(*mCursor))
        ++mCursor;
    if (mCursor >= mEnd)
        return false;
    const char c = *mCursor;
    if (c == '"') {
        const char* start = mCursor + 1;
        if (start >= mEnd) {
            mCursor = mEnd;
            return false;
        }
        const void* quote = std::memchr(start, '"', size_t(mEnd - start));
        const char* stop = quote != nullptr ? static_cast<const char*>(quote) : mEnd;
        token = {start, size_t(stop - start)};
        kind = eScriptToken::kString;
        mCursor = stop < mEnd ? stop + 1 : mEnd;
        return true;
    }
    if (c == '<' || c == '>' || c == '=') {
        token = {mCursor, 1};
        kind = c == '<' ? eScriptToken::kOpen : c == '>' ? eScriptToken::kClose : eScriptToken::kEquals;
        ++mCursor;
        return true;
    }
    const char* start = mCursor;
    while (mCursor < mEnd && !EndsWord(*mCursor))
        ++mCursor;
    token = {start, size_t(mCursor - start)};
    kind = eScriptToken::kWord;
    return true;
}

uint32 ScriptWordToUint32(std::string_view word) {
    size_t i = 0;
    int base = 10;
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        i = 2;
    } else {
        for (char c : word) {
            const int d = DigitValue(c);
            if (d < 0)
                break;
            if (d >= 10) {
                base = 16;
                break;
            }
        }
    }
    uint64 value = 0;
    for (; i < word.size(); ++i) {
        const int d = DigitValue(word[i]);
        if (d < 0 || d >= base)
            break;
        value = value * uint64(base) + uint64(d);
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return uint32(value);
}
