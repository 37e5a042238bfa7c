// URL paths: removal of dot segments and percent decoding.
#include <string>

#include "util/system/jn_url.h"
#include "util/text/jn_integer_text.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The byte of the escape at s[i] ("%" and two hexadecimal digits), or -1 when there is none.
int EscapeValue(const std::string& s, std::string::size_type i) {
    if (s[i] != '%' || i + 2 >= s.size() || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2]))
        return -1;
    const char digits[3] = {s[i + 1], s[i + 2], '\0'};
    return static_cast<int>(JNAtoUint32HexA(digits));
}

std::string Decode(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::string::size_type i = 0; i < in.size();) {
        if (in[i] == '%' && i + 2 < in.size()) {
            const int value = EscapeValue(in, i);
            if (value == 0)
                out.append(in, i, 3); // a NUL would cut the text short wherever it is used
            else if (value > 0)
                out += static_cast<char>(value);
            else
                out += ' ';
            i += 3;
        } else {
            out += in[i++];
        }
    }
    return out;
}

} // namespace

uint32 cJNURL::CanonicalizePath(cJNString& pathIn) {
    std::string path = pathIn.str();

    // "./" segments go. Only a whole segment counts: "../" stays for the step below, and a name
    // that ends in a dot ("a./b") is a name like any other.
    for (std::string::size_type p = 0; (p = path.find("./", p)) != std::string::npos;) {
        if (p == 0 || path[p - 1] == '/')
            path.erase(p, 2);
        else
            ++p;
    }

    // A trailing "." segment goes, keeping the '/' before it.
    if (path == "." || (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0))
        path.pop_back();

    // Each "/../" takes the segment before it along; at the very start there is nothing to climb
    // to, and it just goes.
    for (std::string::size_type p; (p = path.find("/../")) != std::string::npos;) {
        if (p == 0) {
            path.erase(0, 3);
        } else {
            const auto prev = path.rfind('/', p - 1);
            const auto start = prev == std::string::npos ? 0 : prev + 1;
            path.erase(start, p + 4 - start);
        }
    }

    // A trailing "/.." takes the segment before it along, keeping the '/' before that.
    if (path == "/..") {
        path = "/";
    } else if (path.size() >= 4 && path.compare(path.size() - 3, 3, "/..") == 0) {
        const auto last = path.size() - 3;
        const auto prev = path.rfind('/', last - 1);
        path.erase(prev == std::string::npos ? 0 : prev + 1);
    }

    // What is left of ".." at the start of a relative path would climb above it: it goes too.
    while (path.compare(0, 3, "../") == 0)
        path.erase(0, 3);
    if (path == "..")
        path.clear();

    pathIn = cJNString(path);
    return 1;
}

void cJNURL::ConvertPathFromEndodedForm(const cJNString& in, cJNString& out) {
    out = cJNString(Decode(in.str()));
}

uint32 cJNURL::ConvertPathFromURLToLocalForm(const cJNString& inText, cJNString& out) {
    const std::string in = inText.str();

    // Escapes that would add or swallow a separator, or cut the text, are refused: they would make
    // a path other than the one whose segments were checked and canonicalised.
    for (std::string::size_type i = 0; i < in.size(); ++i) {
        if (in[i] != '%' || i + 2 >= in.size())
            continue;
        const int value = EscapeValue(in, i);
        if (value == 0 || value == '/' || value == '\\' || in[i + 1] == '/' || in[i + 2] == '/') {
            out = "";
            return 0;
        }
    }

    // So the segments of the decoded text are those of the encoded text. A "." or ".." written
    // with escapes would climb out of a path that was canonicalised while still encoded.
    const std::string decoded = Decode(in);
    std::string::size_type a = 0, b = 0;
    while (true) {
        const auto ea = in.find('/', a);
        const auto eb = decoded.find('/', b);
        const std::string seg = decoded.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
        const bool escaped = in.find('%', a) < (ea == std::string::npos ? in.size() : ea);
        if (escaped && (seg == "." || seg == "..")) {
            out = "";
            return 0;
        }
        if (ea == std::string::npos || eb == std::string::npos)
            break;
        a = ea + 1;
        b = eb + 1;
    }

    out = cJNString(decoded);
    return 1;
}
