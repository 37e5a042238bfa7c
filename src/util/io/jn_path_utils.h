// Text operations on paths and file names: splitting, joining against a base, normalising, name
// validity and wildcard matching.
//
// The separator is '/'. There are no drive letters: every drive part is empty. Text is UTF-8 and
// lengths are byte counts.
#pragma once

#include <string>

#include "ground/types.h"

class cIKWString;
class cJNString;

// Size of the caller buffers of the char forms of Splitpath and SplitDirectory: 255 bytes of text
// and the terminating zero.
inline constexpr uint32 kJNPathPartBufferSize = 256;
// Longest text the Fullpath work area holds.
inline constexpr uint32 kJNFullpathMaxLength = 512;
// Longest file name (one path component) the file system accepts.
inline constexpr uint32 kJNMaxFileNameLength = 255;

// Splits a path into drive (always empty), directory (up to and including the last '/'), name and
// extension (from the last '.' of the name, included). The char form writes into 256-byte buffers;
// the drive buffer must be valid, the others may be null. A part that does not fit its buffer is
// never cut: every given buffer is emptied and the result is false.
bool Splitpath(const char* path, char* drive, char* directory, char* name, char* extension);
// The same into strings, without any length limit. Every output may be null.
bool Splitpath(const cJNString& path, cJNString* drive, cJNString* directory, cJNString* name,
               cJNString* extension);

// Splits a directory path into its components, last first, each ending in '/'. `count` gives the
// number of slots and receives the number filled; when the path has more components than slots, the
// last slot receives the whole remaining front part of the path. The char form fails for a
// component that does not fit its 256-byte slot; the string form has no length limit.
bool SplitDirectory(const char* path, char (*components)[kJNPathPartBufferSize], int& count);
bool SplitDirectory(const cJNString& path, cJNString* components, int& count);

// Makes `relative` absolute against `base` (or the current working directory) and normalises it:
// "." components disappear and ".." removes the component before it. A ".." above the root stays at
// the root; one that climbs above the start of a relative result makes the call fail. A relative
// path that is itself absolute ignores the base. An empty result (a relative "a/.." or "." with an
// empty base) becomes "/". The result keeps a trailing '/' when the combined text had one. Texts of
// 513 bytes or more fail.
// With a null `out` the char forms return a buffer the caller frees with `free`; otherwise they
// return `out`, or null when the result needs more than `size` bytes with its terminating zero.
char* Fullpath(char* out, const char* relative, uint32 size);
char* Fullpath(char* out, const char* relative, uint32 size, const char* base);
bool Fullpath(cJNString& out, const cJNString& relative);
bool Fullpath(cJNString& out, const cJNString& relative, const cJNString* base);

// True when the path starts with '/'. Hidden files and folders ("/home/u/.local") are ordinary.
bool IsFullPath(const char* path);
bool IsFullPath(const cJNString& path);

// A full path is copied unchanged; any other goes through Fullpath against the base, or against the
// current working directory when the base pointer is null.
bool ResolvePath(cJNString& out, const cJNString& path, const cJNString* base);

// False for the characters that never belong in a file name: '"', '*', '/', '?', '|', the
// backslash (which the system reads as a separator) and the zero byte. The file-system name is not
// consulted.
bool IsValidFileNameChar(char c, const cJNString* fileSystem);
// A name is valid when it has 1 to 255 bytes, every character passes IsValidFileNameChar, it is not
// made only of '.' and ' ', and, for the file systems "FAT", "HPFS" and "NTFS", its lower-cased
// part before the first '.' is not a reserved device name.
bool IsFileNameValid(const cJNString& name, const cJNString* fileSystem);
// Drops the characters that are not valid, cuts the name to 255 bytes without splitting a UTF-8
// sequence, and turns a name made only of dots and spaces (or an empty one) into underscores.
// Always true.
bool MakeFileNameValid(const cJNString& name, cJNString& out, const cJNString* fileSystem);

// Wildcard match of a whole text: '*' matches any run of bytes, '?' any one byte, every other byte
// itself. No escapes, no classes. Once the text is used up, the pattern must be used up as well or
// be a single '*' ("a" matches "a*" but not "a**"). Linear in the pattern times the text, whatever
// the number of stars.
bool MatchPattern(const char* text, const char* pattern);
// MatchPattern on the two texts, both lower-cased first (ASCII) unless case-sensitive.
bool WildcardMatch(const cJNString& text, const cJNString& pattern, bool caseSensitive);

// Turns every '\\' into '/' in place. Names in data written for the original program use
// backslashes.
void JNAdjustPathSeparators(cJNString& path);
// The same from `in` into `out`, the form the shell's callers use; in and out may be one string.
void VX9AdjustPathSeparatorsForPlatform(const cJNString& in, cJNString& out);

// The bytes of a system-encoded path as they go to the operating system. Text is UTF-8 on this
// platform and goes to the file system unchanged. False (errno EINVAL) for a text that holds a zero
// byte, which the system would silently cut at.
bool JNPathToSystem(const cIKWString& path, std::string& out);
