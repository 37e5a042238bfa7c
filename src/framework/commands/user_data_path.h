// Confines a file path that arrived from outside (a command, a script, a log specification) to the
// user data folder.
#pragma once

class cJNString;

// Turns `path` into the full path of a file inside the user data folder (JNGetUserDataDirectory,
// created when missing). The path is taken relative to that folder; backslashes count as '/'; "."
// components and doubled separators are dropped. Refused (false, `out` untouched): an empty path,
// a path naming a folder (ending in '/' or with no file name), a ".." component, a zero byte, and
// an absolute path unless it already lies inside the user data folder. False as well when there is
// no user data folder.
bool VX9GetUserDataFilePath(const cJNString& path, cJNString& out);
