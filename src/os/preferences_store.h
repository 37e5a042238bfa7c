// The platform preference store: the few settings the program needs before its own preferences
// file can be read (first run, window or full screen, custom resolution, music player and display
// choices), kept as a key=value text file in the user's configuration folder.
//
// Every value is a text: strings as they are, integers as decimal text, floats as "%f" text (six
// decimals), booleans as the integer 0 or 1. A missing key, or a stored value that does not fit the
// caller's buffer, gives the caller's default. A stored value that does not fit, or a number that is
// no number, is named on the console once for each key. Changes are seen by readers at once and
// reach the disk on Synchronize, which writes a new file beside the old one and renames it over it,
// so a crash or a full disk leaves the previous file whole.
//
// File format: one "key=value" per line in key order; a backslash escapes a backslash, a line end
// ("\n", "\r") and, in keys, '=' and a leading '#' (a line starting with '#' is a comment). Lines
// that do not parse are skipped; a file above 1 MiB (or one that cannot be opened or read) is not
// read, so a value that would make the file larger is not kept (the console says so). A file that
// was not read, or not read whole, is set aside for the player by the first write
// ("platform.conf.unreadable", os/file_set_aside.h) instead of being replaced.
// Main thread (guarded by a lock all the same).
#pragma once

#include <string>

#include "ground/types.h"

namespace platform {

// The store's file: PreferencesDirectory() + "platform.conf"; empty without a configuration folder.
std::string PreferencesFilePath();
// Uses another file (tests, or a switch); the store is read again from it on next use. An empty path
// goes back to the default.
void SetPreferencesFilePath(const std::string& path);
// Forgets every value in memory, so the next use reads the file again (tests).
void ResetPreferencesStore();

// Observes the steps of Synchronize: 1 half of the new file written, 2 all written, 3 flushed to the
// disk, just before the rename, 4 renamed, just before its folder is synced (tests that end the
// process there). nullptr removes it.
using PreferencesWriteObserver = void (*)(int step);
void SetPreferencesWriteObserver(PreferencesWriteObserver observer);

// How a write of the pending changes ended: in place and confirmed by the disk; in place but the
// disk did not confirm the rename (a power loss could take it back, so the changes stay pending
// and the next write goes again); or not written at all (the old file untouched, the changes
// pending). Each failure has been named on the console.
enum class PreferencesSave { kSaved, kUnconfirmed, kNotSaved };
PreferencesSave SynchronizePreferences();

} // namespace platform

namespace MacPreferences {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Copies the stored text and its terminator into buffer (size bytes); else the default (an empty
// text when it is null or does not fit either).
void GetString(const char* key, char* buffer, uint32 size, const char* defaultValue);
void PutString(const char* key, const char* value);
// The stored text, or the default (empty when null).
std::string GetText(const char* key, const char* defaultValue);
// A missing or empty value gives the default; otherwise the leading decimal number of the text (0
// when there is none, clamped to 32 bits).
int32 GetInteger(const char* key, int32 defaultValue);
void PutInteger(const char* key, int32 value);
float GetFloat(const char* key, float defaultValue);
void PutFloat(const char* key, float value);
bool GetBoolean(const char* key, bool defaultValue);
void PutBoolean(const char* key, bool value);
// Four floats under key + ".origin.x", ".origin.y", ".size.width", ".size.height"; 0 when missing.
void GetRect(const char* key, Rect& rect);
void PutRect(const char* key, const Rect& rect);
// Removes the key (no effect when missing).
void Remove(const char* key);
// Writes pending changes to the disk. True when nothing was pending or the new file is in place and
// confirmed; false (the changes still pending) otherwise (platform::SynchronizePreferences tells
// the two failures apart).
bool Synchronize();

} // namespace MacPreferences
