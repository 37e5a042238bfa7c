// Confines a file path that arrived from outside (a command, a script, a log specification) to the
// user data folder.
#pragma once

#include <cstddef>

class cJNString;

// Turns `path` into the full path of a file inside the user data folder (JNGetUserDataDirectory,
// created when missing). The path is taken relative to that folder; backslashes count as '/'; "."
// components and doubled separators are dropped. Refused (false, `out` untouched): an empty path,
// a path naming a folder (ending in '/' or with no file name), a ".." component, a zero byte, and
// an absolute path unless it already lies inside the user data folder. False as well when there is
// no user data folder.
bool VX9GetUserDataFilePath(const cJNString& path, cJNString& out);

// For a file that a command writes for whoever sent it (a script of a plug-in, the command line):
// the path as VX9GetUserDataFilePath confines it, refused as well when it lies inside the folders
// that hold the player's cities and installed plug-ins ("Regions" and "Plugins" of the user data
// folder, case ignored), or when the file name does not end in one of the `count` extensions (each
// with its dot, case ignored), so that a log or a picture never takes the place of a saved city,
// a plug-in, or the preferences.
bool VX9GetUserOutputFilePath(const cJNString& path, const char* const* extensions, size_t count, cJNString& out);
