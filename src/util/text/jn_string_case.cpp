// Case mapping of cJNString: only the ASCII letters change; every other byte is carried through
// unchanged.
//
// Bytes from 0x80 up are never touched, whether they form well-formed UTF-8 (of any length, also
// above U+FFFF) or not: text from outside (a Latin-1 file name, a damaged ini line) keeps its
// length and its bytes, so lowering a copy for a caseless comparison never makes two different
// texts look alike. The work is done in place and allocates nothing.
#include "util/text/jn_string.h"

namespace {

struct sToLower {
    static char Map(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
};
struct sToUpper {
    static char Map(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
};

template <class tCase> void MapCase(std::string& text) {
    for (char& c : text)
        c = tCase::Map(c);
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
