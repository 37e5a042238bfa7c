#include "util/io/jn_path.h"

#include <atomic>

#include "util/io/jn_path_utils.h"

namespace {

std::atomic<tJNDataDirectoryResolver> gResolver{nullptr};

} // namespace

void JNSetDataDirectoryResolver(tJNDataDirectoryResolver resolver) {
    gResolver.store(resolver);
}

tJNDataDirectoryResolver JNGetDataDirectoryResolver() {
    return gResolver.load();
}

bool cJNPath::SetPath(const cJNString& path) {
    cJNString text(path);
    JNAdjustPathSeparators(text);
    cJNString base;
    const tJNDataDirectoryResolver resolver = gResolver.load();
    const bool haveBase = resolver && resolver(base) && !base.empty();
    mDrive.FromChar("");
    mDirectory.FromChar("");
    mName.FromChar("");
    mExtension.FromChar("");
    if (!ResolvePath(mBuffer, text, haveBase ? &base : nullptr)) {
        mBuffer.FromChar("");
        return false;
    }
    Splitpath(mBuffer, &mDrive, &mDirectory, &mName, &mExtension);
    return true;
}

const cJNString& cJNPath::FixDriveString() {
    mDrive.FromChar("");
    return mDrive;
}

const cJNString& cJNPath::FixDirectoryString() {
    if (!mDirectory.empty()) {
        if (mDirectory[0] != '/')
            mDirectory.Insert(0, "/", 1);
        if (mDirectory[mDirectory.Strlen() - 1] != '/')
            mDirectory += "/";
    }
    return mDirectory;
}

const cJNString& cJNPath::FixExtensionString() {
    if (!mExtension.empty() && mExtension[0] != '.')
        mExtension.Insert(0, ".", 1);
    return mExtension;
}

cJNString cJNPath::SetBuffer(unsigned char mask) {
    mBuffer.FromChar("");
    if (mask & 1)
        mBuffer += GetDrive();
    if (mask & 2)
        mBuffer += GetDirectory();
    if (mask & 4)
        mBuffer += GetFileName();
    if (mask & 8)
        mBuffer += GetExtension();
    return mBuffer;
}

bool cJNPath::SetFileName(const cJNString& name, bool parse) {
    if (name == mName)
        return true;
    if (parse)
        Splitpath(name, nullptr, nullptr, &mName, nullptr);
    else
        mName = name;
    return true;
}

bool cJNPath::SetExtension(const cJNString& extension, bool parse) {
    if (extension == GetExtension())
        return true;
    if (parse) {
        Splitpath(extension, nullptr, nullptr, nullptr, &mExtension);
    } else {
        mExtension = extension;
        FixExtensionString();
    }
    return true;
}

const cJNString& cJNPath::FileName() {
    if (mName.empty() && !mBuffer.empty())
        Splitpath(mBuffer, nullptr, nullptr, &mName, nullptr);
    return mName;
}
