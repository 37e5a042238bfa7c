// The log interfaces: the log service, which takes messages for named groups at numeric levels from
// any thread, and its output back ends, each of which keeps a threshold per group and writes the
// lines that pass to a stream.
//
// A back end writes a message when the message's level is below the threshold of the message's
// group (signed comparison). A threshold of 0 hides every level of 0 or more; kAllLevels shows
// every level below it.
#pragma once

#include <cstring>
#include <map>
#include <set>

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

class cIKWOStream;

namespace nKWLog {

inline constexpr uint32 kServiceID = 0x09B69C4E;
inline constexpr int32 kServicePriority = 8999999;
inline constexpr uint32 kIServiceIID = 0x09B69C46;
inline constexpr uint32 kIOutputBackEndIID = 0x49B84AFB;

// The threshold that shows every level below it, of a new back end and of an unnamed group.
inline constexpr int32 kAllLevels = 0x7FFFFFFF;
// A message is cut to this many bytes (at a character boundary) after formatting.
inline constexpr uint32 kMaxMessageLength = 1024;
// Longer lines (timestamp, group, separator and text together) go out in four writes.
inline constexpr uint32 kMaxSingleWriteLine = 3967;
// Lines written by a back end while it writes are nested; deeper than this they are dropped.
inline constexpr int32 kMaxOutputDepth = 3;

// Orders group names ignoring the case of A-Z (other bytes compare as they are, unsigned), with
// nothing allocated: a line's group is looked up among the thresholds as the caller's text.
struct cLessJNString {
    using is_transparent = void;
    static int32 Compare(const char* a, size_t aLength, const char* b, size_t bLength) {
        const auto fold = [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
        };
        const size_t n = aLength < bLength ? aLength : bLength;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = fold(a[i]);
            const unsigned char y = fold(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
    }
    bool operator()(const cJNString& a, const cJNString& b) const {
        return Compare(a.Data(), a.Strlen(), b.Data(), b.Strlen()) < 0;
    }
    bool operator()(const cJNString& a, const char* b) const {
        return Compare(a.Data(), a.Strlen(), b, std::strlen(b)) < 0;
    }
    bool operator()(const char* a, const cJNString& b) const {
        return Compare(a, std::strlen(a), b.Data(), b.Strlen()) < 0;
    }
};

// A threshold per group name, names compared ignoring case.
using tGroupThresholds = std::map<cJNString, int32, cLessJNString>;

// Names of back ends and groups, in byte order, case-sensitive.
using tNameSet = std::set<cJNString>;

class cIOutputBackEnd : public cIKWUnknown {
public:
    // True when `level` is below the threshold of `group`.
    virtual bool ShouldOutputLevel(const char* group, int32 level) const = 0;
    // With a group: sets that group's threshold. With a null group: forgets every group threshold
    // and sets the default one.
    virtual bool SetOutputLevel(const char* group, int32 threshold) = 0;
    // The group's threshold, or the default one (also for a null group).
    virtual int32 GetOutputLevel(const char* group) const = 0;
    // A readable table of the thresholds.
    virtual bool DumpOutputLevels(cIKWOStream& stream) const = 0;
    // Writes one line; the text carries its own line end.
    virtual bool Output(const char* group, int32 level, const char* text) = 0;
    virtual bool SetName(const char* name) = 0;
    virtual const char* Name() const = 0;

protected:
    ~cIOutputBackEnd() = default;
};

class cIService : public cIKWUnknown {
public:
    // Attaches a back end under a name given to no other back end (exact case); it receives the
    // name and the service's thresholds. False when the name is taken.
    virtual bool AddOutputBackEnd(const char* name, cIOutputBackEnd* backEnd) = 0;
    virtual bool RemoveOutputBackEnd(const char* name) = 0;
    virtual bool RemoveAllOutputBackEnds() = 0;
    virtual tNameSet OutputBackEndList() const = 0;
    // Makes a standard back end over the stream and attaches it under `name`; hands it out (with a
    // reference) when `out` is given. False, with nothing attached or handed out, when the name is
    // taken.
    virtual bool AddOutputStream(const char* name, cIKWOStream* stream, bool timestamps,
                                 cIOutputBackEnd** out) = 0;
    virtual bool GetOutputBackEnd(const char* name, cIOutputBackEnd** out) const = 0;
    // With a back-end name: that back end's threshold. With a null one: the service's own
    // thresholds (given to back ends attached later) and those of every attached back end.
    virtual bool SetOutputLevel(const char* backEndName, const char* group, int32 threshold) = 0;
    // The text scales of the command-line switches "filterLevel" and "logLevel".
    virtual int32 FilterLevelFromString(const char* text) const = 0;
    virtual const char* StringFromFilterLevel(int32 threshold) const = 0;
    virtual int32 LogLevelFromString(const char* text) const = 0;
    virtual const char* StringFromLogLevel(int32 threshold) const = 0;
    virtual bool DumpOutputLevels(cIKWOStream& stream) const = 0;
    // Every group ever written to, as written.
    virtual tNameSet GroupList() const = 0;
    // Formats a message for the group at level 0 (Output) or the given level. The format is always
    // the program's own text: outside text goes in as an argument of "%s".
    virtual bool Output(const char* group, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual bool OutputLevel(const char* group, int32 level, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;

protected:
    ~cIService() = default;
};

} // namespace nKWLog
