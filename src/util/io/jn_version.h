// Questions about the running program and the machine: the program's path, name and version, the
// system version, the processor speed, the memory and the user's and machine's names. Every answer
// is asked of the system when it is wanted; nothing is kept.
#pragma once

#include <string>
#include <string_view>

#include "util/text/jn_string.h"

class cJNVersion {
public:
    cJNVersion() = default;
    virtual ~cJNVersion();

    // The program's path as the rest of the system names it: the folder of the executable followed
    // by the product name ("<folder>/Veldrane 4"), so that the name part of the path is the product
    // name. False, and `out` left as it was, when the executable cannot be found.
    bool GetModulePath(cJNString& out) const;
    // The product name; false and an empty string when there is none.
    bool GetModuleName(cJNString& out) const;
    // The short version text ("major.minor.patch"); false and an empty string when there is none
    // (reported on the console).
    bool GetModuleVersion(cJNString& out) const;
    // A numeric version is not kept: always 0xFFFFFFFF, whatever part is asked for.
    uint32 GetModuleVersion(uint32 part) const;
    // The system's name and release ("Linux 6.1.0-18-amd64"); false and an empty string when the
    // system does not say.
    bool GetSystemVersion(cJNString& out) const;
    // The processor clock rate in megahertz; 0 when the system does not say.
    int32 GetCPUSpeed() const;
    // Not available: false, and `out` is left as it was.
    bool GetCPUName(cJNString& out) const;
    // Total and free memory in whole megabytes (2^20 bytes), each rounded up to a multiple of 4; free
    // memory counts free and inactive pages. False, with 128 and 16, when the system does not say.
    bool GetSystemMemory(uint32& total, uint32& free) const;
    // The user's full name (the login name when the account has none). Otherwise the fallback text
    // when given, else "?", and false.
    bool GetUserNameA(cJNString& out, const cJNString* fallback) const;
    // The machine's network name. Otherwise the fallback text when given, else "localhost", and false.
    bool GetHostName(cJNString& out, const cJNString* fallback) const;
};

// The pieces the answers are made of, each working on what the system reported.
namespace nJNVersion {

// A megabyte count rounded up to a multiple of 4 (0 stays 0; the largest results stay in range).
uint32 RoundUpToFour(uint32 megabytes);
// Memory from a text in the form of /proc/meminfo: total from "MemTotal", free from "MemFree" plus
// "Inactive" (each whole megabytes, rounded down, then added), both rounded up to a multiple of 4.
// False with 128 and 16 when "MemTotal" or "MemFree" is missing or unreadable.
bool MemoryFromMeminfo(std::string_view text, uint32& total, uint32& free);
// The clock rate of the first processor in a text in the form of /proc/cpuinfo ("cpu MHz"), rounded
// to whole megahertz; 0 when there is none.
int32 CPUSpeedFromCpuinfo(std::string_view text);
// The full name in a password-database comment field: the text before the first ','.
std::string FullNameFromGecos(const char* gecos);
// A name as the system gave it (null when it gave none) made into an answer: UTF-8 text is taken as
// it is, other bytes as ISO-8859-1; a name that is empty or longer than 511 bytes in UTF-8 counts as
// none. Without a name, `out` is the fallback when given, else `defaultName`, and the result false.
bool NameAnswer(const char* name, cJNString& out, const cJNString* fallback, const char* defaultName);

} // namespace nJNVersion
