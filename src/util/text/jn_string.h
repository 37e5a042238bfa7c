// The string interface and the system's string class: a growable byte string with an explicit
// length, always followed by a NUL, holding UTF-8 text. Lengths and positions are in bytes; a
// failed search returns kJNStringNPos.
#pragma once

#include <cstdarg>
#include <string>

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWStringIID = 0x089B7DC8;
inline constexpr uint32 kJNStringNPos = 0xFFFFFFFFu;

class cIKWString : public cIKWUnknown {
public:
    virtual bool FromChar(const char* s) = 0;
    virtual bool FromChar(const char* s, uint32 n) = 0;
    virtual const char* ToChar() const = 0;
    virtual const char* Data() const = 0;
    virtual uint32 Strlen() const = 0;
    virtual bool IsEqual(const cIKWString* other, bool caseSensitive) const = 0;
    virtual bool IsEqual(const cIKWString& other, bool caseSensitive) const = 0;
    // n == kJNStringNPos means strlen(s).
    virtual bool IsEqual(const char* s, uint32 n, bool caseSensitive) const = 0;
    virtual int32 CompareTo(const cIKWString& other, bool caseSensitive) const = 0;
    virtual int32 CompareTo(const char* s, uint32 n, bool caseSensitive) const = 0;
    virtual cIKWString& operator=(const cIKWString& other) = 0;
    virtual bool Copy(const cIKWString& other) = 0;
    virtual bool Resize(uint32 n) = 0;
    virtual cIKWString& Append(const char* s, uint32 n) = 0;
    virtual cIKWString& Append(const cIKWString& other) = 0;
    virtual cIKWString& Insert(uint32 pos, const char* s, uint32 n) = 0;
    virtual cIKWString& Insert(uint32 pos, const cIKWString& other) = 0;
    virtual cIKWString& Replace(uint32 pos, const char* s, uint32 n) = 0;
    virtual cIKWString& Replace(uint32 pos, const cIKWString& other) = 0;
    virtual cIKWString& Erase(uint32 pos, uint32 n) = 0;
    virtual uint32 Find(const char* s, uint32 pos, bool caseSensitive) const = 0;
    virtual uint32 Find(const cIKWString& other, uint32 pos, bool caseSensitive) const = 0;
    virtual uint32 RFind(const char* s, uint32 pos, bool caseSensitive) const = 0;
    virtual uint32 RFind(const cIKWString& other, uint32 pos, bool caseSensitive) const = 0;
    virtual cIKWString& Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
    ~cIKWString() = default;
};

class cJNString : public cIKWString {
public:
    cJNString() = default;
    cJNString(const char* s); // NOLINT: implicit, strings are built from literals everywhere
    cJNString(const char* s, uint32 n);
    cJNString(const cJNString& other) : mText(other.mText) {}
    cJNString(cJNString&& other) noexcept : mText(std::move(other.mText)) {}
    // Substring: up to `count` bytes from `pos`, clipped at the end of `other`.
    cJNString(const cJNString& other, uint32 pos, uint32 count);
    explicit cJNString(const cIKWString& other);
    explicit cJNString(const std::string& s) : mText(s) {}
    virtual ~cJNString() = default;

    // Object operations.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Assignment and access.
    bool FromChar(const char* s) override;
    bool FromChar(const char* s, uint32 n) override;
    const char* ToChar() const override { return mText.c_str(); }
    const char* Data() const override { return mText.c_str(); }
    uint32 Strlen() const override { return static_cast<uint32>(mText.size()); }
    cIKWString& operator=(const cIKWString& other) override;
    cJNString& operator=(const cJNString& other);
    cJNString& operator=(cJNString&& other) noexcept;
    cJNString& operator=(const char* s);
    bool Copy(const cIKWString& other) override;
    bool Resize(uint32 n) override;
    cJNString& Strncpy(const char* s, uint32 n);
    cJNString& Strcat(const char* s);

