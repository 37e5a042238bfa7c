// Case mapping of cJNString: only ASCII letters change.
#include <cctype>

#include "util/text/jn_string.h"

cJNString& cJNString::MakeLower() {
    for (char& c : mText) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x7F && std::isupper(b))
            c = static_cast<char>(std::tolower(b));
    }
    return *this;
}

cJNString& cJNString::MakeUpper() {
    for (char& c : mText) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x7F && std::islower(b))
            c = static_cast<char>(std::toupper(b));
    }
    return *this;
}
