#include "util/io/jn_of_stream.h"

#include <cstring>
#include <fstream>
#include <new>

#include "os/file_status.h"
#include "os/remove_file.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"
#include "util/text/jn_string.h"

cJNString GetTrueName(const cJNString& name) {
    if (std::strchr(name.ToChar(), '/') != nullptr)
        return name;
    cJNString folder;
    JNGetUserDataDirectory(folder, true);
    folder.Append(name);
    return folder;
}

cJNOFStream::cJNOFStream(const cIKWString& path, bool binary, bool byteSwap, bool flushEachString,
                         bool append)
    : mBinary(binary), mFlushEachString(flushEachString) {
    OpenOrUndo(path.ToChar(), byteSwap, append);
}

cJNOFStream::cJNOFStream(const char* path, bool binary, bool byteSwap, bool flushEachString, bool append)
    : mBinary(binary), mFlushEachString(flushEachString) {
    OpenOrUndo(path ? path : "", byteSwap, append);
}

void cJNOFStream::OpenOrUndo(const char* path, bool byteSwap, bool append) {
    // Out of memory part way the stream is not made (its destructor does not run): the file object
    // and the new file beside the target go here.
    try {
        Open(path, byteSwap, append);
    } catch (...) {
        if (!mReplacementPath.empty())
            platform::RemoveFile(mReplacementPath.c_str());
        delete mFile;
        mFile = nullptr;
        throw;
    }
}

void cJNOFStream::Open(const char* path, bool byteSwap, bool append) {
    mPath = GetTrueName(cJNString(path)).ToChar();
    mFile = new std::ofstream;
    std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
    if (mBinary)
        mode |= std::ios::binary;

    const bool replace = !append && !mFlushEachString;
    if (!replace) {
        mFile->open(mPath, mode);
    } else {
        // Fail as opening the target itself would: a target that is not a regular file or that we
        // may not write is not replaced behind its back.
        platform::cFileStatus target;
        const bool exists = platform::StatusOfPath(mPath.c_str(), target);
        cJNString replacement;
        if ((!exists || (target.IsRegular() && platform::MayWriteAtPath(mPath.c_str()))) &&
            cJNFile::MakeReplacementFile(cJNString(mPath.c_str()), replacement)) {
            try {
                mReplacementPath = replacement.ToChar();
            } catch (...) {
                platform::RemoveFile(replacement.ToChar());
                throw;
            }
            // The replaced file keeps its group and permissions.
            if (exists)
                JNKeepGroupAndPermissions(mPath, mReplacementPath);
            mFile->open(mReplacementPath, mode);
            if (!mFile->is_open()) {
                platform::RemoveFile(mReplacementPath.c_str());
                mReplacementPath.clear();
            }
        }
    }
    if (!mFile->is_open())
        mFile->setstate(std::ios::failbit);
    Init(byteSwap);
}

cJNOFStream::~cJNOFStream() {
    Close();
    delete mFile;
}

bool cJNOFStream::Close() {
    if (mClosed)
        return mCloseResult;
    mClosed = true;
    bool ok = mFile->is_open() && mFile->flush().good();
    if (mFile->is_open()) {
        mFile->close();
        ok = ok && !mFile->fail();
    }
    if (!mReplacementPath.empty()) {
        // Out of memory before the rename (nothing is thrown after it) the close fails, the old
        // file stays as it was and the new one goes: this runs from the destructor too.
        if (ok) {
            try {
                ok = cJNFile::CommitReplacementFile(cJNString(mReplacementPath.c_str()),
                                                    cJNString(mPath.c_str()));
            } catch (const std::bad_alloc&) {
                ok = false;
                platform::RemoveFile(mReplacementPath.c_str());
            }
        } else {
            platform::RemoveFile(mReplacementPath.c_str());
        }
        mReplacementPath.clear();
    }
    if (!ok)
        mFile->setstate(std::ios::failbit);
    mCloseResult = ok;
    return ok;
}

bool cJNOFStream::StoreSint8(int8 value) {
    return mBinary ? cJNOStream::StoreSint8(value) : cJNTextOStream::StoreSint8(value);
}

bool cJNOFStream::StoreUint8(uint8 value) {
    return mBinary ? cJNOStream::StoreUint8(value) : cJNTextOStream::StoreUint8(value);
}

bool cJNOFStream::StoreSint16(int16 value) {
    return mBinary ? cJNOStream::StoreSint16(value) : cJNTextOStream::StoreSint16(value);
}

bool cJNOFStream::StoreUint16(uint16 value) {
    return mBinary ? cJNOStream::StoreUint16(value) : cJNTextOStream::StoreUint16(value);
}

bool cJNOFStream::StoreSint32(int32 value) {
    return mBinary ? cJNOStream::StoreSint32(value) : cJNTextOStream::StoreSint32(value);
}

bool cJNOFStream::StoreUint32(uint32 value) {
    return mBinary ? cJNOStream::StoreUint32(value) : cJNTextOStream::StoreUint32(value);
}

bool cJNOFStream::StoreSint64(int64 value) {
    return mBinary ? cJNOStream::StoreSint64(value) : cJNTextOStream::StoreSint64(value);
}

bool cJNOFStream::StoreUint64(uint64 value) {
    return mBinary ? cJNOStream::StoreUint64(value) : cJNTextOStream::StoreUint64(value);
}

bool cJNOFStream::StoreFloat32(float value) {
    return mBinary ? cJNOStream::StoreFloat32(value) : cJNTextOStream::StoreFloat32(value);
}

bool cJNOFStream::StoreFloat64(double value) {
    return mBinary ? cJNOStream::StoreFloat64(value) : cJNTextOStream::StoreFloat64(value);
}

bool cJNOFStream::SetJNCharStr(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    bool ok = false;
    if (mBinary) {
        ok = length <= 0xFFFFFFFFu && SetVoid(text, static_cast<uint32>(length));
    } else {
        if (length > 0 && mFile->good())
            *mFile << text;
        ok = mFile->good();
    }
    // A line that did not reach the file when a flush was asked for is a failed line.
    if (mFlushEachString)
        ok = Flush() && ok;
    return ok;
}

bool cJNOFStream::SetKWStr(const cIKWString& text) {
    return SetJNCharStr(text.ToChar());
}

bool cJNOFStream::SetVoid(const void* data, uint32 count) {
    if (count > 0 && mFile->good())
        mFile->write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
    return mFile->good();
}

bool cJNOFStream::GetError() const {
    return !mFile->good();
}

bool cJNOFStream::Flush() {
    if (mFile->good())
        mFile->flush();
    return mFile->good();
}
