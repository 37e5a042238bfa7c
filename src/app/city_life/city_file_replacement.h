// How a saved city's file is replaced by a newly written one, so that at every moment one complete
// file exists under the city's name or its backup name: the new file is written and flushed under
// a temporary name in the same folder and synced to the disk; the old file takes the backup name (the final name with "_"
// appended); the temporary file takes the final name; the backup is removed. A failure at any step
// puts the old file back under the final name and reports the failure. After a crash between the
// two renames only the backup exists; VX9RecoverCityFile puts it back before the city is loaded.
#pragma once

#include <string>

// The steps of a replacement, for tests that fail one of them or end the process there.
enum class eVX9CityFileStep {
    kRemoveOldBackup, // an earlier backup is removed
    kMakeBackup,      // the old file takes the backup name
    kMoveNewFile,     // the temporary file takes the final name
    kRemoveBackup,    // the backup is removed
};
// Called before each step; false makes that step fail. nullptr removes it.
using VX9CityFileStepHook = bool (*)(eVX9CityFileStep step);
void VX9SetCityFileStepHook(VX9CityFileStepHook hook);

// The backup name of a saved city's file.
std::string VX9CityBackupPath(const std::string& path);

// Moves the complete file at `temporary` to `final`, keeping the old file at `final` as a backup
// until the move is done. When the city was saved under another name before (`previous`, not empty
// and not `final`), that file is removed once the new one is in place. False, with `final` holding
// the old file (or no file when there was none) and `temporary` removed, when a step fails; each
// rename counts as done only once its folder is synced (a new file whose rename the disk did not
// confirm stays under `final` when there was no old file to put back). Only a
// file is replaced or put aside: when something else (a folder) has the final name nothing is
// renamed and the result is false; one under the backup name is left alone, and the new file then
// replaces the old one in a single rename.
// On false, errno holds the system's reason for the step that failed, 0 when the failure was no
// system call's (a step a test failed, a name in use, something other than a file under the name).
//
// With `taken`, `final` is a name the save chose as free: it replaces no file. When a file has
// taken the name meanwhile (another copy of the game saved a city under it), that file is left as
// it is, *taken is set, the result is false and `temporary` stays for a save under another name.
bool VX9ReplaceCityFile(const std::string& temporary, const std::string& final, const std::string& previous,
                        bool* taken = nullptr);

// Before a load: when the city's file is missing and its backup file exists (a replacement was cut
// off between its renames), the backup takes the final name again. True when a file is at `path`
// afterwards.
bool VX9RecoverCityFile(const std::string& path);
