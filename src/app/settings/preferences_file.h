// The preferences file "Veldrane 4.cfg": a packed database file holding one record, a 16-bit
// version word (21, little-endian) followed by the 5,940-byte preferences block.
#pragma once

#include <string>

#include "persist/interfaces/kw_persist_resource_key.h"

class cJNString;
struct VX9Preferences;

inline const cKWPersistResourceKey kVX9PreferencesKey(0xa9dd6e06, 0x49dd6e08, 1);

// Reads the file into `prefs`. Only a whole, current block is taken (bytes after it are ignored): a
// missing or damaged file, a record of another version or one shorter than the block leaves `prefs`
// unchanged and says why in `why`.
// `missing` (when given) tells a missing file from one that is there but could not be read;
// `notOpened` (when given) tells a file that could not even be opened for want of a descriptor or
// memory, of which nothing is known.
bool ReadPreferencesFile(const cJNString& path, VX9Preferences& prefs, std::string& why,
                         bool* missing = nullptr, bool* notOpened = nullptr);

// Writes `prefs` to `path` through a temporary file in the same folder that is renamed over the
// old one only once it is complete, so a failure at any point keeps the previous file. A save that
// succeeds removes the temporary files that saves cut short (the game killed meanwhile) left in the
// folder an hour ago or more. False with errno set to the system's reason (EIO when it gave none).
bool WritePreferencesFile(const cJNString& path, const VX9Preferences& prefs);
