// The file interface and the system's buffered file class, with the static helpers that work on
// paths (existence, attributes, times, removal, renaming, copying, temporary names, path parts).
//
// Positions and lengths are unsigned 32-bit; kJNInvalidSize (0xFFFFFFFF) means failure, so the
// largest usable position is 0xFFFFFFFE. Inside, offsets are 64-bit, and a position that does not
// fit the 32-bit interface is refused rather than wrapped.
#pragma once

#include <memory>
#include <string>

#include "util/text/jn_string.h"

inline constexpr uint32 kIKWFileIID = 0xE0203645;

// What a file made to replace another took over from it (JNKeepGroupAndPermissions).
struct sJNKeptAccess {
    bool found = false;       // the file replaced is a regular file (a link to one is followed)
    bool group = false;       // the new file has its group
    bool permissions = false; // the new file has its permissions (see below for the set-id bits)
};

// Gives the file at the system path `made` the group and the permissions of the regular file at
// `kept`, the file it is to replace, so that a file the user shared with a group stays shared. The
// group goes first: a change of group may clear the set-id bits. A group the user is no longer in
// cannot be given; `made` then keeps the user's own, with the other permissions all the same. The
// set-user-id bit is kept only when `made` has the owner of `kept`, the set-group-id bit only when
// it has its group. Nothing is changed when `kept` is not a regular file.
sJNKeptAccess JNKeepGroupAndPermissions(const std::string& kept, const std::string& made);

// The steps of a replacement that reach the disk (cJNFile::CommitReplacementFile), for tests that
// watch their order or fail one of them.
enum class eJNReplacementStep {
    kSyncFile,   // the new file's content is synced
    kRename,     // the new file takes the target's name
    kSyncFolder, // the folder is synced, so that the rename is kept
};
// Called before each step with the path it acts on (the target's for the rename and the folder's
// sync); false makes the step fail as the system would, with EIO. nullptr removes it.
using JNReplacementStepHook = bool (*)(eJNReplacementStep step, const std::string& path);
void JNSetReplacementStepHook(JNReplacementStepHook hook);

// Syncs the folder that holds `path`, so that a rename or a removal there outlasts a power loss.
// False with errno set when the folder cannot be opened or the system reports a failure; a file
// system that has no way to sync a folder (EINVAL) counts as done.
bool JNSyncFolderOf(const std::string& path);

class cIKWFile : public cIKWUnknown {
public:
    // Access modes.
    enum : int32 { kAccessRead = 1, kAccessWrite = 2, kAccessReadWrite = 3 };
    // Creation modes.
    enum : int32 {
        kCreateNew = 0,        // create; fail when the file exists
        kCreateAlways = 1,     // create, or truncate an existing file
        kOpenExisting = 2,     // open an existing file only
        kOpenAlways = 3,       // open, creating the file when missing
        kTruncateExisting = 4, // open an existing file and truncate it
    };
    // Share modes are stored and reported but have no effect on this platform.
    enum : int32 { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareReadWrite = 3 };

    virtual bool Open(int32 access, int32 creation, int32 share) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual uint32 Position() const = 0;
    virtual uint32 Length() = 0;
    virtual bool SetLength(uint32 length) = 0;
    virtual uint32 SeekToBegin() = 0;
    virtual uint32 SeekToEnd() = 0;
    virtual uint32 SeekToRelativePosition(int32 offset) = 0;
    virtual uint32 SeekToPosition(uint32 position) = 0;
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    virtual uint32 Seek(int32 offset, int32 origin) = 0;
    virtual bool Read(void* buffer, uint32 count) = 0;
    virtual bool ReadWithCount(void* buffer, uint32& count) = 0;
    virtual bool Write(const void* data, uint32 count) = 0;
    virtual bool WriteWithCount(const void* data, uint32& count) = 0;
    virtual bool Flush() = 0;
    virtual bool Remove() = 0;
    virtual bool Rename(const cIKWString& newPath) = 0;
    virtual bool Exists() = 0;
    virtual bool Copy(const cIKWString& source, bool overwrite) = 0;
    virtual bool Copy(const cIKWFile& source, bool overwrite) = 0;
    virtual bool GetPath(cIKWString& out) const = 0;
    virtual const cIKWString& GetPath() const = 0;
    virtual const char* GetPathCStr() const = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual bool SetPath(const char* path) = 0;
    virtual bool GetOpenModes(int32& access, int32& creation, int32& share) const = 0;
    virtual bool GetBuffering(uint32& readSize, uint32& writeSize) const = 0;
    virtual bool SetBuffering(uint32 readSize, uint32 writeSize) = 0;

protected:
    ~cIKWFile() = default;
};

