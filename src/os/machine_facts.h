// Facts about the machine and the program's own folder, each found once.
#pragma once

#include <string>

#include "ground/types.h"

namespace MacFeatures {

// The kernel's release as one decimal digit per four bits: major (two digits), minor and patch (one
// each, 9 at most); 6.1.55 gives 0x0619. 0 when it cannot be read.
int16 GetSystemVersion();
// The PowerPC vector unit the program's vector paths were written for: never present here.
bool IsAltiVecAvailable();

} // namespace MacFeatures

namespace MacFolders {

// The folder that holds the program (ending in '/'); found again on the next call while unknown.
std::string GetApplicationDirectory();

} // namespace MacFolders

namespace MacLogFile {

// Writes the text (no line end added) to standard error and the console log file, its control bytes
// spelled out as platform::ConsoleSafeText writes them. Any thread.
void WriteMessage(const char* text);

} // namespace MacLogFile
