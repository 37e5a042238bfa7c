// A path object: one path, resolved against the game's data directory, kept in its parts (drive,
// directory, file name, extension) from which texts are composed.
//
// The data directory belongs to the application framework, which installs a resolver for it when
// the application starts (JNSetDataDirectoryResolver). Without one, or while it has no answer,
// relative paths are resolved against the current working directory.
#pragma once

#include "util/text/jn_string.h"

// Puts the data directory (ending in '/') into `out`; false when there is none.
using tJNDataDirectoryResolver = bool (*)(cJNString& out);
void JNSetDataDirectoryResolver(tJNDataDirectoryResolver resolver);
tJNDataDirectoryResolver JNGetDataDirectoryResolver();

class cJNPath {
public:
    cJNPath() = default;
    explicit cJNPath(const cJNString& path) { SetPath(path); }

    // Resolves the path against the data directory (a full path stays as it is; backslashes become
    // '/') and splits it into its parts. False, with every part empty, when the path cannot be
    // resolved (a ".." above the start of a relative result).
    bool SetPath(const cJNString& path);

    // The drive: always empty on this platform.
    const cJNString& GetDrive() { return FixDriveString(); }
    // The directory with a '/' in front and at the end (when not empty).
    const cJNString& GetDirectory() { return FixDirectoryString(); }
    const cJNString& GetFileName() const { return mName; }
    // The extension with its leading '.' (when not empty).
    const cJNString& GetExtension() { return FixExtensionString(); }

    cJNString GetPath() { return SetBuffer(15); }
    cJNString GetDriveAndDirectory() { return SetBuffer(3); }
    cJNString GetFileNameAndExtension() { return SetBuffer(12); }

    // With `parse`, the name (or extension) part of the text is taken; otherwise the text itself
    // (an extension gets its leading '.'). Always true.
    bool SetFileName(const cJNString& name, bool parse);
    bool SetExtension(const cJNString& extension, bool parse);

    // The name; when it is empty, it is taken from the last composed text first.
    const cJNString& FileName();

private:
    const cJNString& FixDriveString();
    const cJNString& FixDirectoryString();
    const cJNString& FixExtensionString();
    // Composes drive (bit 1), directory (bit 2), name (bit 4) and extension (bit 8) into the work
    // buffer and returns a copy of it.
    cJNString SetBuffer(unsigned char mask);

    cJNString mDrive;
    cJNString mDirectory;
    cJNString mName;
    cJNString mExtension;
    cJNString mBuffer;
};