// Readers that step through a file a few bytes at a time (lines) have the file read from the
// system in blocks of at least this size; a file whose buffering is off keeps it off.
constexpr uint32 kJNLineReaderBlockSize = 64 * 1024;
inline void JNReadInLineReaderBlocks(cIKWFile& file) {
    uint32 readSize = 0;
    uint32 writeSize = 0;
    if (file.GetBuffering(readSize, writeSize) && readSize != 0 && readSize < kJNLineReaderBlockSize)
        file.SetBuffering(kJNLineReaderBlockSize, writeSize);
}

class cJNFile : public cIKWFile {
public:
    // Last-error values besides the system error numbers.
    enum : uint32 {
        kErrorNone = 0x20000000,
        kErrorFileExists = 0x20000001,
        kErrorAccessDenied = 0x20000002,
    };
    enum TimeType : int32 { kTimeStatusChange = 1, kTimeModification = 2, kTimeAccess = 3 };

    static constexpr uint32 kDefaultBufferSize = 512;
    static constexpr uint32 kMaxBufferSize = 2048000;
    static constexpr uint32 kCopyBlockSize = 262144;

    cJNFile();
    // The path is stored with every '\\' turned into '/'. A null pointer leaves it empty.
    explicit cJNFile(const cIKWString& path);
    explicit cJNFile(const char* path);
    cJNFile(const cJNFile&) = delete;
    cJNFile& operator=(const cJNFile&) = delete;
    // Closes an open file, which writes the pending bytes.
    virtual ~cJNFile();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Opens the path. An object that is already open returns true and changes nothing. A file
    // opened for reading an existing file that is not found under its exact name is looked up again
    // in its folder with letter case ignored; the path then names the file found.
    bool Open(int32 access, int32 creation, int32 share) override;
    bool IsOpen() const override { return mFd >= 0; }
    // Writes the pending bytes and closes the descriptor. False when not open, or when the final
    // write or the system's close failed (the file is closed either way).
    bool Close() override;

    uint32 Position() const override;
    uint32 Length() override;
    bool SetLength(uint32 length) override;
    uint32 SeekToBegin() override { return Seek(0, 0); }
    uint32 SeekToEnd() override { return Seek(0, 2); }
    uint32 SeekToRelativePosition(int32 offset) override { return Seek(offset, 1); }
    // The whole unsigned range up to 0xFFFFFFFE can be reached.
    uint32 SeekToPosition(uint32 position) override;
    uint32 Seek(int32 offset, int32 origin) override;

    bool Read(void* buffer, uint32 count) override;
    // End of file is not a failure: true with a short count.
    bool ReadWithCount(void* buffer, uint32& count) override;
    bool Write(const void* data, uint32 count) override;
    // The count comes back as the number of bytes taken (written or buffered). When the system
    // refuses bytes, the result is false, the position stays behind the bytes taken, and bytes
    // already buffered stay pending to be written later.
    bool WriteWithCount(const void* data, uint32& count) override;
    // Writes the pending bytes; false when not open or when they could not all be written.
    bool Flush() override;
    // Flush, then have the system commit the file's data to the disk.
    bool Sync();
    // With write-behind on, bytes that reach the system are handed on to the disk, a MiB or more at
    // a time, without waiting for them: a file that will be synced anyway then has less left to
    // write when Sync waits. Off by default; it lasts until switched off, across Close and Open.
    void SetWriteBehind(bool on);

