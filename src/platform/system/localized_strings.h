// The program's own localised texts, which it needs before (and without) its game data: start-up
// failure messages and the language name. They come from a small built-in English table, overridden
// per language by the file "<strings folder>/<language code>.strings" (UTF-8 lines "key = value";
// a line whose first character other than a blank is '#' is a comment, while a '#' later in a line
// belongs to the text), where the strings folder is "Localized/" of the data folder and the language
// code is the player's (from LC_ALL, LC_MESSAGES or LANG: "de_DE.UTF-8" gives "de"; "en" otherwise).
// At most 256 KiB of a file is read; the line that limit cuts through and everything after it are
// ignored.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "ground/types.h"

namespace platform {

// The folder holding the per-language files (ends in '/'); the data folder's "Localized/" by default.
void SetLocalizedStringsDirectory(const std::string& folder);
// The player's language code ("en", "de", "fr" ...): two lower-case letters, "en" when unknown.
std::string PlayerLanguageCode();
// Overrides the language code (tests); empty goes back to the environment's.
void SetPlayerLanguageCode(const std::string& code);
// The localised text for the key: the language's file, else the English file, else the built-in
// table, else the key itself.
std::string LocalizedString(const std::string& key);

// Adds the "key = value" lines of a strings file's text to `table` (blanks around key and value
// trimmed; blank lines, '#' comments, lines without '=' or with an empty key skipped; the first line
// of a key wins).
void ParseLocalizedStrings(std::string_view text, std::map<std::string, std::string>& table);

} // namespace platform

namespace MacTools {

// Copies the localised text for the key into `text`, a buffer of 256 bytes. False, with an empty
// text, when it does not fit with its terminator.
bool GetStringResource(const char* key, char* text);
// Shows an alert with the localised text for the key: a stop alert when `stop`, else a note.
void MessageBoxFromKey(const char* key, bool stop);
// Writes the text (UTF-8) as a console line, then shows it in an alert: on the main thread only, and
// only on a display that can show one; the system is locked while it is up.
void MessageBoxA(const char* text, bool stop);

} // namespace MacTools
