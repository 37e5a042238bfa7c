// Whether two names lead to one file or folder. A link, a doubled slash, a relative name or, on a
// file system that ignores case, another spelling each give one object several names; only the
// device and inode the names lead to tell them apart.
#pragma once

// True when both names lead to an existing object and it is the same one (links followed). False
// when either cannot be looked at. `isFolder`, when given, is set to whether that object is a folder.
bool JNSameFile(const char* first, const char* second, bool* isFolder = nullptr);
