// Unique temporary file names, and the sources they draw on: the user data directory (whose
// "temp/" folder holds the temporary files), the clock and the random generator. Each source can be
// replaced, so tests never touch the real home folder and can force name collisions.
#pragma once

#include <string>
#include <string_view>

#include "ground/types.h"

class cIKWString;

// Sets `out` to the user data directory (ending in '/'), creating it when asked; empty when there is
// none.
using JNUserDataDirectorySource = void (*)(cIKWString& out, bool create);
// Seconds since 1970.
using JNTempNameClock = int64 (*)();
// 64 unpredictable bits.
using JNTempNameRandom = uint64 (*)();

// Null restores the default source. The user data directory comes from the platform layer
// (VX9GetUserDataDirectory of util/io/vx9_directories.h) unless replaced.
void JNSetUserDataDirectorySource(JNUserDataDirectorySource source);
void JNSetTempNameClock(JNTempNameClock clock);
void JNSetTempNameRandom(JNTempNameRandom random);

// The user data directory through the current source.
void JNGetUserDataDirectory(cIKWString& out, bool create);

// The longest prefix a temporary name keeps.
inline constexpr uint32 kMaxTempFileNamePrefixLength = 244;

// Creates a new, empty file named directory + prefix + a part made of the time in seconds and ten
// random characters + extension, exclusively and with the permissions 0600, and puts its path into
// `path`. A prefix too long for the name to fit the file system is cut (at a character boundary) and
// ends in '~' and eight hexadecimal digits of a hash of the whole prefix, so that long prefixes that
// begin alike give names apart. A name that is taken is retried with another, up to 10,000 times;
// any other failure ends the attempt. The file stays on disk, which keeps the name reserved.
bool JNCreateUniqueFile(const std::string& directory, const std::string& prefix, const std::string& extension,
                        std::string& path);
// Whether the file name `name` (without a folder) is one JNCreateUniqueFile gives for `prefix` and
// `extension`: the prefix, the seconds, '_', ten lower-case letters or digits, the extension.
bool JNIsUniqueFileName(std::string_view name, std::string_view prefix, std::string_view extension);
// Whether `name` is one JNCreateUniqueFile can give for `prefix` and `extension`, the prefix cut and
// marked as it is when the whole name would be too long for the file system.
bool JNIsUniqueFileNameOf(std::string_view name, std::string_view prefix, std::string_view extension);
