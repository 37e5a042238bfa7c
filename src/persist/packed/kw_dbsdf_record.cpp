#include "persist/packed/kw_dbsdf_record.h"

#include <cerrno>
#include <limits>
#include <new>
#include <string>

#include "os/remove_file.h"
#include "persist/records/segment_lock_hold.h"
#include "util/io/jn_path_utils.h"

cKWDBSDFRecord::cKWDBSDFRecord(cIKWPersistDBSegment* segment)
    : cKWPersistDBSerialRecord(segment, true), mpLockOwner(segment) {
    if (mpLockOwner)
        mpLockOwner->AddRef();
}

cKWDBSDFRecord::~cKWDBSDFRecord() {
    if (mOpen)
        AbortInternal();
    if (mpLockOwner)
        mpLockOwner->Release();
}

bool cKWDBSDFRecord::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistDBSDFRecordIID) {
        *out = static_cast<cIKWPersistDBSDFRecord*>(this);
        AddRef();
        return true;
    }
    return cKWPersistDBSerialRecord::QueryInterface(iid, out);
}

bool cKWDBSDFRecord::Init(const cKWPersistResourceKey& key, const cIKWString& path, dbsdfFlags flags) {
    if (mOpen || flags == kFlagsNone || flags > kFlagsCreate)
        return false;
    mFlags = flags;
    SetAccessFlags(flags == kFlagsRead ? kKWPersistRecordAccessRead : kKWPersistRecordAccessWrite);
    mTargetPath = cJNString(path);
    mTemporaryPath.Resize(0);

    bool opened = false;
    if (flags == kFlagsRead) {
        mFile.SetPath(mTargetPath);
        mFile.SetBuffering(kBufferSize, kBufferSize);
        opened = mFile.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead);
    } else {
        // A rewrite needs the file, a creation needs its absence; either way the content goes to a
        // fresh file beside it until the record is closed.
        const bool exists = cJNFile::FileExists(mTargetPath);
        std::string target;
        if (exists == (flags == kFlagsWrite) && JNPathToSystem(mTargetPath, target) &&
            cJNFile::MakeReplacementFile(mTargetPath, mTemporaryPath)) {
            // Out of memory from here on the new file goes before std::bad_alloc comes out.
            try {
                // A rewrite keeps the group and the permissions the user gave the file.
                if (exists)
                    JNKeepGroupAndPermissions(target, mTemporaryPath.str());
                mFile.SetPath(mTemporaryPath);
                mFile.SetBuffering(kBufferSize, kBufferSize);
                opened =
                    mFile.Open(cIKWFile::kAccessWrite, cIKWFile::kTruncateExisting, cIKWFile::kShareRead);
            } catch (const std::bad_alloc&) {
                DropTemporary();
                mFlags = kFlagsNone;
                SetAccessFlags(0);
                throw;
            }
            if (!opened)
                DropTemporary();
        }
    }
    if (!opened) {
        mFlags = kFlagsNone;
        SetAccessFlags(0);
        return false;
    }
    SetKey(key);
    mOpen = true;
    return true;
}

bool cKWDBSDFRecord::DropTemporary() {
    if (mFile.IsOpen())
        mFile.Close();
    if (mTemporaryPath.empty())
        return true;
    // By the name as it stands: this also serves a record given up for want of memory.
    const bool gone = platform::RemoveFile(mTemporaryPath.ToChar()) || errno == ENOENT;
    mTemporaryPath.Resize(0);
    return gone;
}

bool cKWDBSDFRecord::CloseInternal() {
    if (!mOpen)
        return false;
    mOpen = false;
    bool ok = true;
    if (IsWriter()) {
        // Everything written must reach the temporary file before it replaces the record's file; a
        // file created meanwhile by someone else is not overwritten by a creation.
        ok = mFile.Close();
        // Out of memory for the look at the target the close fails: the new file goes, the
        // record's file is as it was (the commit itself throws nothing).
        try {
            if (ok && mFlags == kFlagsCreate && cJNFile::FileExists(mTargetPath))
                ok = false;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            ok = cJNFile::CommitReplacementFile(mTemporaryPath, mTargetPath);
            mTemporaryPath.Resize(0); // committed, or removed by the failed commit
        } else {
            DropTemporary();
        }
    } else if (mFile.IsOpen()) {
        mFile.Close();
    }
    mFlags = kFlagsNone;
    SetAccessFlags(0);
    ReleaseSegment();
    return ok;
}