    bool Remove() override;
    bool Rename(const cIKWString& newPath) override;
    bool Exists() override;
    bool Copy(const cIKWString& source, bool overwrite) override;
    bool Copy(const cIKWFile& source, bool overwrite) override;

    bool GetPath(cIKWString& out) const override;
    const cIKWString& GetPath() const override { return mPath; }
    const char* GetPathCStr() const override { return mPath.ToChar(); }
    // Replaces the path; an open file stays open on its old path.
    bool SetPath(const cIKWString& path) override;
    bool SetPath(const char* path) override;
    bool GetOpenModes(int32& access, int32& creation, int32& share) const override;
    // The device and inode of the open file: the same for every path that reaches it. A failure
    // leaves its reason in GetLastError, as every call that can fail does.
    bool GetIdentity(uint64& device, uint64& inode);
    bool GetBuffering(uint32& readSize, uint32& writeSize) const override;
    // 0xFFFFFFFF means 512; other sizes are rounded down to even, 2 becomes 4, at most 2,048,000;
    // 0 means unbuffered. False (and the old write size kept) when shrinking the write buffer could
    // not write its pending bytes.
    bool SetBuffering(uint32 readSize, uint32 writeSize) override;

    // What made the last call on the file fail: 0x20000000 when it did not fail or no call to the
    // system failed in it (the end of the file reached), 0x20000001 file exists, 0x20000002 access
    // denied, else the system error number. Each call that can fail starts it afresh, so a failure
    // is never told with the reason of an older one.
    uint32 GetLastError() const { return mLastError; }

    // Path helpers.
    static bool FileCreate(const cIKWString& path, bool truncate);
    static bool FileExists(const cIKWString& path);
    static bool GetAttribute(const cIKWString& path, int32 bits);
    static bool SetAttribute(const cIKWString& path, int32 bits, bool set);
    static int64 GetTime(const cIKWString& path, TimeType type);
    static bool IsFileWritable(const cIKWString& path);
    static bool Remove(const cIKWString& path);
    static bool Rename(const cIKWString& oldPath, const cIKWString& newPath);
    // Copies into a new file beside the destination and renames it over the destination only once
    // every byte is written, so a failed copy leaves an existing destination whole. A source whose
    // path contains ".DS_Store" is skipped with true. Copying a file onto itself fails. Out of memory
    // the copy fails (errno ENOMEM) and leaves no file of its own and no descriptor open.
    static bool Copy(const cIKWString& source, const cIKWString& destination, bool overwrite);
    static uint32 GetLength(const cIKWString& path);

    // The folder "temp/" of the user data directory, created when missing; without a user data
    // directory, the system's temporary folder. False when the folder does not exist and cannot be
    // made (the text is set all the same).
    static bool GetTempDirectory(cIKWString& out);
    // On entry `name` holds the wanted prefix ("JN_" when empty); the extension is ".tmp" unless
    // given. Creates a new empty file with a unique name in the temporary folder and puts its path
    // into `name`. On failure `name` is unchanged.
    static bool MakeTempPathName(cIKWString& name, const cIKWString* extension);
    // The same in the given folder, which must end in '/'.
    static bool MakeTempFileName(const cIKWString& directory, cIKWString& name, const cIKWString* extension);