    // Comparison.
    bool IsEqual(const cIKWString* other, bool caseSensitive) const override;
    bool IsEqual(const cIKWString& other, bool caseSensitive) const override;
    bool IsEqual(const char* s, uint32 n, bool caseSensitive) const override;
    int32 CompareTo(const cIKWString& other, bool caseSensitive) const override;
    int32 CompareTo(const char* s, uint32 n, bool caseSensitive) const override;

    // Editing.
    cIKWString& Append(const char* s, uint32 n) override;
    cIKWString& Append(const cIKWString& other) override;
    cIKWString& Insert(uint32 pos, const char* s, uint32 n) override;
    cIKWString& Insert(uint32 pos, const cIKWString& other) override;
    // Replaces the n bytes at pos with the whole C string s.
    cIKWString& Replace(uint32 pos, const char* s, uint32 n) override;
    cIKWString& Replace(uint32 pos, const cIKWString& other) override;
    cIKWString& Erase(uint32 pos, uint32 n) override;

    // Search.
    uint32 Find(const char* s, uint32 pos, bool caseSensitive) const override;
    uint32 Find(const cIKWString& other, uint32 pos, bool caseSensitive) const override;
    uint32 RFind(const char* s, uint32 pos, bool caseSensitive) const override;
    uint32 RFind(const cIKWString& other, uint32 pos, bool caseSensitive) const override;

    // Substrings and tests.
    cJNString Left(uint32 n) const;
    cJNString Right(uint32 n) const;
    cJNString Mid(uint32 pos, uint32 n) const;
    bool BeginsWith(const char* s, uint32 n) const;
    bool EndsWith(const char* s, uint32 n) const;

    // Splitting; each removes what it returns from the front of the text.
    cJNString SplitToken(const char* sep);
    bool SplitTokenDelimited(char c);
    bool SplitTokenDelimited(char c, cIKWString& out);
    bool SplitTokenSeparated(char c, cIKWString& out);

    // Trimming (blank and tab) and case mapping. Only ASCII letters change case; every byte from
    // 0x80 up, well-formed UTF-8 or not, stays as it is.
    cJNString& LTrim();
    cJNString& RTrim();
    cJNString& Trim();
    cJNString& MakeLower();
    cJNString& MakeUpper();

    // Replaces the text with the formatted output (the string's own text may be an argument).
    // printf-like, with these differences: widths and string precisions count characters, not
    // bytes; the sizes are "h", "l", "ll" and "I64" only; a conversion it does not know (also
    // "hh", "z", "j", "t", "L") takes no argument, gives an empty field and is then read again as
    // text; "%.d" means no precision, and the "0" flag stays in force with a precision.
    cIKWString& Sprintf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    cJNString& VSprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Conveniences for C++ callers.
    bool empty() const { return mText.empty(); }
    const std::string& str() const { return mText; }
    char operator[](uint32 i) const { return mText[i]; }
    cJNString& operator+=(const char* s) { return Strcat(s); }
    cJNString& operator+=(const cIKWString& other) {
        Append(other);
        return *this;
    }
    friend bool operator==(const cJNString& a, const cJNString& b) { return a.mText == b.mText; }
    friend bool operator<(const cJNString& a, const cJNString& b) { return a.mText < b.mText; }

private:
    std::string mText;
    uint32 mRefCount = 0;
};

cJNString operator+(const cJNString& a, const cJNString& b);

// Free conversions of the string unit.
char* JNStruprAImp(char* s);
char* JNStrlwrAImp(char* s);
int JNToupperWImp(int c);
int JNTolowerWImp(int c);
// strcasecmp and strncasecmp as the C locale has them, whatever locale the process runs under:
// A-Z compare as a-z, every other byte as it is (unsigned). The difference of the first folded
// bytes that differ; 0 when the texts agree to their ends (or over n bytes).
int JNStricmpAImp(const char* a, const char* b);
int JNStrnicmpAImp(const char* a, const char* b, size_t n);
void CharStringToJNString(const std::string& in, cJNString& out);
void JNStringToCharString(const cJNString& in, std::string& out);
void WideStringToJNString(const std::u16string& in, cJNString& out);
void JNStringToWideString(const cJNString& in, std::u16string& out);