bool cKWDBSDFRecord::AbortInternal() {
    if (!mOpen)
        return false;
    mOpen = false;
    const bool ok = DropTemporary();
    mFlags = kFlagsNone;
    SetAccessFlags(0);
    ReleaseSegment();
    return ok;
}

bool cKWDBSDFRecord::GetFieldVoid(void* buffer, uint32 n) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || mFlags != kFlagsRead)
        return false;
    const uint32 position = mFile.Position();
    if (mFile.Read(buffer, n))
        return true;
    mFile.SeekToPosition(position);
    return false;
}

bool cKWDBSDFRecord::SetFieldVoid(const void* buffer, uint32 n) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || !IsWriter())
        return false;
    return mFile.Write(buffer, n);
}

uint32 cKWDBSDFRecord::Read(void* buffer, uint32 n) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || mFlags != kFlagsRead)
        return 0;
    uint32 count = n;
    return mFile.ReadWithCount(buffer, count) ? count : 0;
}

uint32 cKWDBSDFRecord::Write(const void* buffer, uint32 n) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || !IsWriter())
        return 0;
    uint32 count = n;
    mFile.WriteWithCount(buffer, count);
    return count;
}

bool cKWDBSDFRecord::Flush() {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || !IsWriter())
        return false;
    return mFile.Flush();
}

uint32 cKWDBSDFRecord::GetSize() {
    const cKWSegmentLockHold held(mpLockOwner);
    return mOpen ? mFile.Length() : kJNInvalidSize;
}

bool cKWDBSDFRecord::SetSize(uint32) {
    return false;
}

uint32 cKWDBSDFRecord::GetPosition() {
    const cKWSegmentLockHold held(mpLockOwner);
    return mOpen ? mFile.Position() : kJNInvalidSize;
}

bool cKWDBSDFRecord::Tell(uint32& position) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen) {
        position = 0;
        return false;
    }
    position = mFile.Position();
    return true;
}

bool cKWDBSDFRecord::Seek(uint32 offset, eSeekMethod method) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen)
        return false;
    const uint32 length = mFile.Length();
    if (length == kJNInvalidSize || offset > length)
        return false;
    if (method == kSeekBegin)
        return mFile.SeekToPosition(offset) != kJNInvalidSize;
    if (offset > uint32(std::numeric_limits<int32>::max()))
        return false;
    return mFile.Seek(static_cast<int32>(offset), method) != kJNInvalidSize;
}

bool cKWDBSDFRecord::SeekAbsolute(uint32 position) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || mFlags != kFlagsRead)
        return false;
    return mFile.SeekToPosition(position) != kJNInvalidSize;
}

bool cKWDBSDFRecord::SeekRelative(int32 delta) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen || mFlags != kFlagsRead)
        return false;
    return mFile.SeekToRelativePosition(delta) != kJNInvalidSize;
}

namespace {

bool HandOut(const cJNString& text, cIKWString** out) {
    if (!out)
        return false;
    auto* string = new cJNString(text);
    string->AddRef();
    *out = string;
    return true;
}

} // namespace

bool cKWDBSDFRecord::GetPath(cIKWString** out) {
    const cKWSegmentLockHold held(mpLockOwner);
    return mOpen && HandOut(mTargetPath, out);
}

bool cKWDBSDFRecord::GetName(cIKWString** out) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen)
        return false;
    cJNString name;
    cJNFile::GetPathName(mTargetPath, name, true);
    return HandOut(name, out);
}

bool cKWDBSDFRecord::GetExtension(cIKWString** out) {
    const cKWSegmentLockHold held(mpLockOwner);
    if (!mOpen)
        return false;
    cJNString extension;
    cJNFile::GetPathExtension(mTargetPath, extension);
    return HandOut(extension, out);
}
