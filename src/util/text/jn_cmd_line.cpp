#include "util/text/jn_cmd_line.h"

#include <string>

namespace {

bool IsWhite(char c) {
    return c == '\t' || c == '\n' || c == ' ';
}

bool IsSwitchPrefix(char c) {
    return c == '/' || c == '-' || c == '\\';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares n bytes of a and b after lower-casing ASCII letters of both.
bool EqualNoCase(const char* a, const char* b, uint32 n) {
    for (uint32 i = 0; i < n; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// A token that starts and ends with a double quote loses the last quote and then, when anything
// is left, the first one.
std::string Unquoted(std::string token) {
    if (!token.empty() && token.front() == '"' && token.back() == '"') {
        token.pop_back();
        if (!token.empty())
            token.erase(0, 1);
    }
    return token;
}

cJNString Lowered(const cIKWString& s) {
    cJNString copy(s);
    copy.MakeLower();
    return copy;
}

} // namespace

cJNCmdLine::cJNCmdLine(const char* text) : mText(text) {
    ConvertStringArrayToString(mText, mArgs);
}

cJNCmdLine::cJNCmdLine(const cIKWCmdLine& other) {
    other.GetCommandLineText(mText);
    const int32 n = other.argc();
    mArgs.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    for (int32 i = 0; i < n; ++i)
        mArgs.emplace_back(other.argv(i));
}

cJNCmdLine::cJNCmdLine(const cJNCmdLine& other) : cJNCmdLine(static_cast<const cIKWCmdLine&>(other)) {}

cJNCmdLine& cJNCmdLine::operator=(const cJNCmdLine& other) {
    if (this != &other) {
        mArgs = other.mArgs;
        mText = other.mText;
    }
    return *this;
}

bool cJNCmdLine::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCmdLineIID) {
        *out = static_cast<cIKWCmdLine*>(this);
    } else if (iid == kIKWUnknownIID) {
        *out = static_cast<cIKWUnknown*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cJNCmdLine::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

const cJNString& cJNCmdLine::operator[](int32 i) const {
    if (i < 0 || static_cast<size_t>(i) >= mArgs.size())
        return mEmpty;
    return mArgs[static_cast<size_t>(i)];
}

bool cJNCmdLine::GetCommandLineText(cIKWString& out) const {
    out.FromChar(mText.Data(), mText.Strlen());
    return true;
}

int32 cJNCmdLine::Find(const cIKWString& arg, bool caseSensitive) const {
    const cJNString wanted = caseSensitive ? cJNString(arg) : Lowered(arg);
    for (size_t i = 0; i < mArgs.size(); ++i) {
        const cJNString candidate = caseSensitive ? mArgs[i] : Lowered(mArgs[i]);
        if (candidate == wanted)
            return static_cast<int32>(i);
    }
    return -1;
}

int32 cJNCmdLine::FindSubString(const cIKWString& arg, bool caseSensitive) const {
    if (arg.Strlen() == 0)
        return -1;
    const cJNString wanted = caseSensitive ? cJNString(arg) : Lowered(arg);
    for (size_t i = 0; i < mArgs.size(); ++i) {
        if (mArgs[i].empty())
            continue;
        const cJNString candidate = caseSensitive ? mArgs[i] : Lowered(mArgs[i]);
        if (candidate.str().find(wanted.str()) != std::string::npos)
            return static_cast<int32>(i);
    }
    return -1;
}

int32 cJNCmdLine::GetIndexOfSwitch(const cIKWString& name, int32 start) const {
    const uint32 n = name.Strlen();
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < mArgs.size(); ++i) {
        const std::string& a = mArgs[i].str();
        if (a.size() >= 2 && a.size() == size_t(n) + 1 && IsSwitchPrefix(a[0]) &&
            EqualNoCase(a.data() + 1, name.Data(), n))
            return static_cast<int32>(i);
    }
    return -1;
}

bool cJNCmdLine::IsSwitchPresent(const cIKWString& name, cIKWString& value, bool strip) const {
    const uint32 n = name.Strlen();
    if (n == 0)
        return false;
    for (const cJNString& arg : mArgs) {
        const std::string& a = arg.str();
        // Prefix, name, colon and at least one byte of value.
        if (a.size() < size_t(n) + 3 || !IsSwitchPrefix(a[0]) || a[n + 1] != ':' ||
            !EqualNoCase(a.data() + 1, name.Data(), n))
            continue;
        std::string v = a.substr(n + 2);
        auto isQuote = [](char c) { return c == '"' || c == '\''; };
        if (strip && isQuote(v.front()) && isQuote(v.back()))
            v = v.size() < 2 ? std::string() : v.substr(1, v.size() - 2);
        value.FromChar(v.data(), static_cast<uint32>(v.size()));
        return true;
    }
    return false;
}

bool cJNCmdLine::IsSwitchPresent(const cIKWString& name) const {
    if (GetIndexOfSwitch(name, 0) >= 0)
        return true;
    cJNString scratch;
    return IsSwitchPresent(name, scratch, true);
}

int32 cJNCmdLine::GetIndexOfSwitch(char c, int32 start) const {
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < mArgs.size(); ++i) {
        const std::string& a = mArgs[i].str();
        if (a.size() == 2 && IsSwitchPrefix(a[0]) && AsciiLower(a[1]) == AsciiLower(c))
            return static_cast<int32>(i);
    }
    return -1;
}

bool cJNCmdLine::IsSwitchPresent(char c, cIKWString& value, bool strip) const {
    for (const cJNString& arg : mArgs) {
        const std::string& a = arg.str();
        if (a.size() < 2 || a[0] != '-' || AsciiLower(a[1]) != AsciiLower(c))
            continue;
        if (a.size() == 2) {
            value.FromChar("", 0);
            return true;
        }
        std::string v = a.substr(2);
        if (strip && a.size() >= 4 && a[2] == '"' && a.back() == '"')
            v = a.substr(3, a.size() - 4);
        value.FromChar(v.data(), static_cast<uint32>(v.size()));
        return true;
    }
    return false;
}

bool cJNCmdLine::InsertArgument(const cIKWString& arg, int32 index) {
    const cJNString copy(arg);
    if (mArgs.empty() || index < 0)
        mArgs.insert(mArgs.begin(), copy);
    else if (static_cast<size_t>(index) >= mArgs.size())
        mArgs.push_back(copy);
    else
        mArgs.insert(mArgs.begin() + index, copy);
    ConvertStringArrayToString(mArgs, mText);
    return true;
}

bool cJNCmdLine::EraseArgument(int32 index) {
    // Nothing to remove, or no argument at a negative index: refuse rather than touch memory
    // outside the vector.
    if (mArgs.empty() || index < 0)
        return false;
    if (static_cast<size_t>(index) >= mArgs.size())
        mArgs.pop_back();
    else
        mArgs.erase(mArgs.begin() + index);
    ConvertStringArrayToString(mArgs, mText);
    return true;
}

void cJNCmdLine::ConvertStringArrayToString(const cJNString& text, tArguments& args) {
    args.clear();
    std::string t = text.str();
    while (!t.empty() && IsWhite(t.back()))
        t.pop_back();
    size_t first = 0;
    while (first < t.size() && IsWhite(t[first]))
        ++first;
    t.erase(0, first);
    if (t.empty())
        return;

    size_t s = 0;
    uint32 quotes = 0;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (!IsWhite(c)) {
            if (c == '"')
                ++quotes;
            ++i;
            continue;
        }
        if (quotes % 2 != 0) {
            ++i; // white space inside quotes belongs to the token
            continue;
        }
        args.emplace_back(Unquoted(t.substr(s, i - s)));
        while (i < t.size() && IsWhite(t[i]))
            ++i;
        s = i;
        quotes = 0;
    }
    args.emplace_back(Unquoted(t.substr(s)));
}

void cJNCmdLine::ConvertStringArrayToString(const tArguments& args, cJNString& text) {
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i].str();
        // An empty argument is written as "", which splits back into an empty argument rather
        // than into nothing.
        const bool quote = a.empty() || a.find_first_of("\t\n ") != std::string::npos;
        if (quote)
            joined += '"';
        joined += a;
        if (quote)
            joined += '"';
        if (i + 1 < args.size())
            joined += ' ';
    }
    text = cJNString(joined);
}
