#include "util/io/jn_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "os/descriptor_calls.h"
#include "os/file_status.h"
#include "os/folder_sync.h"
#include "os/leftover_files.h"
#include "os/open_file.h"
#include "os/remove_file.h"
#include "os/rename_no_replace.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_regular_file.h"
#include "util/io/jn_temp_name.h"
#include "util/system/threads/jn_background_jobs.h"

namespace {

// 0xFFFFFFFF is the failure value of the 32-bit interface, so it is never a position.
constexpr int64 kMaxPosition = 0xFFFFFFFE;

cJNString Adjusted(const cIKWString& path) {
    cJNString result(path);
    JNAdjustPathSeparators(result);
    return result;
}

uint32 NormaliseBufferSize(uint32 size) {
    if (size == 0xFFFFFFFFu)
        return cJNFile::kDefaultBufferSize;
    size &= ~1u;
    if (size == 2)
        size = 4;
    return std::min(size, cJNFile::kMaxBufferSize);
}

int64 ReadSome(int fd, void* buffer, size_t n) {
    return platform::ReadOnce(fd, buffer, n);
}

// Reads at a position without moving the descriptor: one system call where a seek and a read would
// take two.
int64 ReadSomeAt(int fd, void* buffer, size_t n, int64 position) {
    return platform::ReadOnceAt(fd, buffer, n, position);
}

// The folder part of a system path, with its '/' ("" for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh, empty file beside `target` whose name does not match the target's extension.
bool CreateSibling(const std::string& target, std::string& temporary) {
    std::string prefix(1, '.');
    prefix.append(NameOf(target));
    prefix.push_back('.');
    return JNCreateUniqueFile(FolderOf(target), prefix, ".tmp", temporary);
}

// Removes the temporary files that writes of `target` cut short left beside it, under the names
// CreateSibling gives for it, an hour old or more. A file that is written again at every start
// (the configuration log) would otherwise gather them run after run.
void RemoveLeftoverSiblings(const std::string& target) {
    const std::string prefix = "." + NameOf(target) + ".";
    platform::RemoveLeftoverFiles(
        FolderOf(target),
        [](const char* name, const void* context) {
            return JNIsUniqueFileNameOf(name, *static_cast<const std::string*>(context), ".tmp");
        },
        &prefix);
}

std::atomic<JNReplacementStepHook> gReplacementStepHook{nullptr};

// Whether the step may go ahead; a step a test fails gives EIO.
bool StepAllowed(eJNReplacementStep step, const std::string& path) {
    const JNReplacementStepHook hook = gReplacementStepHook.load();
    if (hook == nullptr || hook(step, path))
        return true;
    errno = EIO;
    return false;
}

} // namespace

void JNSetReplacementStepHook(JNReplacementStepHook hook) {
    gReplacementStepHook.store(hook);
}

