// The command line: one text and the vector of its arguments, kept in step, with the queries the
// start-up switches need. The same class splits any argument text (cheat commands, script calls).
//
// Switches start with "/", "-" or a backslash and carry a value after a colon (-DebugLevel:3);
// their names match without regard to ASCII case. Splitting and joining treat exactly tab, line
// feed and blank as white space; a token that starts and ends with a double quote loses both
// quotes and is not split at the white space inside it.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWCmdLineIID = 0xA31E539C;

class cIKWCmdLine : public cIKWUnknown {
public:
    virtual int32 argc() const = 0;
    // Argument i as a C string; the empty string for an index outside the vector.
    virtual const char* argv(int32 i) const = 0;
    virtual bool GetCommandLineText(cIKWString& out) const = 0;
    // Index of the first argument equal to arg, or -1.
    virtual int32 Find(const cIKWString& arg, bool caseSensitive) const = 0;
    // Index of the first argument containing arg, or -1. An empty arg never matches.
    virtual int32 FindSubString(const cIKWString& arg, bool caseSensitive) const = 0;
    // Single-letter valued switch, hyphen only: -p8080 gives "8080"; -p alone clears value.
    virtual bool IsSwitchPresent(char c, cIKWString& value, bool strip) const = 0;
    // Single-letter bare switch (-p, /p or \p) at or after start, or -1.
    virtual int32 GetIndexOfSwitch(char c, int32 start) const = 0;
    // True for a bare switch of that name or a valued one with a non-empty value.
    virtual bool IsSwitchPresent(const cIKWString& name) const = 0;
    // Valued switch -name:value; strip removes one pair of enclosing quotes from the value.
    virtual bool IsSwitchPresent(const cIKWString& name, cIKWString& value, bool strip) const = 0;
    // Bare switch -name, /name or \name at or after start, or -1.
    virtual int32 GetIndexOfSwitch(const cIKWString& name, int32 start) const = 0;
    virtual bool InsertArgument(const cIKWString& arg, int32 index) = 0;
    virtual bool EraseArgument(int32 index) = 0;

protected:
    ~cIKWCmdLine() = default;
};

class cJNCmdLine : public cIKWCmdLine {
public:
    using tArguments = std::vector<cJNString>;

    cJNCmdLine() = default;
    explicit cJNCmdLine(const char* text);
    explicit cJNCmdLine(const cIKWCmdLine& other);
    cJNCmdLine(const cJNCmdLine& other);
    cJNCmdLine& operator=(const cJNCmdLine& other);
    virtual ~cJNCmdLine() = default;

    // Object operations; Release at a count below 2 destroys the line.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    int32 argc() const override { return static_cast<int32>(mArgs.size()); }
    const char* argv(int32 i) const override { return (*this)[i].ToChar(); }
    bool GetCommandLineText(cIKWString& out) const override;
    int32 Find(const cIKWString& arg, bool caseSensitive) const override;
    int32 FindSubString(const cIKWString& arg, bool caseSensitive) const override;
    bool IsSwitchPresent(char c, cIKWString& value, bool strip) const override;
    int32 GetIndexOfSwitch(char c, int32 start) const override;
    bool IsSwitchPresent(const cIKWString& name) const override;
    bool IsSwitchPresent(const cIKWString& name, cIKWString& value, bool strip) const override;
    int32 GetIndexOfSwitch(const cIKWString& name, int32 start) const override;
    bool InsertArgument(const cIKWString& arg, int32 index) override;
    bool EraseArgument(int32 index) override;

    // Argument i; the (always empty) member string for an index outside the vector.
    virtual const cJNString& operator[](int32 i) const;

    // Conveniences for callers holding C strings.
    int32 Find(const char* arg, bool caseSensitive) const { return Find(cJNString(arg), caseSensitive); }
    bool IsSwitchPresent(const char* name) const { return IsSwitchPresent(cJNString(name)); }
    bool IsSwitchPresent(const char* name, cIKWString& value, bool strip) const {
        return IsSwitchPresent(cJNString(name), value, strip);
    }
    int32 GetIndexOfSwitch(const char* name, int32 start) const {
        return GetIndexOfSwitch(cJNString(name), start);
    }

    // Splits text into args (cleared first).
    static void ConvertStringArrayToString(const cJNString& text, tArguments& args);
    // Joins args into text, quoting each argument that holds white space.
    static void ConvertStringArrayToString(const tArguments& args, cJNString& text);

private:
    uint32 mRefCount = 0;
    tArguments mArgs;
    cJNString mText;
    const cJNString mEmpty{};
};
