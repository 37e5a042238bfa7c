// The folders the game reads and writes: its own, the player's and the platform's. Directory paths
// end in '/'.
#pragma once

#include <string>

namespace platform {

// The product's name; the ini file beside the program is this name + ".ini".
const char* ApplicationName();
// The running program's file, from the kernel; empty when it cannot be read.
std::string ExecutablePath();
// The folder that holds the program ("" when unknown, so that paths become relative).
std::string ExecutableDirectory();
// The folder that holds the program followed by the application name: the name other code derives
// the program's own files from.
std::string ApplicationPath();
// The game's data folder "Veldrane 4 Data/" beside the program.
std::string DataDirectory();

// The user's home folder: $HOME when it is an absolute path, else the password database; empty
// when neither says.
std::string HomeDirectory();
// $XDG_DOCUMENTS_DIR when it is an absolute path, else ~/Documents; empty without a home folder.
std::string DocumentsDirectory();
// The documents folder + "Veldrane 4/", or the data directory + "Veldrane 4/" when there is no
// documents folder (no home, or a home that is not there). With `create`, the folder (and missing
// parents) is made when it does not exist; the data directory itself when it cannot be made.
std::string UserDataDirectory(bool create);
// $XDG_DESKTOP_DIR when it is an absolute path, else ~/Desktop, when that folder exists; else the
// data directory.
std::string DesktopDirectory();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config, + "veldrane4/": the platform's
// preference store. Made (private to the user) with `create`; empty when there is no such folder.
std::string PreferencesDirectory(bool create);

// Makes the folder and its missing parents, each synced into the folder that holds it; true when it
// exists as a folder afterwards. False also when a folder made could not be synced (errno tells
// why): every folder of the path is made all the same, and one that exists may be used for now.
bool MakeDirectories(const std::string& path, unsigned mode);

} // namespace platform