bool JNSyncFolderOf(const std::string& path) {
    // Called between the renames of a replacement, whose callers put the old file back when a step
    // fails: a folder name that cannot be made for want of memory is such a failure, not a throw.
    try {
        std::string folder = FolderOf(path);
        if (folder.empty())
            folder = ".";
        return StepAllowed(eJNReplacementStep::kSyncFolder, folder) && platform::SyncFolder(folder);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}

sJNKeptAccess JNKeepGroupAndPermissions(const std::string& kept, const std::string& made) {
    sJNKeptAccess result;
    platform::cFileStatus status;
    if (!platform::StatusOfPath(kept.c_str(), status) || !status.IsRegular())
        return result;
    result.found = true;
    platform::cFileStatus current;
    const bool madeFound = platform::StatusOfPath(made.c_str(), current);
    result.group = madeFound && (current.group == status.group || platform::ChangeFileGroup(made.c_str(), status.group));
    // A set-id bit runs a program as the file's owner or group: on a file of another owner, or of
    // the writer's group where the old one's could not be given, it would name someone else.
    uint32 mode = status.mode & platform::kModeAllBits;
    if (!madeFound || current.owner != status.owner)
        mode &= ~platform::kModeSetUserId;
    if (!result.group)
        mode &= ~platform::kModeSetGroupId;
    result.permissions = platform::ChangeFileMode(made.c_str(), mode);
    return result;
}

cJNFile::cJNFile() = default;

cJNFile::cJNFile(const cIKWString& path) : mPath(Adjusted(path)) {}

cJNFile::cJNFile(const char* path) {
    if (path) {
        mPath = path;
        JNAdjustPathSeparators(mPath);
    }
}

cJNFile::~cJNFile() {
    if (IsOpen())
        Close();
}

bool cJNFile::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWFileIID)
        *out = static_cast<cIKWFile*>(this);
    else if (iid == kIKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cJNFile::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNFile::Open(int32 access, int32 creation, int32 share) {
    ClearLastError();
    if (IsOpen())
        return true;
    uint32 flags = 0;
    if (access == kAccessWrite)
        flags |= platform::kOpenWrite;
    else if (access == kAccessReadWrite)
        flags |= platform::kOpenReadWrite;
    else
        flags |= platform::kOpenRead;
    switch (creation) {
    case kCreateNew:
        flags |= platform::kOpenCreate | platform::kOpenExclusive;
        break;
    case kCreateAlways:
        flags |= platform::kOpenCreate | platform::kOpenTruncate;
        break;
    case kOpenAlways:
        flags |= platform::kOpenCreate;
        break;
    case kTruncateExisting:
        flags |= platform::kOpenTruncate;
        break;
    default:
        break;
    }

    std::string path;
    if (!JNPathToSystem(mPath, path)) {
        RecordError(EINVAL);
        return false;
    }
    bool regular = false;
    int fd = JNOpenWithoutWaiting(path.c_str(), flags, 0600, &regular);
    int error = errno;
    if (fd < 0 && error == ENOENT && creation == kOpenExisting) {
        cJNString found;
        if (JNFindPathIgnoringCase(mPath, found)) {
            fd = JNOpenWithoutWaiting(found.ToChar(), flags, 0600, &regular);
            if (fd >= 0)
                mPath = found;
        }
    }
    if (fd < 0) {
        if (error == EEXIST)
            mLastError = kErrorFileExists;
        else if (error == EACCES || error == EPERM)
            mLastError = kErrorAccessDenied;
        else
            RecordError(error);
        return false;
    }
    mFd = fd;
    mRegular = regular;
    mAccess = access;
    mCreation = creation;
    mShare = share;
    mPosition = 0;
    mSystemPosition = 0;
    mRead.count = 0;
    mRead.offset = 0;
    mWrite.count = 0;
    mWrite.offset = 0;
    return true;
}

bool cJNFile::Close() {
    ClearLastError();
    if (!IsOpen())
        return false;
    bool ok = WritePending();
    mRead.count = 0;
    mWrite.count = 0;
    if (!platform::CloseDescriptor(mFd)) {
        RecordError(errno);
        ok = false;
    }
    mFd = -1;
    mAccess = mCreation = mShare = 0;
    mPosition = 0;
    mSystemPosition = 0;
    mBehindFrom = mBehindTo = 0;
    return ok;
}

uint32 cJNFile::Report(int64 position) const {
    return position >= 0 && position <= kMaxPosition ? static_cast<uint32>(position) : kJNInvalidSize;
}

uint32 cJNFile::Position() const {
    return IsOpen() ? Report(mPosition) : kJNInvalidSize;
}

uint32 cJNFile::Length() {
    ClearLastError();
    if (!IsOpen())
        return kJNInvalidSize;
    platform::cFileStatus status;
    if (!platform::StatusOfDescriptor(mFd, status)) {
        RecordError(errno);
        return kJNInvalidSize;
    }
    int64 length = int64(status.size);
    if (mWrite.count > 0)
        length = std::max<int64>(length, mWrite.offset + mWrite.count);
    if (length > kMaxPosition) {
        RecordError(EOVERFLOW);
        return kJNInvalidSize;
    }
    return static_cast<uint32>(length);
}

void cJNFile::ResyncSystemPosition() {
    const int64 position = platform::DescriptorPosition(mFd);
    if (position >= 0)
        mSystemPosition = position;
}

bool cJNFile::MoveDescriptor(int64 position) {
    if (mSystemPosition == position)
        return true;
    if (platform::SeekDescriptor(mFd, position) < 0) {
        RecordError(errno);
        ResyncSystemPosition();
        return false;
    }
    mSystemPosition = position;
    return true;
}

bool cJNFile::EnsureStorage(Buffer& buffer) {
    if (buffer.storage && buffer.capacity >= buffer.size)
        return true;
    std::unique_ptr<uint8[]> storage(new uint8[buffer.size]);
    if (buffer.storage && buffer.count > 0)
        std::memcpy(storage.get(), buffer.storage.get(), buffer.count);
    buffer.storage = std::move(storage);
    buffer.capacity = buffer.size;
    return true;
}

bool cJNFile::WritePending() {
    if (mWrite.count == 0)
        return true;
    if (!MoveDescriptor(mWrite.offset))
        return false;
    size_t written = 0;
    const bool ok = platform::WriteAll(mFd, mWrite.storage.get(), mWrite.count, &written);
    if (!ok)
        RecordError(errno);
    NoteWritten(mWrite.offset, written);
    mSystemPosition += static_cast<int64>(written);
    mWrite.offset += static_cast<int64>(written);
    mWrite.count -= static_cast<uint32>(written);
    // Bytes the system did not take stay pending; nothing is dropped.
    if (mWrite.count > 0)
        std::memmove(mWrite.storage.get(), mWrite.storage.get() + written, mWrite.count);
    return ok;
}

uint32 cJNFile::SeekTo(int64 position) {
    if (position < 0 || position > kMaxPosition) {
        RecordError(position < 0 ? EINVAL : EOVERFLOW);
        return kJNInvalidSize;
    }
    if (mRegular) {
        // Every position of a regular file can be reached, and reads and writes name their place
        // themselves (the descriptor is moved before a write): a seek asks nothing of the system,
        // so that readers that step back and forth over a line pay no system call for it.
        mPosition = position;
        return static_cast<uint32>(position);
    }
    if (platform::SeekDescriptor(mFd, position) < 0) {
        RecordError(errno);
        ResyncSystemPosition();
        mPosition = mSystemPosition;
        return kJNInvalidSize;
    }
    mPosition = mSystemPosition = position;
    return static_cast<uint32>(position);
}

uint32 cJNFile::Seek(int32 offset, int32 origin) {
    ClearLastError();
    if (!IsOpen())
        return kJNInvalidSize;
    if (origin < 0 || origin > 2)
        return Position();
    if (!WritePending())
        return kJNInvalidSize;
    int64 base = 0;
    if (origin == 1) {
        base = mPosition;
    } else if (origin == 2) {
        platform::cFileStatus status;
        if (!platform::StatusOfDescriptor(mFd, status)) {
            RecordError(errno);
            return kJNInvalidSize;
        }
        base = int64(status.size);
    }
    return SeekTo(base + offset);
}

uint32 cJNFile::SeekToPosition(uint32 position) {
    ClearLastError();
    if (!IsOpen() || !WritePending())
        return kJNInvalidSize;
    return SeekTo(static_cast<int64>(position));
}

bool cJNFile::SetLength(uint32 length) {
    ClearLastError();
    if (!IsOpen())
        return false;
    mRead.count = 0;
    if (!WritePending())
        return false;
    if (static_cast<int64>(length) > kMaxPosition) {
        RecordError(EOVERFLOW);
        return false;
    }
    if (!platform::TruncateDescriptor(mFd, static_cast<int64>(length))) {
        // The caller's position stays where it was.
        RecordError(errno);
        ResyncSystemPosition();
        return false;
    }
    return SeekTo(static_cast<int64>(length)) != kJNInvalidSize;
}

bool cJNFile::Read(void* buffer, uint32 count) {
    uint32 got = count;
    return ReadWithCount(buffer, got) && got == count;
}

bool cJNFile::ReadWithCount(void* buffer, uint32& count) {
    ClearLastError();
    if (!IsOpen())
        return false;
    const uint32 wanted = count;
    if (wanted == 0)
        return true;
    count = 0;
    if (!WritePending())
        return false;
    // Never read past the last position the interface can express.
    uint32 allowed = wanted;
    if (mPosition + static_cast<int64>(wanted) > kMaxPosition)
        allowed = static_cast<uint32>(kMaxPosition - mPosition);
    auto* out = static_cast<uint8*>(buffer);
    uint32 got = 0;
    bool ok = true;

    if (mRead.size == 0) {
        // The system may give fewer bytes than asked before the end of the file: read on until
        // the count or the end.
        while (got < allowed) {
            const int64 r = ReadSomeAt(mFd, out + got, allowed - got, mPosition);
            if (r < 0) {
                RecordError(errno);
                ok = false;
                break;
            }
            if (r == 0)
                break; // end of file
            mPosition += r;
            got += static_cast<uint32>(r);
        }
    } else {
        EnsureStorage(mRead);
        while (got < allowed) {
            if (mRead.count > 0 && mPosition >= mRead.offset && mPosition < mRead.offset + mRead.count) {
                const uint32 inBuffer = static_cast<uint32>(mRead.offset + mRead.count - mPosition);
                const uint32 n = std::min(inBuffer, allowed - got);
                std::memcpy(out + got, mRead.storage.get() + (mPosition - mRead.offset), n);
                got += n;
                mPosition += n;
                continue;
            }
            mRead.count = 0;
            const int64 r = ReadSomeAt(mFd, mRead.storage.get(), mRead.size, mPosition);
            if (r < 0) {
                RecordError(errno);
                ok = false;
                break;
            }
            mRead.offset = mPosition;
            mRead.count = static_cast<uint32>(r);
            if (r == 0)
                break; // end of file
        }
    }
    count = got;
    if (ok && allowed < wanted && got == allowed) {
        RecordError(EOVERFLOW);
        return false;
    }
    return ok;
}

bool cJNFile::Write(const void* data, uint32 count) {
    uint32 taken = count;
    return WriteWithCount(data, taken) && taken == count;
}

bool cJNFile::WriteWithCount(const void* data, uint32& count) {
    ClearLastError();
    if (!IsOpen())
        return false;
    const uint32 wanted = count;
    count = 0;
    if (wanted == 0)
        return true;
    if (mAccess != kAccessWrite && mAccess != kAccessReadWrite) {
        // Refused now rather than when the buffer is written out, when the caller has moved on.
        RecordError(EBADF);
        return false;
    }
    if (mPosition + static_cast<int64>(wanted) > kMaxPosition) {
        RecordError(EOVERFLOW);
        return false;
    }
    mRead.count = 0;
    const auto* in = static_cast<const uint8*>(data);

    if (mWrite.size == 0) {
        if (!WritePending() || !MoveDescriptor(mPosition))
            return false;
        size_t written = 0;
        const bool ok = platform::WriteAll(mFd, in, wanted, &written);
        if (!ok)
            RecordError(errno);
        NoteWritten(mSystemPosition, written);
        mSystemPosition += static_cast<int64>(written);
        mPosition = mSystemPosition;
        count = static_cast<uint32>(written);
        return ok;
    }

    // Pending bytes always end at the logical position; anything else is written out first.
    if (mWrite.count > 0 && mWrite.offset + mWrite.count != mPosition && !WritePending())
        return false;
    EnsureStorage(mWrite);
    if (mWrite.count == 0)
        mWrite.offset = mPosition;
    uint32 taken = 0;
    bool ok = true;
    while (taken < wanted) {
        if (mWrite.count >= mWrite.size && !WritePending()) {
            ok = false;
            break;
        }
        const uint32 n = std::min(mWrite.size - mWrite.count, wanted - taken);
        std::memcpy(mWrite.storage.get() + mWrite.count, in + taken, n);
        mWrite.count += n;
        taken += n;
        mPosition += n;
    }
    count = taken;
    return ok;
}

bool cJNFile::Flush() {
    ClearLastError();
    return IsOpen() && WritePending();
}

void cJNFile::SetWriteBehind(bool on) {
    mWriteBehind = on;
    mBehindFrom = mBehindTo = 0;
}

void cJNFile::NoteWritten(int64 offset, size_t count) {
    if (!mWriteBehind || count == 0)
        return;
    // Bytes written elsewhere start a new run; a short run left behind is left to Sync (one
    // request per MiB written at most).
    if (offset != mBehindTo)
        mBehindFrom = offset;
    mBehindTo = offset + static_cast<int64>(count);
    if (mBehindTo - mBehindFrom >= kWriteBehindSize) {
        // Only a request to start: Sync still waits for the bytes and reports what failed.
        platform::StartWritingRange(mFd, mBehindFrom, mBehindTo - mBehindFrom);
        mBehindFrom = mBehindTo;
    }
}

bool cJNFile::Sync() {
    ClearLastError();
    if (!Flush())
        return false;
    if (!platform::SyncDescriptor(mFd)) {
        RecordError(errno);
        return false;
    }
    return true;
}

bool cJNFile::GetIdentity(uint64& device, uint64& inode) {
    ClearLastError();
    platform::cFileStatus status;
    if (!IsOpen())
        return false;
    if (!platform::StatusOfDescriptor(mFd, status)) {
        RecordError(errno);
        return false;
    }
    device = status.device;
    inode = status.inode;
    return true;
}

bool cJNFile::GetBuffering(uint32& readSize, uint32& writeSize) const {
    readSize = mRead.size;
    writeSize = mWrite.size;
    return true;
}

bool cJNFile::SetBuffering(uint32 readSize, uint32 writeSize) {
    ClearLastError();
    const uint32 newRead = NormaliseBufferSize(readSize);
    const uint32 newWrite = NormaliseBufferSize(writeSize);
    if (newWrite < mWrite.size && IsOpen() && !WritePending())
        return false;
    if (newRead < mRead.size)
        mRead.count = 0;
    auto follow = [](Buffer& buffer, uint32 size) {
        buffer.size = size;
        if (!buffer.storage || buffer.capacity == size)
            return;
        if (size == 0) {
            buffer.storage.reset();
            buffer.capacity = 0;
            buffer.count = 0;
            return;
        }
        std::unique_ptr<uint8[]> storage(new uint8[size]);
        buffer.count = std::min(buffer.count, size);
        std::memcpy(storage.get(), buffer.storage.get(), buffer.count);
        buffer.storage = std::move(storage);
        buffer.capacity = size;
    };
    follow(mRead, newRead);
    follow(mWrite, newWrite);
    return true;
}

bool cJNFile::Remove() {
    ClearLastError();
    if (IsOpen())
        Close();
    std::string path;
    if (!JNPathToSystem(mPath, path) || !platform::RemoveFile(path.c_str())) {
        RecordError(errno);
        return false;
    }
    return true;
}

bool cJNFile::Rename(const cIKWString& newPath) {
    ClearLastError();
    if (IsOpen())
        Close();
    const cJNString target = Adjusted(newPath);
    std::string from;
    std::string to;
    if (!JNPathToSystem(mPath, from) || !JNPathToSystem(target, to) ||
        rename(from.c_str(), to.c_str()) != 0) {
        RecordError(errno);
        return false;
    }
    mPath = target;
    return true;
}

bool cJNFile::Exists() {
    return FileExists(mPath);
}

bool cJNFile::Copy(const cIKWString& source, bool overwrite) {
    ClearLastError();
    if (!Copy(source, mPath, overwrite)) {
        RecordError(errno);
        return false;
    }
    return true;
}

bool cJNFile::Copy(const cIKWFile& source, bool overwrite) {
    return Copy(source.GetPath(), overwrite);
}

bool cJNFile::GetPath(cIKWString& out) const {
    return out.Copy(mPath);
}

bool cJNFile::SetPath(const cIKWString& path) {
    mPath = Adjusted(path);
    return true;
}

bool cJNFile::SetPath(const char* path) {
    if (!path)
        return false;
    mPath = path;
    JNAdjustPathSeparators(mPath);
    return true;
}

bool cJNFile::GetOpenModes(int32& access, int32& creation, int32& share) const {
    if (!IsOpen())
        return false;
    access = mAccess;
    creation = mCreation;
    share = mShare;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Static helpers

bool cJNFile::FileCreate(const cIKWString& path, bool truncate) {
    std::string systemPath;
    if (!JNPathToSystem(path, systemPath))
        return false;
    const int fd = platform::OpenFile(systemPath.c_str(),
                                      platform::kOpenReadWrite | platform::kOpenCreate |
                                          (truncate ? platform::kOpenTruncate : 0),
                                      0600);
    return fd >= 0 && platform::CloseDescriptor(fd);
}

bool cJNFile::FileExists(const cIKWString& path) {
    std::string systemPath;
    platform::cFileStatus status;
    return JNPathToSystem(path, systemPath) && platform::StatusOfPath(systemPath.c_str(), status);
}

bool cJNFile::GetAttribute(const cIKWString& path, int32 bits) {
    std::string systemPath;
    platform::cFileStatus status;
    if (!JNPathToSystem(path, systemPath) || !platform::StatusOfPath(systemPath.c_str(), status))
        return false;
    const uint32 wanted = static_cast<uint32>(bits);
    if (wanted & ~0x101Fu)
        return false;
    const uint32 mode = status.mode;
    if ((wanted & 0x0001) && !(mode & platform::kModeOwnerRead))
        return false;
    if ((wanted & 0x0002) && !(mode & platform::kModeOwnerWrite))
        return false;
    if ((wanted & 0x0004) && !(mode & platform::kModeOwnerExecute))
        return false;
    if ((wanted & 0x0008) && !status.IsFolder())
        return false;
    if ((wanted & 0x0010) && !(status.typeBits & 0xA000))
        return false;
    if ((wanted & 0x1000) && (mode & platform::kModeOwnerWrite))
        return false;
    return true;
}

bool cJNFile::SetAttribute(const cIKWString& path, int32 bits, bool set) {
    std::string systemPath;
    platform::cFileStatus status;
    if (!JNPathToSystem(path, systemPath) || !platform::StatusOfPath(systemPath.c_str(), status))
        return false;
    const uint32 wanted = static_cast<uint32>(bits);
    if (wanted & ~0x1007u)
        return false;
    uint32 mode = platform::kModeOwnerRead;
    if ((wanted & 0x0001) && !set)
        mode &= ~platform::kModeOwnerRead;
    if ((wanted & 0x0002) && set)
        mode |= platform::kModeOwnerWrite;
    if ((wanted & 0x0004) && set)
        mode |= platform::kModeOwnerExecute;
    if (wanted & 0x1000) {
        if (set)
            mode &= ~platform::kModeOwnerWrite;
        else
            mode |= platform::kModeOwnerWrite;
    }
    return platform::ChangeFileMode(systemPath.c_str(), mode);
}

int64 cJNFile::GetTime(const cIKWString& path, TimeType type) {
    std::string systemPath;
    platform::cFileStatus status;
    if (!JNPathToSystem(path, systemPath) || !platform::StatusOfPath(systemPath.c_str(), status))
        return 0;
    switch (type) {
    case kTimeStatusChange:
        return status.changedSeconds;
    case kTimeModification:
        return status.modifiedSeconds;
    case kTimeAccess:
        return status.accessedSeconds;
    }
    return 0;
}

bool cJNFile::IsFileWritable(const cIKWString& path) {
    std::string systemPath;
    if (!JNPathToSystem(path, systemPath))
        return false;
    if (FileExists(path)) {
        const int fd = JNOpenWithoutWaiting(systemPath.c_str(), platform::kOpenWrite, 0);
        if (fd < 0)
            return false;
        platform::CloseDescriptor(fd);
        return true;
    }
    // Exclusive, so a file someone else makes meanwhile is never the one removed again.
    const int fd = platform::OpenFile(systemPath.c_str(),
                                      platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, 0600);
    if (fd < 0)
        return false;
    platform::CloseDescriptor(fd);
    platform::RemoveFile(systemPath.c_str());
    return true;
}

bool cJNFile::Remove(const cIKWString& path) {
    std::string systemPath;
    return JNPathToSystem(path, systemPath) && platform::RemoveFile(systemPath.c_str());
}

bool cJNFile::Rename(const cIKWString& oldPath, const cIKWString& newPath) {
    std::string from;
    std::string to;
    return JNPathToSystem(oldPath, from) && JNPathToSystem(newPath, to) &&
           rename(from.c_str(), to.c_str()) == 0;
}

bool cJNFile::Copy(const cIKWString& source, const cIKWString& destination, bool overwrite) {
    if (source.Find(".DS_Store", 0, true) != kJNStringNPos)
        return true;
    // Out of memory (a name, the copy's block) the copy fails as any failed copy does, with ENOMEM:
    // nothing it opened stays open, and the new file beside the destination goes.
    int in = -1;
    int out = -1;
    std::string temporary;
    try {
        std::string from;
        std::string to;
        if (!JNPathToSystem(source, from) || !JNPathToSystem(destination, to))
            return false;
        platform::cFileStatus destinationStatus;
        const bool destinationExists = platform::StatusOfPath(to.c_str(), destinationStatus);
        if (destinationExists && !overwrite) {
            errno = EEXIST;
            return false;
        }
        in = JNOpenWithoutWaiting(from.c_str(), platform::kOpenRead, 0);
        if (in < 0)
            return false;
        platform::cFileStatus sourceStatus;
        int openError = 0;
        if (!platform::StatusOfDescriptor(in, sourceStatus))
            openError = errno;
        else if (destinationExists && sourceStatus.device == destinationStatus.device &&
                 sourceStatus.inode == destinationStatus.inode)
            openError = EINVAL; // a file copied onto itself
        if (openError != 0) {
            platform::CloseDescriptor(in);
            errno = openError;
            return false;
        }
        if (!CreateSibling(to, temporary)) {
            const int error = errno;
            platform::CloseDescriptor(in);
            errno = error;
            return false;
        }
        out = platform::OpenFile(temporary.c_str(), platform::kOpenWrite | platform::kOpenTruncate);
        bool ok = out >= 0;
        if (ok) {
            std::unique_ptr<uint8[]> block(new uint8[kCopyBlockSize]);
            for (;;) {
                const int64 r = ReadSome(in, block.get(), kCopyBlockSize);
                if (r <= 0) {
                    ok = r == 0;
                    break;
                }
                if (!platform::WriteAll(out, block.get(), static_cast<size_t>(r))) {
                    ok = false;
                    break;
                }
            }
            ok = ok && platform::SyncDescriptor(out);
            ok = platform::CloseDescriptor(std::exchange(out, -1)) && ok;
        }
        int error = errno;
        platform::CloseDescriptor(std::exchange(in, -1));
        if (ok) {
            ok = overwrite ? rename(temporary.c_str(), to.c_str()) == 0
                           : platform::RenameNoReplace(temporary, to);
            error = errno;
        }
        if (!ok) {
            platform::RemoveFile(temporary.c_str());
            errno = error;
        }
        return ok;
    } catch (const std::bad_alloc&) {
        if (out >= 0)
            platform::CloseDescriptor(out);
        if (in >= 0)
            platform::CloseDescriptor(in);
        if (!temporary.empty())
            platform::RemoveFile(temporary.c_str());
        errno = ENOMEM;
        return false;
    }
}

uint32 cJNFile::GetLength(const cIKWString& path) {
    cJNFile file(path);
    if (!file.Open(kAccessRead, kOpenExisting, kShareRead))
        return kJNInvalidSize;
    return file.Length();
}

bool cJNFile::GetTempDirectory(cIKWString& out) {
    out.FromChar("");
    cJNString folder;
    JNGetUserDataDirectory(folder, true);
    if (!folder.empty()) {
        if (folder.str().back() != '/')
            folder += "/";
        folder += "temp/";
        out.Copy(folder);
        return cJNDirectory::DoesDirectoryExist(folder) || cJNDirectory::CreateDirectoryA(folder);
    }
    // No user data directory: the system's folder for temporary files.
    const char* system = std::getenv("TMPDIR");
    cJNString fallback(system && system[0] == '/' ? system : "/tmp");
    if (fallback.str().back() != '/')
        fallback += "/";
    out.Copy(fallback);
    return true;
}

bool cJNFile::MakeTempPathName(cIKWString& name, const cIKWString* extension) {
    cJNString folder;
    if (!GetTempDirectory(folder))
        return false;
    return MakeTempFileName(folder, name, extension);
}

bool cJNFile::MakeTempFileName(const cIKWString& directory, cIKWString& name, const cIKWString* extension) {
    std::string folder;
    std::string prefix;
    std::string suffix(".tmp");
    if (!JNPathToSystem(directory, folder) || !JNPathToSystem(name, prefix))
        return false;
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    if (prefix.empty())
        prefix = "JN_";
    if (extension && !JNPathToSystem(*extension, suffix))
        return false;
    std::string path;
    if (!JNCreateUniqueFile(folder, prefix, suffix, path))
        return false;
    try {
        name.FromChar(path.data(), static_cast<uint32>(path.size()));
    } catch (...) { // out of memory: the file made is not left behind, unnamed to the caller
        platform::RemoveFile(path.c_str());
        throw;
    }
    return true;
}

bool cJNFile::MakeReplacementFile(const cIKWString& target, cIKWString& temporaryPath) {
    std::string to;
    std::string temporary;
    if (!JNPathToSystem(target, to) || !CreateSibling(to, temporary))
        return false;
    try {
        temporaryPath.FromChar(temporary.data(), static_cast<uint32>(temporary.size()));
    } catch (...) { // out of memory: the file made is not left behind, unnamed to the caller
        platform::RemoveFile(temporary.c_str());
        throw;
    }
    return true;
}

void cJNFile::RemoveReplacementLeftovers(const cIKWString& target) {
    std::string to;
    if (JNPathToSystem(target, to))
        RemoveLeftoverSiblings(to);
}

bool cJNFile::MayReplaceFile(const cIKWString& target) {
    std::string to;
    if (!JNPathToSystem(target, to))
        return false;
    platform::cFileStatus status;
    if (!platform::StatusOfPath(to.c_str(), status))
        return errno == ENOENT;
    return status.IsRegular() && platform::MayWriteAtPath(to.c_str());
}

bool cJNFile::CommitReplacementFile(const cIKWString& temporaryPath, const cIKWString& target) {
    bool renamed = false;
    return CommitReplacementFile(temporaryPath, target, renamed);
}

bool cJNFile::CommitReplacementFile(const cIKWString& temporaryPath, const cIKWString& target, bool& renamed) {
    renamed = false;
    std::string temporary;
    std::string to;
    try {
        temporary.reserve(temporaryPath.Strlen());
        to.reserve(target.Strlen());
    } catch (const std::bad_alloc&) {
        // No memory for the paths: the new file goes by the name it has (a text holding a zero
        // byte names no file that could have been made).
        if (std::memchr(temporaryPath.Data(), '\0', temporaryPath.Strlen()) == nullptr)
            platform::RemoveFile(temporaryPath.ToChar());
        errno = ENOMEM;
        return false;
    }
    if (!JNPathToSystem(temporaryPath, temporary))
        return false;
    bool ok = JNPathToSystem(target, to);
    if (ok) {
        const int fd = StepAllowed(eJNReplacementStep::kSyncFile, temporary)
                           ? platform::OpenFile(temporary.c_str(), platform::kOpenRead)
                           : -1;
        ok = fd >= 0 && platform::SyncDescriptor(fd);
        if (fd >= 0) {
            const int error = errno;
            platform::CloseDescriptor(fd);
            errno = error;
        }
    }
    // The file the rename replaces is held until the folder is synced: letting go of it frees its
    // blocks (when the target was its only name), most of the rename's time otherwise (0.15 ms of
    // 0.16 for a saved city of 10^4 objects). Held, it is let go of on a worker while this thread
    // syncs the folder. A handle of the path alone opens nothing (a pipe or device named there is
    // not touched); a link is replaced, not followed.
    const int replaced =
        ok ? platform::OpenFile(to.c_str(), platform::kOpenPathOnly | platform::kOpenNoFollow) : -1;
    ok = ok && StepAllowed(eJNReplacementStep::kRename, to) && rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        if (replaced >= 0)
            platform::CloseDescriptor(replaced);
        platform::RemoveFile(temporary.c_str());
        errno = error;
        return false;
    }
    renamed = true;
    bool synced = false;
    int error = 0;
    // Nothing is thrown once the file is renamed: the caller would take the rename for undone.
    try {
        // Waits for the job, or runs it here when no worker took it.
        cJNBackgroundJobs jobs(1);
        if (replaced >= 0)
            jobs.Add([replaced] { platform::CloseDescriptor(replaced); });
        synced = JNSyncFolderOf(to);
        error = errno;
    } catch (const std::bad_alloc&) {
        // No memory for the jobs (nothing else here throws): the old file is let go of here.
        if (replaced >= 0)
            platform::CloseDescriptor(replaced);
        synced = JNSyncFolderOf(to);
        error = errno;
    }
    errno = error;
    return synced;
}

bool cJNFile::WriteFileAtomically(const cIKWString& target, const void* data, uint32 size) {
    return WriteReplacement(target, data, size, true);
}

bool cJNFile::WriteFileReplacingUnsynced(const cIKWString& target, const void* data, uint32 size) {
    return WriteReplacement(target, data, size, false);
}

bool cJNFile::WriteReplacement(const cIKWString& target, const void* data, uint32 size, bool synced) {
    cJNString temporary;
    std::string to;
    // Out of memory the write fails (errno ENOMEM) while the target is as it was, and its new file
    // goes; once the new file has the target's name the write is done, whatever runs short after.
    bool renamed = false;
    try {
        if (!JNPathToSystem(target, to) || !MakeReplacementFile(target, temporary))
            return false;
        // The new file keeps the group and the permissions the user gave the one it replaces.
        JNKeepGroupAndPermissions(to, temporary.str());
        const int fd = platform::OpenFile(temporary.ToChar(), platform::kOpenWrite | platform::kOpenTruncate);
        bool ok = fd >= 0 && platform::WriteAll(fd, data, size);
        if (fd >= 0)
            ok = platform::CloseDescriptor(fd) && ok;
        if (ok && !synced) {
            ok = StepAllowed(eJNReplacementStep::kRename, to) && rename(temporary.ToChar(), to.c_str()) == 0;
            renamed = ok;
        }
        if (!ok) {
            const int error = errno;
            platform::RemoveFile(temporary.ToChar());
            errno = error;
            return false;
        }
        if (synced && !CommitReplacementFile(temporary, target, renamed))
            return false;
    } catch (const std::bad_alloc&) {
        if (!renamed && temporary.Strlen() != 0)
            platform::RemoveFile(temporary.ToChar());
        errno = ENOMEM;
        return false;
    }
    // The leftovers that cannot be looked for now stay until the next write.
    try {
        RemoveLeftoverSiblings(to);
    } catch (const std::bad_alloc&) {
    }
    return true;
}

bool cJNFile::GetPathExtension(const cIKWString& path, cIKWString& out) {
    cJNString extension;
    Splitpath(cJNString(path), nullptr, nullptr, nullptr, &extension);
    out.Copy(extension);
    return !extension.empty();
}

bool cJNFile::GetPathDirectory(const cIKWString& path, cIKWString& out) {
    cJNString drive;
    cJNString directory;
    Splitpath(cJNString(path), &drive, &directory, nullptr, nullptr);
    cJNString result = drive + directory;
    out.Copy(result);
    return !result.empty();
}

bool cJNFile::GetPathName(const cIKWString& path, cIKWString& out, bool withExtension) {
    cJNString name;
    cJNString extension;
    Splitpath(cJNString(path), nullptr, nullptr, &name, &extension);
    if (withExtension)
        name += extension;
    out.Copy(name);
    return !name.empty();
}

bool cJNFile::GetVolumeName(const cIKWString& /*path*/, cIKWString& out) {
    out.FromChar("");
    return true;
}
