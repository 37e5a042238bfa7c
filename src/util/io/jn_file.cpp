#include "util/io/jn_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "os/folder_sync.h"
#include "os/leftover_files.h"
#include "os/rename_no_replace.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_regular_file.h"
#include "util/io/jn_temp_name.h"
#include "util/system/threads/jn_background_jobs.h"

namespace {

// 0xFFFFFFFF is the failure value of the 32-bit interface, so it is never a position.
constexpr off_t kMaxPosition = 0xFFFFFFFE;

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

ssize_t ReadSome(int fd, void* buffer, size_t n) {
    ssize_t r;
    do {
        r = read(fd, buffer, n);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Reads at a position without moving the descriptor: one system call where a seek and a read would
// take two.
ssize_t ReadSomeAt(int fd, void* buffer, size_t n, off_t position) {
    ssize_t r;
    do {
        r = pread(fd, buffer, n, position);
    } while (r < 0 && errno == EINTR);
    return r;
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
    struct stat status;
    if (stat(kept.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return result;
    result.found = true;
    struct stat current;
    const bool madeFound = stat(made.c_str(), &current) == 0;
    result.group =
        madeFound && (current.st_gid == status.st_gid || chown(made.c_str(), uid_t(-1), status.st_gid) == 0);
    // A set-id bit runs a program as the file's owner or group: on a file of another owner, or of
    // the writer's group where the old one's could not be given, it would name someone else.
    mode_t mode = status.st_mode & 07777;
    if (!madeFound || current.st_uid != status.st_uid)
        mode &= ~mode_t(S_ISUID);
    if (!result.group)
        mode &= ~mode_t(S_ISGID);
    result.permissions = chmod(made.c_str(), mode) == 0;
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
    int flags = O_CLOEXEC;
    if (access == kAccessWrite)
        flags |= O_WRONLY;
    else if (access == kAccessReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    switch (creation) {
    case kCreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case kCreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case kOpenAlways:
        flags |= O_CREAT;
        break;
    case kTruncateExisting:
        flags |= O_TRUNC;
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

uint32 cJNFile::Report(off_t position) const {
    return position >= 0 && position <= kMaxPosition ? static_cast<uint32>(position) : kJNInvalidSize;
}

uint32 cJNFile::Position() const {
    return IsOpen() ? Report(mPosition) : kJNInvalidSize;
}

uint32 cJNFile::Length() {
    ClearLastError();
    if (!IsOpen())
        return kJNInvalidSize;
    struct stat status;
    if (fstat(mFd, &status) != 0) {
        RecordError(errno);
        return kJNInvalidSize;
    }
    off_t length = status.st_size;
    if (mWrite.count > 0)
        length = std::max<off_t>(length, mWrite.offset + mWrite.count);
    if (length > kMaxPosition) {
        RecordError(EOVERFLOW);
        return kJNInvalidSize;
    }
    return static_cast<uint32>(length);
}

void cJNFile::ResyncSystemPosition() {
    const off_t position = lseek(mFd, 0, SEEK_CUR);
    if (position >= 0)
        mSystemPosition = position;
}

bool cJNFile::MoveDescriptor(off_t position) {
    if (mSystemPosition == position)
        return true;
    if (lseek(mFd, position, SEEK_SET) < 0) {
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
    mSystemPosition += static_cast<off_t>(written);
    mWrite.offset += static_cast<off_t>(written);
    mWrite.count -= static_cast<uint32>(written);
    // Bytes the system did not take stay pending; nothing is dropped.
    if (mWrite.count > 0)
        std::memmove(mWrite.storage.get(), mWrite.storage.get() + written, mWrite.count);
    return ok;
}

uint32 cJNFile::SeekTo(off_t position) {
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
    if (lseek(mFd, position, SEEK_SET) < 0) {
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
    off_t base = 0;
    if (origin == 1) {
        base = mPosition;
    } else if (origin == 2) {
        struct stat status;
        if (fstat(mFd, &status) != 0) {
            RecordError(errno);
            return kJNInvalidSize;
        }
        base = status.st_size;
    }
    return SeekTo(base + offset);
}

uint32 cJNFile::SeekToPosition(uint32 position) {
    ClearLastError();
    if (!IsOpen() || !WritePending())
        return kJNInvalidSize;
    return SeekTo(static_cast<off_t>(position));
}

bool cJNFile::SetLength(uint32 length) {
    ClearLastError();
    if (!IsOpen())
        return false;
    mRead.count = 0;
    if (!WritePending())
        return false;
    if (static_cast<off_t>(length) > kMaxPosition) {
        RecordError(EOVERFLOW);
        return false;
    }
    if (ftruncate(mFd, static_cast<off_t>(length)) != 0) {
        // The caller's position stays where it was.
        RecordError(errno);
        ResyncSystemPosition();
        return false;
    }
    return SeekTo(static_cast<off_t>(length)) != kJNInvalidSize;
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
    if (mPosition + static_cast<off_t>(wanted) > kMaxPosition)
        allowed = static_cast<uint32>(kMaxPosition - mPosition);
    auto* out = static_cast<uint8*>(buffer);
    uint32 got = 0;
    bool ok = true;

    if (mRead.size == 0) {
        // The system may give fewer bytes than asked before the end of the file: read on until
        // the count or the end.
        while (got < allowed) {
            const ssize_t r = ReadSomeAt(mFd, out + got, allowed - got, mPosition);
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
            const ssize_t r = ReadSomeAt(mFd, mRead.storage.get(), mRead.size, mPosition);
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
    if (mPosition + static_cast<off_t>(wanted) > kMaxPosition) {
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
        mSystemPosition += static_cast<off_t>(written);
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

void cJNFile::NoteWritten(off_t offset, size_t count) {
    if (!mWriteBehind || count == 0)
        return;
    // Bytes written elsewhere start a new run; a short run left behind is left to Sync (one
    // request per MiB written at most).
    if (offset != mBehindTo)
        mBehindFrom = offset;
    mBehindTo = offset + static_cast<off_t>(count);
    if (mBehindTo - mBehindFrom >= kWriteBehindSize) {
        // Only a request to start: Sync still waits for the bytes and reports what failed.
        sync_file_range(mFd, mBehindFrom, mBehindTo - mBehindFrom, SYNC_FILE_RANGE_WRITE);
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
    struct stat status;
    if (!IsOpen())
        return false;
    if (fstat(mFd, &status) != 0) {
        RecordError(errno);
        return false;
    }
    device = uint64(status.st_dev);
    inode = uint64(status.st_ino);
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
    if (!JNPathToSystem(mPath, path) || unlink(path.c_str()) != 0) {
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
    const int fd = open(systemPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0600);
    return fd >= 0 && platform::CloseDescriptor(fd);
}

bool cJNFile::FileExists(const cIKWString& path) {
    std::string systemPath;
    struct stat status;
    return JNPathToSystem(path, systemPath) && stat(systemPath.c_str(), &status) == 0;
}

bool cJNFile::GetAttribute(const cIKWString& path, int32 bits) {
    std::string systemPath;
    struct stat status;
    if (!JNPathToSystem(path, systemPath) || stat(systemPath.c_str(), &status) != 0)
        return false;
    const uint32 wanted = static_cast<uint32>(bits);
    if (wanted & ~0x101Fu)
        return false;
    const mode_t mode = status.st_mode;
    if ((wanted & 0x0001) && !(mode & S_IRUSR))
        return false;
    if ((wanted & 0x0002) && !(mode & S_IWUSR))
        return false;
    if ((wanted & 0x0004) && !(mode & S_IXUSR))
        return false;
    if ((wanted & 0x0008) && !S_ISDIR(mode))
        return false;
    if ((wanted & 0x0010) && !(mode & 0xA000))
        return false;
    if ((wanted & 0x1000) && (mode & S_IWUSR))
        return false;
    return true;
}

bool cJNFile::SetAttribute(const cIKWString& path, int32 bits, bool set) {
    std::string systemPath;
    struct stat status;
    if (!JNPathToSystem(path, systemPath) || stat(systemPath.c_str(), &status) != 0)
        return false;
    const uint32 wanted = static_cast<uint32>(bits);
    if (wanted & ~0x1007u)
        return false;
    mode_t mode = S_IRUSR;
    if ((wanted & 0x0001) && !set)
        mode &= ~S_IRUSR;
    if ((wanted & 0x0002) && set)
        mode |= S_IWUSR;
    if ((wanted & 0x0004) && set)
        mode |= S_IXUSR;
    if (wanted & 0x1000) {
        if (set)
            mode &= ~S_IWUSR;
        else
            mode |= S_IWUSR;
    }
    return chmod(systemPath.c_str(), mode) == 0;
}

int64 cJNFile::GetTime(const cIKWString& path, TimeType type) {
    std::string systemPath;
    struct stat status;
    if (!JNPathToSystem(path, systemPath) || stat(systemPath.c_str(), &status) != 0)
        return 0;
    switch (type) {
    case kTimeStatusChange:
        return status.st_ctime;
    case kTimeModification:
        return status.st_mtime;
    case kTimeAccess:
        return status.st_atime;
    }
    return 0;
}

bool cJNFile::IsFileWritable(const cIKWString& path) {
    std::string systemPath;
    if (!JNPathToSystem(path, systemPath))
        return false;
    if (FileExists(path)) {
        const int fd = JNOpenWithoutWaiting(systemPath.c_str(), O_WRONLY | O_CLOEXEC, 0);
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }
    // Exclusive, so a file someone else makes meanwhile is never the one removed again.
    const int fd = open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    unlink(systemPath.c_str());
    return true;
}

bool cJNFile::Remove(const cIKWString& path) {
    std::string systemPath;
    return JNPathToSystem(path, systemPath) && unlink(systemPath.c_str()) == 0;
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
        struct stat destinationStatus;
        const bool destinationExists = stat(to.c_str(), &destinationStatus) == 0;
        if (destinationExists && !overwrite) {
            errno = EEXIST;
            return false;
        }
        in = JNOpenWithoutWaiting(from.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (in < 0)
            return false;
        struct stat sourceStatus;
        int openError = 0;
        if (fstat(in, &sourceStatus) != 0)
            openError = errno;
        else if (destinationExists && sourceStatus.st_dev == destinationStatus.st_dev &&
                 sourceStatus.st_ino == destinationStatus.st_ino)
            openError = EINVAL; // a file copied onto itself
        if (openError != 0) {
            close(in);
            errno = openError;
            return false;
        }
        if (!CreateSibling(to, temporary)) {
            const int error = errno;
            close(in);
            errno = error;
            return false;
        }
        out = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool ok = out >= 0;
        if (ok) {
            std::unique_ptr<uint8[]> block(new uint8[kCopyBlockSize]);
            for (;;) {
                const ssize_t r = ReadSome(in, block.get(), kCopyBlockSize);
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
        close(std::exchange(in, -1));
        if (ok) {
            ok = overwrite ? rename(temporary.c_str(), to.c_str()) == 0
                           : platform::RenameNoReplace(temporary, to);
            error = errno;
        }
        if (!ok) {
            unlink(temporary.c_str());
            errno = error;
        }
        return ok;
    } catch (const std::bad_alloc&) {
        if (out >= 0)
            close(out);
        if (in >= 0)
            close(in);
        if (!temporary.empty())
            unlink(temporary.c_str());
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
        unlink(path.c_str());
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
        unlink(temporary.c_str());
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
    struct stat status;
    if (stat(to.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && access(to.c_str(), W_OK) == 0;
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
            unlink(temporaryPath.ToChar());
        errno = ENOMEM;
        return false;
    }
    if (!JNPathToSystem(temporaryPath, temporary))
        return false;
    bool ok = JNPathToSystem(target, to);
    if (ok) {
        const int fd = StepAllowed(eJNReplacementStep::kSyncFile, temporary)
                           ? open(temporary.c_str(), O_RDONLY | O_CLOEXEC)
                           : -1;
        ok = fd >= 0 && platform::SyncDescriptor(fd);
        if (fd >= 0) {
            const int error = errno;
            close(fd);
            errno = error;
        }
    }
    // The file the rename replaces is held until the folder is synced: letting go of it frees its
    // blocks (when the target was its only name), most of the rename's time otherwise (0.15 ms of
    // 0.16 for a saved city of 10^4 objects). Held, it is let go of on a worker while this thread
    // syncs the folder. A handle of the path alone opens nothing (a pipe or device named there is
    // not touched); a link is replaced, not followed.
    const int replaced = ok ? open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    ok = ok && StepAllowed(eJNReplacementStep::kRename, to) && rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        if (replaced >= 0)
            close(replaced);
        unlink(temporary.c_str());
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
            jobs.Add([replaced] { close(replaced); });
        synced = JNSyncFolderOf(to);
        error = errno;
    } catch (const std::bad_alloc&) {
        // No memory for the jobs (nothing else here throws): the old file is let go of here.
        if (replaced >= 0)
            close(replaced);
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
        const int fd = open(temporary.ToChar(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool ok = fd >= 0 && platform::WriteAll(fd, data, size);
        if (fd >= 0)
            ok = platform::CloseDescriptor(fd) && ok;
        if (ok && !synced) {
            ok = StepAllowed(eJNReplacementStep::kRename, to) && rename(temporary.ToChar(), to.c_str()) == 0;
            renamed = ok;
        }
        if (!ok) {
            const int error = errno;
            unlink(temporary.ToChar());
            errno = error;
            return false;
        }
        if (synced && !CommitReplacementFile(temporary, target, renamed))
            return false;
    } catch (const std::bad_alloc&) {
        if (!renamed && temporary.Strlen() != 0)
            unlink(temporary.ToChar());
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
