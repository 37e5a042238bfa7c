#include "util/text/jn_string.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

uint32 LengthOf(const char* s, uint32 n) {
    return n == kJNStringNPos ? static_cast<uint32>(std::strlen(s)) : n;
}

cJNString Lowered(const char* s, uint32 n) {
    cJNString copy(s, LengthOf(s, n));
    copy.MakeLower();
    return copy;
}

} // namespace

cJNString::cJNString(const char* s) {
    if (s)
        mText.assign(s);
}

cJNString::cJNString(const char* s, uint32 n) {
    if (s)
        mText.assign(s, n);
}

cJNString::cJNString(const cJNString& other, uint32 pos, uint32 count) {
    if (pos < other.mText.size())
        mText = other.mText.substr(pos, count);
}

cJNString::cJNString(const cIKWString& other) : mText(other.Data(), other.Strlen()) {}

bool cJNString::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWStringIID) {
        *out = static_cast<cIKWString*>(this);
    } else if (iid == kIKWUnknownIID) {
        *out = static_cast<cIKWUnknown*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cJNString::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNString::FromChar(const char* s) {
    if (s)
        mText.assign(s);
    else
        mText.clear();
    return true;
}

bool cJNString::FromChar(const char* s, uint32 n) {
    if (s)
        mText.assign(s, n);
    else
        mText.clear();
    return true;
}

cIKWString& cJNString::operator=(const cIKWString& other) {
    Copy(other);
    return *this;
}

cJNString& cJNString::operator=(const cJNString& other) {
    if (this != &other)
        mText = other.mText;
    return *this;
}

cJNString& cJNString::operator=(cJNString&& other) noexcept {
    mText = std::move(other.mText);
    return *this;
}

cJNString& cJNString::operator=(const char* s) {
    FromChar(s);
    return *this;
}

bool cJNString::Copy(const cIKWString& other) {
    if (&other != this)
        FromChar(other.Data(), other.Strlen());
    return true;
}

bool cJNString::Resize(uint32 n) {
    mText.resize(n, '\0');
    return true;
}

cJNString& cJNString::Strncpy(const char* s, uint32 n) {
    mText.assign(s, std::min<size_t>(n, std::strlen(s)));
    return *this;
}

cJNString& cJNString::Strcat(const char* s) {
    mText.append(s);
    return *this;
}

bool cJNString::IsEqual(const cIKWString* other, bool caseSensitive) const {
    return IsEqual(other->Data(), other->Strlen(), caseSensitive);
}

bool cJNString::IsEqual(const cIKWString& other, bool caseSensitive) const {
    return IsEqual(&other, caseSensitive);
}

bool cJNString::IsEqual(const char* s, uint32 n, bool caseSensitive) const {
    n = LengthOf(s, n);
    if (n != Strlen())
        return false;
    if (caseSensitive)
        return std::strncmp(mText.c_str(), s, n) == 0;
    cJNString a = Lowered(mText.data(), Strlen());
    cJNString b = Lowered(s, n);
    return a.mText == b.mText;
}

int32 cJNString::CompareTo(const cIKWString& other, bool caseSensitive) const {
    return CompareTo(other.Data(), other.Strlen(), caseSensitive);
}

int32 cJNString::CompareTo(const char* s, uint32 n, bool caseSensitive) const {
    n = LengthOf(s, n);
    int32 r;
    if (caseSensitive) {
        r = std::strncmp(mText.c_str(), s, std::min(n, Strlen()));
    } else {
        cJNString a = Lowered(mText.data(), Strlen());
        cJNString b = Lowered(s, n);
        r = std::memcmp(a.mText.data(), b.mText.data(), std::min(a.mText.size(), b.mText.size()));
    }
    if (r != 0)
        return r;
    return static_cast<int32>(Strlen()) - static_cast<int32>(n);
}

cIKWString& cJNString::Append(const char* s, uint32 n) {
    mText.append(s, n);
    return *this;
}

cIKWString& cJNString::Append(const cIKWString& other) {
    if (&other == this)
        mText.append(std::string(mText));
    else
        mText.append(other.Data(), other.Strlen());
    return *this;
}

cIKWString& cJNString::Insert(uint32 pos, const char* s, uint32 n) {
    mText.insert(std::min<size_t>(pos, mText.size()), std::string(s, n));
    return *this;
}

cIKWString& cJNString::Insert(uint32 pos, const cIKWString& other) {
    return Insert(pos, other.Data(), other.Strlen());
}

cIKWString& cJNString::Replace(uint32 pos, const char* s, uint32 n) {
    std::string with(s);
    pos = std::min<uint32>(pos, Strlen());
    mText.replace(pos, n, with);
    return *this;
}

cIKWString& cJNString::Replace(uint32 pos, const cIKWString& other) {
    std::string with(other.ToChar());
    pos = std::min<uint32>(pos, Strlen());
    mText.replace(pos, other.Strlen(), with);
    return *this;
}

cIKWString& cJNString::Erase(uint32 pos, uint32 n) {
    if (pos < mText.size())
        mText.erase(pos, n);
    return *this;
}

uint32 cJNString::Find(const char* s, uint32 pos, bool caseSensitive) const {
    size_t r;
    if (caseSensitive) {
        r = mText.find(s, pos);
    } else {
        cJNString a = Lowered(mText.data(), Strlen());
        r = a.mText.find(Lowered(s, kJNStringNPos).ToChar(), pos);
    }
    return r == std::string::npos ? kJNStringNPos : static_cast<uint32>(r);
}

uint32 cJNString::Find(const cIKWString& other, uint32 pos, bool caseSensitive) const {
    return Find(other.ToChar(), pos, caseSensitive);
}

uint32 cJNString::RFind(const char* s, uint32 pos, bool caseSensitive) const {
    const size_t from = pos == kJNStringNPos ? std::string::npos : pos;
    size_t r;
    if (caseSensitive) {
        r = mText.rfind(s, from);
    } else {
        cJNString a = Lowered(mText.data(), Strlen());
        r = a.mText.rfind(Lowered(s, kJNStringNPos).ToChar(), from);
    }
    return r == std::string::npos ? kJNStringNPos : static_cast<uint32>(r);
}

uint32 cJNString::RFind(const cIKWString& other, uint32 pos, bool caseSensitive) const {
    return RFind(other.ToChar(), pos, caseSensitive);
}

cJNString cJNString::Left(uint32 n) const {
    return cJNString(*this, 0, n);
}

cJNString cJNString::Right(uint32 n) const {
    if (n >= Strlen())
        return *this;
    return cJNString(*this, Strlen() - n, n);
}

cJNString cJNString::Mid(uint32 pos, uint32 n) const {
    return cJNString(*this, pos, n);
}

bool cJNString::BeginsWith(const char* s, uint32 n) const {
    if (n == 0)
        return true;
    if (n > Strlen())
        return false;
    return std::memcmp(mText.data(), s, n) == 0;
}

bool cJNString::EndsWith(const char* s, uint32 n) const {
    if (n == 0)
        return true;
    if (n > Strlen())
        return false;
    return std::memcmp(mText.data() + (Strlen() - n), s, n) == 0;
}

cJNString cJNString::SplitToken(const char* sep) {
    if (!sep || !*sep)
        return *this;
    const size_t at = mText.find(sep);
    if (at == std::string::npos)
        return cJNString();
    cJNString token(mText.data(), static_cast<uint32>(at));
    mText.erase(0, at + std::strlen(sep));
    return token;
}

bool cJNString::SplitTokenDelimited(char c) {
    const size_t at = mText.find(c);
    if (at == std::string::npos) {
        mText.clear();
        return false;
    }
    mText.erase(0, at + 1);
    return true;
}

bool cJNString::SplitTokenDelimited(char c, cIKWString& out) {
    const size_t at = mText.find(c);
    if (at == std::string::npos) {
        out.FromChar(mText.data(), Strlen());
        mText.clear();
        return false;
    }
    out.FromChar(mText.data(), static_cast<uint32>(at));
    mText.erase(0, at + 1);
    return true;
}

bool cJNString::SplitTokenSeparated(char c, cIKWString& out) {
    const size_t start = mText.find_first_not_of(c);
    mText.erase(0, start == std::string::npos ? mText.size() : start);
    const size_t at = mText.find(c);
    if (at == std::string::npos) {
        if (mText.empty())
            return false;
        out.FromChar(mText.data(), Strlen());
        mText.clear();
        return true;
    }
    out.FromChar(mText.data(), static_cast<uint32>(at));
    const size_t next = mText.find_first_not_of(c, at);
    mText.erase(0, next == std::string::npos ? mText.size() : next);
    return true;
}

cJNString& cJNString::LTrim() {
    mText.erase(0, std::min(mText.find_first_not_of(" \t"), mText.size()));
    return *this;
}

cJNString& cJNString::RTrim() {
    const size_t last = mText.find_last_not_of(" \t");
    mText.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

cJNString& cJNString::Trim() {
    return RTrim().LTrim();
}

cJNString operator+(const cJNString& a, const cJNString& b) {
    cJNString r(a);
    r.Append(b);
    return r;
}

// Only A-Z and a-z change, whatever the C library's locale: a Turkish one would leave I and i as
// they are (their pairs there are not bytes), and a Latin-1 one would change bytes of UTF-8 text.
char* JNStruprAImp(char* s) {
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(JNToupperWImp(static_cast<unsigned char>(*p)));
    return s;
}

char* JNStrlwrAImp(char* s) {
    for (char* p = s; *p; ++p)
        *p = static_cast<char>(JNTolowerWImp(static_cast<unsigned char>(*p)));
    return s;
}

int JNToupperWImp(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

int JNTolowerWImp(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int JNStricmpAImp(const char* a, const char* b) {
    return JNStrnicmpAImp(a, b, SIZE_MAX);
}

int JNStrnicmpAImp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int x = JNTolowerWImp(static_cast<unsigned char>(a[i]));
        const int y = JNTolowerWImp(static_cast<unsigned char>(b[i]));
        if (x != y || x == 0)
            return x - y;
    }
    return 0;
}

void CharStringToJNString(const std::string& in, cJNString& out) {
    out.FromChar(in.data(), static_cast<uint32>(in.size()));
}

void JNStringToCharString(const cJNString& in, std::string& out) {
    out.assign(in.Data(), in.Strlen());
}

void WideStringToJNString(const std::u16string& in, cJNString& out) {
    std::string bytes;
    bytes.reserve(in.size());
    for (char16_t u : in)
        bytes += u <= 0x7F ? static_cast<char>(u) : '?';
    CharStringToJNString(bytes, out);
}

void JNStringToWideString(const cJNString& in, std::u16string& out) {
    out.clear();
    out.reserve(in.Strlen());
    for (uint32 i = 0; i < in.Strlen(); ++i)
        out += static_cast<char16_t>(static_cast<int16>(static_cast<int8>(in[i])));
}
