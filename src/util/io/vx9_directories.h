// The player's folders of os/folders.h as the utility library's strings, for the callers that keep
// paths in cIKWString.
#pragma once

class cIKWString;

// The user data folder (made when `create` and missing), as platform::UserDataDirectory gives it.
void VX9GetUserDataDirectory(cIKWString& out, bool create);
// The desktop folder, as platform::DesktopDirectory gives it.
void VX9GetDesktopDirectory(cIKWString& out);
