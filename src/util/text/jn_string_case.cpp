// Case mapping of cJNString: only the ASCII letters change; every other character is carried
// through unchanged.
//
// Text that is not valid UTF-8 is cut at its first malformed sequence, as a round trip through
// UTF-16 cuts it; well-formed sequences of every length, also those above U+FFFF, stay as they
// are. The work is done in place and allocates nothing.
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

struct sToLower {
    static char Map(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
};
struct sToUpper {
    static char Map(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
};

template <class tCase> void MapCase(std::string& text) {
    char* s = text.data();
    const size_t n = text.size();
    size_t i = 0;
    for (; i < n && static_cast<unsigned char>(s[i]) < 0x7F; ++i)
        s[i] = tCase::Map(s[i]);
    if (i == n)
        return;
    // From the first byte that is not plain ASCII on, the text must decode as UTF-8.
    const size_t valid = i + UTF8ValidPrefixLength(s + i, static_cast<uint32>(n - i));
    for (; i < valid; ++i) {
        if (static_cast<unsigned char>(s[i]) < 0x80)
            s[i] = tCase::Map(s[i]);
    }
    text.resize(valid);
}

} // namespace

cJNString& cJNString::MakeLower() {
    MapCase<sToLower>(mText);
    return *this;
}

cJNString& cJNString::MakeUpper() {
    MapCase<sToUpper>(mText);
    return *this;
}