    // Replacing a file safely: the new content is written to a fresh file in the same folder
    // (MakeReplacementFile), then CommitReplacementFile commits it to the disk and renames it over
    // the target in one step, so readers see either the old or the new file, never a partial one,
    // and syncs the folder so that the rename is kept. On a failure before the rename the temporary
    // file is removed and the target is left as it was. A failure to sync the folder after the
    // rename is a failure too: the new file is under the target's name then (`renamed`), but the
    // disk did not confirm that it stays there. The commit throws nothing: out of memory before the
    // rename it fails (errno ENOMEM) with the temporary file removed, as after any other failure.
    // MakeReplacementFile lets std::bad_alloc out with no file made.
    static bool MakeReplacementFile(const cIKWString& target, cIKWString& temporaryPath);
    // Whether a replacement may take the target's place where opening the target for writing would
    // be allowed: nothing is there yet, or a regular file (a link to one is followed) the caller may
    // write. A folder, a device, a pipe or a file the caller may not write is not replaced behind
    // its back.
    static bool MayReplaceFile(const cIKWString& target);
    static bool CommitReplacementFile(const cIKWString& temporaryPath, const cIKWString& target);
    static bool CommitReplacementFile(const cIKWString& temporaryPath, const cIKWString& target, bool& renamed);
    // Removes the temporary files that replacements of `target` cut short (the process killed) left
    // beside it, under the names MakeReplacementFile gives for it, untouched for an hour or more
    // (platform::RemoveLeftoverFiles). A file replaced again and again would otherwise gather them.
    static void RemoveReplacementLeftovers(const cIKWString& target);
    // The whole cycle for content held in memory. Out of memory it fails (errno ENOMEM) with the
    // target as it was and no new file left beside it.
    static bool WriteFileAtomically(const cIKWString& target, const void* data, uint32 size);
    // The same replacement in one rename, without waiting for the disk (no sync of the file or the
    // folder): for a file written afresh at every start, such as a log, that a power loss may cost
    // but that readers still never see half written.
    static bool WriteFileReplacingUnsynced(const cIKWString& target, const void* data, uint32 size);

    static bool GetPathExtension(const cIKWString& path, cIKWString& out);
    static bool GetPathDirectory(const cIKWString& path, cIKWString& out);
    static bool GetPathName(const cIKWString& path, cIKWString& out, bool withExtension);
    // No volumes on this platform: empties the text.
    static bool GetVolumeName(const cIKWString& path, cIKWString& out);

private:
    struct Buffer {
        std::unique_ptr<uint8[]> storage;
        uint32 capacity = 0;              // allocated bytes
        uint32 size = kDefaultBufferSize; // configured size; 0 = unbuffered
        int64 offset = 0;                 // file offset of the first byte
        uint32 count = 0;                 // valid (read) or pending (write) bytes
    };

    static bool WriteReplacement(const cIKWString& target, const void* data, uint32 size, bool synced);
    void RecordError(int error) { mLastError = static_cast<uint32>(error); }
    void ClearLastError() { mLastError = kErrorNone; }
    bool EnsureStorage(Buffer& buffer);
    bool MoveDescriptor(int64 position);
    void ResyncSystemPosition();
    bool WritePending();
    // Write-behind: notes the bytes the system took at `offset`, and starts writing them to the
    // disk once enough have come together.
    void NoteWritten(int64 offset, size_t count);
    uint32 SeekTo(int64 position);
    uint32 Report(int64 position) const;

    cJNString mPath;
    int mFd = -1;
    bool mRegular = false; // a regular file: seeks need not reach the descriptor
    int32 mAccess = 0;
    int32 mCreation = 0;
    int32 mShare = 0;
    uint32 mRefCount = 0;
    uint32 mLastError = kErrorNone;
    int64 mPosition = 0;       // where the caller's next read or write takes place
    int64 mSystemPosition = 0; // where the descriptor stands
    Buffer mRead;
    Buffer mWrite;
    static constexpr int64 kWriteBehindSize = int64(1) << 20;
    bool mWriteBehind = false;
    int64 mBehindFrom = 0; // the bytes written and not yet handed to the disk
    int64 mBehindTo = 0;
};
