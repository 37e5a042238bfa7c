#include "persist/packed/dbpf_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <utility>

#include "os/alerts.h"
#include "os/remove_file.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/dbpf_format.h"
#include "util/data/ref_compression.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"

namespace {

uint32 SystemClock() {
    return uint32(std::time(nullptr));
}

std::atomic<cKWDBPFStore::Clock> gClock{&SystemClock};

// The write buffer of a writable file whose buffering was not set: records are written one after
// the other at the end of the file, and a buffer of this size turns them into few system writes.
constexpr uint32 kStoreWriteBufferSize = 65536;
// Reads longer than the file's read buffer (whole records, mostly) go straight into the caller's
// memory rather than through the buffer piece by piece, which takes a system read per buffer's
// worth; below kMaxDirectRead, which one system read always delivers whole.
constexpr uint32 kMaxDirectRead = 0x40000000;
constexpr uint64 kMaxFilePosition = 0xFFFFFFFEull;

// Clears a flag when the scope ends.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

// The files open for writing through a store, by device and inode.
std::mutex gWritersLock;
std::set<std::pair<uint64, uint64>>& Writers() {
    static std::set<std::pair<uint64, uint64>> writers;
    return writers;
}

void ReleaseWriter(uint64 device, uint64 inode) {
    const std::lock_guard<std::mutex> lock(gWritersLock);
    Writers().erase({device, inode});
}

} // namespace

class cKWDBPFStore::cCall {
public:
    explicit cCall(cKWDBPFStore& store) : mStore(store) {
        if (mStore.mCallDepth++ == 0)
            mStore.mReasonNoted = false;
    }
    ~cCall() { --mStore.mCallDepth; }
    cCall(const cCall&) = delete;
    cCall& operator=(const cCall&) = delete;

private:
    cKWDBPFStore& mStore;
};

void cKWDBPFStore::SetClock(Clock clock) {
    gClock = clock ? clock : &SystemClock;
}

cKWDBPFStore::cKWDBPFStore() = default;

cKWDBPFStore::~cKWDBPFStore() {
    // Nobody is left to ask why a flush here failed: the console says so. The file keeps what its
    // last flush committed.
    if (!Close() && !mPath.empty()) {
        try {
            MacDebug::MessageToConsole("The packed file %s was let go of with its last changes unwritten: %s.",
                                       platform::ConsoleName(mPath.ToChar()).c_str(),
                                       std::strerror(mSystemError != 0 ? mSystemError : EIO));
        } catch (const std::bad_alloc&) {
        }
    }
}

bool cKWDBPFStore::SetPath(const cIKWString& path) {
    if (mOpen)
        return false;
    mPath.Copy(path);
    return true;
}

bool cKWDBPFStore::SetStartOffset(uint32 start) {
    if (mOpen)
        return false;
    mStart = start;
    return true;
}

bool cKWDBPFStore::SetFileBuffering(uint32 readSize, uint32 writeSize) {
    if (mFile && !mFile->SetBuffering(readSize, writeSize)) {
        KeepSystemError();
        return false;
    }
    mReadBuffer = readSize;
    mWriteBuffer = writeSize;
    return true;
}

void cKWDBPFStore::Reset() {
    mHeader = cKWDBPFHeaderRecord();
    mIndex.clear();
    mIndexDirty = false;
    mHoles.Clear();
    mPendingFree.clear();
    mCommitted.clear();
    mHolesDirty = false;
    mCompressed.clear();
    mCompressedDirty = false;
    mTypeUse.clear();
    mGroupUse.clear();
}

bool cKWDBPFStore::Fail(eDBPFError error) {
    mLastError = error;
    // The system call that failed in this call, if one did, noted its error as it failed.
    NoteSystemError(0);
    return false;
}

bool cKWDBPFStore::FailForMemory(eDBPFError error) {
    NoteSystemError(ENOMEM);
    mLastError = error;
    return false;
}

void cKWDBPFStore::KeepSystemError() {
    if (!mFile)
        return;
    const uint32 error = mFile->GetLastError();
    if (error == cJNFile::kErrorFileExists)
        NoteSystemError(EEXIST);
    else if (error == cJNFile::kErrorAccessDenied)
        NoteSystemError(EACCES);
    else if (error != 0 && error < cJNFile::kErrorNone)
        NoteSystemError(static_cast<int>(error));
}

bool cKWDBPFStore::Kept(bool ok) {
    if (!ok)
        KeepSystemError();
    return ok;
}

void cKWDBPFStore::NoteSystemError(int error) {
    // Outside any marked call (a private step run on its own) the failure is a call of its own.
    if (!mReasonNoted || mCallDepth == 0) {
        mSystemError = error;
        mReasonNoted = mCallDepth != 0;
    } else if (error != 0) {
        mSystemError = error;
    }
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

eDBPFError cKWDBPFStore::OpenFile(bool write) {
    mFile = std::make_unique<cJNFile>(mPath);
    const int32 access = write ? cIKWFile::kAccessReadWrite : cIKWFile::kAccessRead;
    const int32 creation = write ? cIKWFile::kOpenAlways : cIKWFile::kOpenExisting;
    if (!mFile->Open(access, creation, cIKWFile::kShareRead)) {
        KeepSystemError();
        mFile.reset();
        return eDBPFError::kReadFailed;
    }
    if (write) {
        // Every path that reaches the file (a link, "./") names the same device and inode.
        uint64 device = 0;
        uint64 inode = 0;
        if (!mFile->GetIdentity(device, inode)) {
            KeepSystemError();
            mFile->Close();
            mFile.reset();
            return eDBPFError::kReadFailed;
        }
        bool taken = false;
        {
            const std::lock_guard<std::mutex> lock(gWritersLock);
            taken = Writers().insert({device, inode}).second;
        }
        if (!taken) {
            mFile->Close();
            mFile.reset();
            return eDBPFError::kFileInUse;
        }
        mClaimed = true;
        mClaimDevice = device;
        mClaimInode = inode;
    }
    if (mReadBuffer != kJNInvalidSize || mWriteBuffer != kJNInvalidSize)
        mFile->SetBuffering(mReadBuffer, mWriteBuffer);
    else if (write)
        mFile->SetBuffering(mReadBuffer, kStoreWriteBufferSize);
    // Whatever is written is synced by the next flush: let the disk start on it at once.
    if (write)
        mFile->SetWriteBehind(true);
    mLength = mFile->Length();
    mWrittenLength = mLength == kJNInvalidSize ? 0 : mLength;
    return eDBPFError::kNone;
}

void cKWDBPFStore::ReleaseWriteClaim() {
    if (!mClaimed)
        return;
    mClaimed = false;
    ReleaseWriter(mClaimDevice, mClaimInode);
}

bool cKWDBPFStore::Open(bool write) {
    const cCall call(*this);
    if (mOpen || mPath.empty())
        return Fail(eDBPFError::kReadFailed);
    Reset();
    mSystemError = 0;
    if (write && mStart != 0)
        return Fail(eDBPFError::kEmbeddedNotWritable);
    if (const eDBPFError opened = OpenFile(write); opened != eDBPFError::kNone)
        return Fail(opened);
    mOpen = true;
    mWritable = write;

    const uint32 configuredStart = mStart;
    eDBPFError error = eDBPFError::kNone;
    // The index and the tables read into memory, or none: a store that runs out of memory for them
    // is closed as after any other failed read.
    try {
        const uint32 length = FileLength();
        if (length == kJNInvalidSize) {
            error = eDBPFError::kReadFailed;
        } else if (length > configuredStart && ReadHeaderRecord(length)) {
            // Only a database at the start of its file is written. Inside a larger file, what the file
            // means depends on its length (a damaged header at offset 0 can become valid as the file
            // grows and hide the embedded database), so a write there could not be read back.
            const uint32 now = FileLength();
            if (write && mStart != 0)
                error = eDBPFError::kEmbeddedNotWritable;
            else if (!ReadIndexRecord(now) || !ReadHoleRecord(now) || !ReadCompressedSetRecord())
                error = mLastError;
        } else if (write && (length <= configuredStart || mLastError == eDBPFError::kNotADatabase)) {
            // An empty file, or one that holds no database: it becomes an empty database. A file that
            // is a database but a damaged one is refused instead, so that opening it cannot wipe it.
            // An empty file held nothing: its new header needs no commit of its own, the first flush
            // commits it with what it points at. Over a file that held something, it is committed now.
            const bool wasEmpty = length <= configuredStart;
            mStart = configuredStart;
            Reset();
            if (!WriteEmptyHeaderRecord(!wasEmpty))
                error = eDBPFError::kWriteFailed;
        } else {
            error = length > configuredStart ? mLastError : eDBPFError::kNotADatabase;
        }
        if (error == eDBPFError::kNone) {
            if (mCountUse) {
                for (const auto& [key, data] : mIndex)
                    CountUse(key, true);
            }
            Commit();
        }
    } catch (const std::bad_alloc&) {
        // The reason told: no file call failed (unless one did before, which KeepSystemError keeps).
        NoteSystemError(ENOMEM);
        error = eDBPFError::kReadFailed;
    }

    if (error != eDBPFError::kNone) {
        KeepSystemError();
        mFile->Close();
        mFile.reset();
        ReleaseWriteClaim();
        mLength = kJNInvalidSize;
        Reset();
        mOpen = false;
        mWritable = false;
        return Fail(error);
    }
    mLastError = eDBPFError::kNone;
    return true;
}

bool cKWDBPFStore::Close() {
    const cCall call(*this);
    if (!mOpen)
        return true;
    bool ok = true;
    if (mWritable)
        ok = Flush(true);
    if (mFile) {
        const bool closed = mFile->Close();
        ok = ok && (closed || !mWritable);
        if (!ok)
            KeepSystemError();
        mFile.reset();
        ReleaseWriteClaim();
        mLength = kJNInvalidSize;
    }
    Reset();
    mOpen = false;
    mWritable = false;
    mRenameUnconfirmed = false;
    return ok;
}

void cKWDBPFStore::Abandon() {
    const cCall call(*this);
    if (!mOpen)
        return;
    if (mFile) {
        mFile->Close();
        mFile.reset();
        ReleaseWriteClaim();
        mLength = kJNInvalidSize;
    }
    Reset();
    mOpen = false;
    mWritable = false;
    mRenameUnconfirmed = false;
}

bool cKWDBPFStore::ReadHeaderRecord(uint64 fileLength) {
    auto readAt = [&](uint32 start) {
        mStart = start;
        uint8 bytes[kDBPFHeaderSize];
        if (uint64(start) + kDBPFHeaderSize > fileLength) {
            // A file cut short inside a header is damaged, not foreign.
            const bool identified = uint64(start) + 4 <= fileLength && ReadFileSpan(bytes, 0, 4) &&
                                    load_le32(bytes) == kPackedFileHeaderFileIdentifier;
            return identified ? eDBPFError::kReadFailed : eDBPFError::kNotADatabase;
        }
        if (!ReadFileSpan(bytes, 0, kDBPFHeaderSize))
            return eDBPFError::kReadFailed;
        DBPFDecodeHeader(bytes, mHeader);
        return DBPFValidateHeader(mHeader, start, fileLength);
    };
    eDBPFError error = readAt(mStart);
    if (error == eDBPFError::kNone)
        return true;
    // Perhaps a database inside a larger file. Only one further reading: a found start whose header
    // is bad as well fails.
    const uint32 found = DBPFFindEmbeddedDatabase(*mFile);
    if (found == kJNInvalidSize) {
        mStart = 0;
        return Fail(error);
    }
    error = readAt(found);
    return error == eDBPFError::kNone || Fail(error);
}

cKWDBPFRecordDataInfo cKWDBPFStore::IndexRecordArea() const {
    if (mHeader.indexCount == 0 || mHeader.indexOffset == 0)
        return {};
    return {mHeader.indexOffset, DBPFIndexBytes(mHeader.indexCount)};
}

cKWDBPFRecordDataInfo cKWDBPFStore::HoleRecordArea() const {
    if (mHeader.holeCount == 0 || mHeader.holeOffset == 0)
        return {};
    const uint64 bytes = std::min<uint64>(uint64(mHeader.holeCount) * kDBPFHoleEntrySize, mHeader.holeSize);
    return {mHeader.holeOffset, uint32(bytes)};
}

bool cKWDBPFStore::ReadIndexRecord(uint64 fileLength) {
    mIndex.clear();
    const uint32 count = mHeader.indexCount;
    if (count == 0) {
        mIndexDirty = false;
        return true;
    }
    // Before anything is allocated: the entries must fit between the index offset and the file end,
    // and the index must not lie in the header.
    const uint32 bytes = DBPFIndexBytes(count);
    if (mHeader.indexOffset < kDBPFHeaderSize)
        return Fail(eDBPFError::kIndexOutsideFile);
    if (bytes == kJNInvalidSize || uint64(mStart) + mHeader.indexOffset + bytes > fileLength)
        return Fail(eDBPFError::kIndexCountBeyondFile);
    std::vector<uint8> buffer;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return FailForMemory(eDBPFError::kReadFailed);
    }
    if (!ReadFileSpan(buffer.data(), mHeader.indexOffset, bytes))
        return Fail(eDBPFError::kReadFailed);
    DBPFDecodeIndex(buffer.data(), count, mIndex);
    const eDBPFError error =
        DBPFValidateIndex(mIndex, mStart, fileLength, {IndexRecordArea(), HoleRecordArea()});
    if (error != eDBPFError::kNone)
        return Fail(error);
    mIndexDirty = false;
    return true;
}

bool cKWDBPFStore::ReadHoleRecord(uint64 fileLength) {
    mHoles.Clear();
    const uint32 count = mHeader.holeCount;
    if (count == 0)
        return true;
    if (!DBPFValidateHoleRecord(count, mHeader.holeOffset, mHeader.holeSize, mStart, fileLength))
        return Fail(eDBPFError::kHoleRecordInvalid);
    // The header check keeps offset + size within the file, and count x 8 is at most the size.
    const uint32 bytes = count * kDBPFHoleEntrySize;
    std::vector<uint8> buffer(bytes);
    if (!ReadFileSpan(buffer.data(), mHeader.holeOffset, bytes))
        return Fail(eDBPFError::kReadFailed);
    DBPFDecodeHoles(buffer.data(), count, mHoles);
    const uint32 dropped =
        DBPFDropUnsafeHoles(mHoles, mIndex, {IndexRecordArea(), HoleRecordArea()}, mStart, fileLength);
    mHolesDirty = dropped != 0;
    return true;
}

bool cKWDBPFStore::ReadCompressedSetRecord() {
    mCompressed.clear();
    mCompressedDirty = false;
    cKWDBPFRecordDataInfo data;
    if (!Find(kDBPFCompressedSetKey, data))
        return true;
    // The index check bounds the size by the file. A record of length 0 is an empty set.
    std::vector<uint8> bytes(data.size);
    if (data.size != 0 && !ReadFileSpan(bytes.data(), data.offset, data.size))
        return Fail(eDBPFError::kReadFailed);
    DBPFDecodeCompressedSet(bytes.data(), data.size, mCompressed);
    const eDBPFError error = DBPFValidateCompressedSet(mCompressed, mIndex);
    return error == eDBPFError::kNone || Fail(error);
}

// ---------------------------------------------------------------------------------------------
// Index, compressed set, sizes

bool cKWDBPFStore::Find(const cKWDBPFKeyTGI& key, cKWDBPFRecordDataInfo& data) const {
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return false;
    data = it->second;
    return true;
}

std::vector<cKWDBPFKeyTGI> cKWDBPFStore::Keys() const {
    std::vector<cKWDBPFKeyTGI> keys;
    keys.reserve(mIndex.size());
    for (const auto& [key, data] : mIndex) {
        if (key.type != kDBPFCompressedSetType)
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32 cKWDBPFStore::RecordCount() const {
    uint32 count = 0;
    for (const auto& [key, data] : mIndex)
        count += key.type != kDBPFCompressedSetType ? 1 : 0;
    return count;
}

bool cKWDBPFStore::IsCompressed(const cKWDBPFKeyTGI& key, uint32* uncompressedSize) const {
    const auto it = mCompressed.find(key);
    if (it == mCompressed.end())
        return false;
    if (uncompressedSize)
        *uncompressedSize = it->second;
    return true;
}

void cKWDBPFStore::SetRecordCompressed(const cKWDBPFKeyTGI& key, bool compressed, uint32 uncompressedSize) {
    if (!compressed) {
        if (mCompressed.erase(key) != 0)
            mCompressedDirty = true;
        return;
    }
    mCompressed[key] = uncompressedSize;
    mCompressedDirty = true;
}

void cKWDBPFStore::EnableCompressionByType(uint32 type, bool on) {
    if (on)
        mCompressedTypes.insert(type);
    else
        mCompressedTypes.erase(type);
}

void cKWDBPFStore::EnableCompressionByGroup(uint32 group, bool on) {
    if (on)
        mCompressedGroups.insert(group);
    else
        mCompressedGroups.erase(group);
}

bool cKWDBPFStore::ShouldRecordBeCompressed(const cKWDBPFKeyTGI& key, uint32 size) const {
    return DBPFIsCompressionCandidate(key.type, size) &&
           (mCompressAll || mCompressedTypes.count(key.type) != 0 || mCompressedGroups.count(key.group) != 0);
}

uint32 cKWDBPFStore::GetRecordSize(const cKWDBPFKeyTGI& key) const {
    cKWDBPFRecordDataInfo data;
    if (!mOpen || !Find(key, data))
        return kJNInvalidSize;
    uint32 size = 0;
    return IsCompressed(key, &size) ? size : data.size;
}

eDBPFError cKWDBPFStore::DecompressRecord(const cKWDBPFKeyTGI& key, void* out, uint32 capacity,
                                          uint32& outLength) {
    const cCall call(*this);
    outLength = 0;
    cKWDBPFRecordDataInfo data;
    uint32 listed = 0;
    if (!mOpen || !Find(key, data) || !IsCompressed(key, &listed))
        return eDBPFError::kReadFailed;
    if (listed >= kJNRefMaxInputLength)
        return eDBPFError::kCompressedDataInvalid;
    std::vector<uint8> stored;
    try {
        stored.resize(data.size);
    } catch (const std::bad_alloc&) {
        NoteSystemError(ENOMEM);
        return eDBPFError::kReadFailed;
    }
    if (data.size != 0 && !ReadFileSpan(stored.data(), data.offset, data.size))
        return eDBPFError::kReadFailed;
    return DBPFDecompressRecord(stored.data(), data.size, listed, out, capacity, outLength);
}

bool cKWDBPFStore::ReadRecord(const cKWDBPFKeyTGI& key, std::vector<uint8>& out) {
    const cCall call(*this);
    out.clear();
    cKWDBPFRecordDataInfo data;
    if (!mOpen || !Find(key, data))
        return Fail(eDBPFError::kReadFailed);
    uint32 listed = 0;
    if (IsCompressed(key, &listed)) {
        if (listed >= kJNRefMaxInputLength)
            return Fail(eDBPFError::kCompressedDataInvalid);
        out.resize(listed);
        uint32 got = 0;
        const eDBPFError error = DecompressRecord(key, out.data(), listed, got);
        if (error != eDBPFError::kNone) {
            out.clear();
            return Fail(error);
        }
        return true;
    }
    out.resize(data.size);
    if (data.size != 0 && !ReadFileSpan(out.data(), data.offset, data.size)) {
        out.clear();
        return Fail(eDBPFError::kReadFailed);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// File access

bool cKWDBPFStore::FilePosition(uint32 offset, uint32 length, uint32& position) const {
    const uint64 at = uint64(mStart) + offset;
    if (at + length > kMaxFilePosition + 1)
        return false;
    position = uint32(at);
    return true;
}

uint32 cKWDBPFStore::FileLength() {
    return mFile ? mLength : kJNInvalidSize;
}

bool cKWDBPFStore::MoveTo(uint32 position) {
    return mFile->Position() == position || mFile->SeekToPosition(position) == position || Kept(false);
}

bool cKWDBPFStore::SetFileLength(uint32 length) {
    if (!mFile->SetLength(length))
        return Kept(false);
    mLength = mWrittenLength = length;
    return true;
}

bool cKWDBPFStore::ExtendToLength() {
    if (mLength == kJNInvalidSize || mWrittenLength >= mLength)
        return true;
    return SetFileLength(mLength);
}

bool cKWDBPFStore::ReadFileSpan(void* buffer, uint32 offset, uint32 length) {
    const cCall call(*this);
    uint32 position = 0;
    if (!mOpen || !mFile || !FilePosition(offset, length, position))
        return false;
    if (length == 0)
        return true;
    // Allocated bytes not written yet read as zeros, as they would from the extended file.
    if (uint64(position) + length > mWrittenLength && !ExtendToLength())
        return false;
    if (!MoveTo(position))
        return false;
    uint32 readSize = 0;
    uint32 writeSize = 0;
    if (length <= kMaxDirectRead && mFile->GetBuffering(readSize, writeSize) && readSize != 0 &&
        length > readSize && mFile->SetBuffering(0, writeSize)) {
        const bool ok = Kept(mFile->Read(buffer, length));
        mFile->SetBuffering(readSize, writeSize);
        return ok;
    }
    return Kept(mFile->Read(buffer, length));
}

bool cKWDBPFStore::ReadFileSpanWithCount(void* buffer, uint32 offset, uint32& length) {
    const cCall call(*this);
    uint32 position = 0;
    if (!mOpen || !mFile || !FilePosition(offset, length, position)) {
        length = 0;
        return false;
    }
    if ((uint64(position) + length > mWrittenLength && !ExtendToLength()) || !MoveTo(position)) {
        length = 0;
        return false;
    }
    return Kept(mFile->ReadWithCount(buffer, length));
}

bool cKWDBPFStore::WriteFileSpan(const void* data, uint32 offset, uint32 length) {
    const cCall call(*this);
    uint32 position = 0;
    if (!IsWritable() || !mFile || !FilePosition(offset, length, position))
        return false;
    if (length == 0)
        return true;
    if (!MoveTo(position) || !Kept(mFile->Write(data, length)))
        return false;
    const uint32 end = position + length;
    mWrittenLength = std::max(mWrittenLength, end);
    if (mLength == kJNInvalidSize || mLength < end)
        mLength = end;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Storing and deleting records

void cKWDBPFStore::CountUse(const cKWDBPFKeyTGI& key, bool up) {
    if (!mCountUse)
        return;
    if (up) {
        // Both entries are had before either count changes: one that finds no room (out of memory)
        // changes neither.
        const auto [type, typeMade] = mTypeUse.try_emplace(key.type, 0);
        try {
            ++mGroupUse.try_emplace(key.group, 0).first->second;
        } catch (...) {
            if (typeMade)
                mTypeUse.erase(type);
            throw;
        }
        ++type->second;
        return;
    }
    const auto down = [](std::unordered_map<uint32, int32>& map, uint32 id) {
        const auto it = map.find(id);
        if (it != map.end() && --it->second < 1)
            map.erase(it);
    };
    down(mTypeUse, key.type);
    down(mGroupUse, key.group);
}

void cKWDBPFStore::RemoveEntry(const cKWDBPFKeyTGI& key) {
    const auto it = mIndex.find(key);
    if (it == mIndex.end()) {
        // The compressed set may list a key that has no record (a file another tool wrote, or a key
        // marked before its bytes were stored): bytes stored under it must not be taken for a block.
        if (!mCompressed.empty() && mCompressed.erase(key) != 0)
            mCompressedDirty = true;
        return;
    }
    const cKWDBPFRecordDataInfo data = it->second;
    mIndex.erase(it);
    CountUse(key, false);
    FreeSpace(data.offset, data.size);
    if (mCompressed.erase(key) != 0)
        mCompressedDirty = true;
    mIndexDirty = true;
}

bool cKWDBPFStore::StoreRecordWith(const cKWDBPFKeyTGI& key, uint32 size,
                                   const std::function<bool(uint32 offset)>& write, uint32 uncompressedSize) {
    const cCall call(*this);
    if (!IsWritable())
        return Fail(eDBPFError::kWriteFailed);
    // The index entry and the compressed mark are made before anything changes: once the new bytes
    // are written and the old record let go of, nothing may fail for want of memory (the record
    // would be lost, or its compressed bytes read back as they are).
    // So are the use counts of the new record's type and group, taken back if the store fails (the
    // old record's, if any, are given back once it goes, and leave no count at zero meanwhile).
    cKWDBPFIndexMap entry;
    cKWDBPFCompressedSet mark;
    try {
        entry.emplace(key, cKWDBPFRecordDataInfo{});
        mIndex.reserve(mIndex.size() + 1);
        if (uncompressedSize != kJNInvalidSize) {
            mark.emplace(key, uncompressedSize);
            mCompressed.reserve(mCompressed.size() + 1);
        }
        CountUse(key, true);
    } catch (const std::bad_alloc&) {
        return FailForMemory(eDBPFError::kWriteFailed);
    }
    cKWDBPFRecordDataInfo data;
    if (size != 0) {
        uint32 offset = 0;
        if (!AllocateSpace(offset, size)) {
            CountUse(key, false);
            return Fail(eDBPFError::kWriteFailed);
        }
        if (!write(offset)) {
            FreeSpace(offset, size);
            CountUse(key, false);
            return Fail(eDBPFError::kWriteFailed);
        }
        data = {offset, size};
    }
    // The new bytes are in the file: only now does the old record go.
    RemoveEntry(key);
    auto node = entry.extract(entry.begin());
    node.mapped() = data;
    mIndex.insert(std::move(node));
    if (!mark.empty()) {
        mCompressed.insert(mark.extract(mark.begin()));
        mCompressedDirty = true;
    }
    mIndexDirty = true;
    return true;
}

bool cKWDBPFStore::StoreRecord(const cKWDBPFKeyTGI& key, const void* data, uint32 size, bool compress) {
    const cCall call(*this);
    std::vector<uint8> block;
    const bool packed =
        compress && ShouldRecordBeCompressed(key, size) && DBPFCompressRecord(data, size, block);
    const void* bytes = packed ? block.data() : data;
    const uint32 stored = packed ? uint32(block.size()) : size;
    return StoreRecordWith(
        key, stored, [&](uint32 offset) { return WriteFileSpan(bytes, offset, stored); },
        packed ? size : kJNInvalidSize);
}

bool cKWDBPFStore::StoreRecords(const cKWDBPFKeyTGI* keys, const void* const* data, const uint32* sizes,
                                uint32 count, cJNRefSpansAhead* const* ahead, bool quick, bool fast) {
    const cCall call(*this);
    // Records are compressed in waves of about this many bytes, each wave stored and its blocks let
    // go before the next: memory the next wave can use again instead of memory new to the process.
    // Within a wave each record is stored while the records after it are compressed, so that a
    // wave holds the class records of a city of a million objects (46 MB) whole: the last record
    // of a wave is stored with no compressing left beside it.
    constexpr uint64 kWaveBytes = uint64(64) << 20;
    std::vector<cDBPFRecordToCompress> records;
    try {
        records.resize(count);
    } catch (const std::bad_alloc&) {
        return FailForMemory(eDBPFError::kWriteFailed);
    }
    for (uint32 first = 0; first < count;) {
        uint32 last = first;
        for (uint64 wave = 0; last < count && wave < kWaveBytes; ++last) {
            if (!ShouldRecordBeCompressed(keys[last], sizes[last]))
                continue;
            records[last].data = data[last];
            records[last].size = sizes[last];
            records[last].quick = quick;
            records[last].fast = fast;
            records[last].ahead = ahead ? ahead[last] : nullptr;
            wave += sizes[last];
        }
        // Each record is stored as soon as it is ready, while the other processors compress the
        // records after it; after a record that fails, none is stored.
        struct cStore final : cDBPFRecordsReady {
            cKWDBPFStore& store;
            const cKWDBPFKeyTGI* keys;
            const void* const* data;
            const uint32* sizes;
            cDBPFRecordToCompress* records;
            bool failed = false;
            cStore(cKWDBPFStore& s, const cKWDBPFKeyTGI* k, const void* const* d, const uint32* z,
                   cDBPFRecordToCompress* r)
                : store(s), keys(k), data(d), sizes(z), records(r) {}
            void RecordReady(uint32 i) override {
                cDBPFRecordToCompress& record = records[i];
                if (!failed) {
                    const bool packed = record.stored != 0;
                    const void* bytes = packed ? static_cast<const void*>(record.block.get()) : data[i];
                    const uint32 stored = packed ? record.stored : sizes[i];
                    const auto write = [&](uint32 offset) {
                        return store.WriteFileSpan(bytes, offset, stored);
                    };
                    if (!store.StoreRecordWith(keys[i], stored, write, packed ? sizes[i] : kJNInvalidSize))
                        failed = true;
                }
                record.block.reset();
            }
        } wave(*this, keys + first, data + first, sizes + first, records.data() + first);
        DBPFCompressRecords(records.data() + first, last - first, &wave);
        if (wave.failed)
            return false;
        first = last;
    }
    return true;
}

bool cKWDBPFStore::DeleteRecord(const cKWDBPFKeyTGI& key) {
    if (!IsWritable() || mIndex.count(key) == 0)
        return false;
    RemoveEntry(key);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Free space

bool cKWDBPFStore::AllocateSpace(uint32& offset, uint32 size) {
    if (!IsWritable())
        return false;
    if (size == 0) {
        offset = 0;
        return true;
    }
    if ((mHoleUseFlags & kHoleUseReuse) && mHoles.TakeBestFit(size, offset)) {
        mHolesDirty = true;
        return true;
    }
    const uint32 length = FileLength();
    if (length == kJNInvalidSize || length < mStart || uint64(length) + size > kMaxFilePosition)
        return false;
    // The file itself is extended when it is flushed (or read past what has been written).
    mLength = length + size;
    offset = length - mStart;
    return true;
}

bool cKWDBPFStore::FreeSpace(uint32 offset, uint32 size) {
    if (offset == 0 || size == 0)
        return true;
    // Space that cannot be noted free for want of memory stays unused: the file keeps the bytes, and
    // the record being replaced or removed (a step that must not fail half way) is not harmed.
    try {
        if (mHeaderUnconfirmed || mCommitted.count(offset) != 0)
            mPendingFree.push_back({offset, size});
        else
            mHoles.Insert(offset, size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    mHolesDirty = true;
    return true;
}

bool cKWDBPFStore::GetFreeSpaceMetrics(uint32& count, uint32& total) const {
    count = 0;
    total = 0;
    if (!mOpen)
        return false;
    uint64 sum = mHoles.TotalSize();
    for (const cKWDBPFHoleRecord& hole : mPendingFree)
        sum += hole.size;
    count = mHoles.Count() + uint32(mPendingFree.size());
    total = uint32(std::min<uint64>(sum, 0xFFFFFFFFull));
    return true;
}

bool cKWDBPFStore::ShouldCompactDatabase() {
    if (!mOpen)
        return false;
    const uint32 fileLength = FileLength();
    if (fileLength == kJNInvalidSize || fileLength < mStart)
        return false;
    const uint64 length = fileLength - mStart;
    uint64 free = mHoles.TotalSize();
    for (const cKWDBPFHoleRecord& hole : mPendingFree)
        free += hole.size;
    if (free >= length)
        return false;
    return float(free) / float(length - free) > mCompactionRatio;
}

// ---------------------------------------------------------------------------------------------
// Flushing

bool cKWDBPFStore::WriteEmptyHeaderRecord(bool commit) {
    mHeader = DBPFMakeEmptyHeader(mNextUserMajor, mNextUserMinor, gClock.load()());
    uint8 bytes[kDBPFHeaderSize];
    DBPFEncodeHeader(mHeader, bytes);
    return WriteFileSpan(bytes, 0, kDBPFHeaderSize) && SetFileLength(mStart + kDBPFHeaderSize) &&
           (!commit || Kept(mFile->Sync()));
}

bool cKWDBPFStore::WriteHeaderRecord() {
    cKWDBPFHeaderRecord header = mHeader;
    header.identifier = kPackedFileHeaderFileIdentifier;
    header.majorVersion = kDBPFMajorVersion;
    header.minorVersion = kDBPFMinorVersion;
    header.userMajorVersion = mNextUserMajor;
    header.userMinorVersion = mNextUserMinor;
    header.modificationTime = gClock.load()();
    uint8 bytes[kDBPFHeaderSize];
    DBPFEncodeHeader(header, bytes);
    return WriteFileSpan(bytes, 0, kDBPFHeaderSize);
}

bool cKWDBPFStore::WriteCompressedSetRecord() {
    if (!mCompressedDirty)
        return true;
    // An empty set is no record at all, so that the file never holds an empty one.
    if (mCompressed.empty()) {
        RemoveEntry(kDBPFCompressedSetKey);
        mCompressedDirty = false;
        return true;
    }
    const std::vector<uint8> bytes = DBPFEncodeCompressedSet(mCompressed);
    if (!StoreRecord(kDBPFCompressedSetKey, bytes.data(), uint32(bytes.size()), false))
        return false;
    mCompressedDirty = false;
    return true;
}

bool cKWDBPFStore::WriteIndexRecord() {
    if (!mIndexDirty)
        return true;
    const std::vector<uint8> bytes = DBPFEncodeIndex(mIndex);
    const uint32 size = uint32(bytes.size());
    uint32 offset = 0;
    if (size != 0) {
        // Always fresh space: the committed index stays readable until the new header is written.
        if (!AllocateSpace(offset, size))
            return false;
        if (!WriteFileSpan(bytes.data(), offset, size)) {
            FreeSpace(offset, size);
            return false;
        }
    }
    const cKWDBPFRecordDataInfo old = IndexRecordArea();
    FreeSpace(old.offset, old.size);
    mHeader.indexCount = uint32(mIndex.size());
    mHeader.indexOffset = offset;
    mHeader.indexSize = size;
    mIndexDirty = false;
    return true;
}

bool cKWDBPFStore::WriteHoleRecord() {
    if (!mHolesDirty && mPendingFree.empty())
        return true;
    const cKWDBPFRecordDataInfo old = HoleRecordArea();
    mHeader.holeCount = mHeader.holeOffset = mHeader.holeSize = 0;
    FreeSpace(old.offset, old.size);
    // The record lists the holes as they will be once this flush is committed: the free holes and
    // the areas the old state still uses.
    auto future = [this] {
        cKWDBPFHoleList list = mHoles;
        for (const cKWDBPFHoleRecord& hole : mPendingFree)
            list.Insert(hole.offset, hole.size);
        return list;
    };
    cKWDBPFHoleList list = future();
    if (!list.Empty()) {
        uint32 offset = 0;
        const uint32 size = list.Count() * kDBPFHoleEntrySize;
        if (!AllocateSpace(offset, size))
            return false;
        // Taking the space may have used up or split a hole; the list can only have shrunk.
        list = future();
        if (!list.Empty()) {
            const std::vector<uint8> bytes = DBPFEncodeHoles(list);
            if (!WriteFileSpan(bytes.data(), offset, uint32(bytes.size()))) {
                FreeSpace(offset, size);
                return false;
            }
            mHeader.holeCount = list.Count();
            mHeader.holeOffset = offset;
            mHeader.holeSize = uint32(bytes.size());
        }
    }
    mHolesDirty = false;
    return true;
}

cKWDBPFStore::cCommitted cKWDBPFStore::PrepareCommit() const {
    cCommitted next;
    next.holes = mHoles;
    for (const cKWDBPFHoleRecord& hole : mPendingFree)
        next.holes.Insert(hole.offset, hole.size);
    next.areas.reserve(mIndex.size() + 2);
    for (const auto& [key, data] : mIndex) {
        if (data.size != 0)
            next.areas.insert(data.offset);
    }
    for (const cKWDBPFRecordDataInfo& area : {IndexRecordArea(), HoleRecordArea()}) {
        if (area.size != 0)
            next.areas.insert(area.offset);
    }
    return next;
}

void cKWDBPFStore::Commit(cCommitted&& next) noexcept {
    mHoles = std::move(next.holes);
    mPendingFree.clear();
    mCommitted = std::move(next.areas);
    mHeaderUnconfirmed = false;
}

void cKWDBPFStore::Commit() {
    Commit(PrepareCommit());
}

bool cKWDBPFStore::Flush(bool mayCompact) {
    const cCall call(*this);
    if (!mOpen || !mWritable)
        return true;
    // Out of memory, the flush fails as a failed write does, and the next one writes it all again:
    // nothing it needs memory for comes after the header that commits it. (It is called from the
    // destructor too, where an exception would end the program.)
    try {
        return FlushOnce(mayCompact);
    } catch (const std::bad_alloc&) {
        mIndexDirty = true;
        mHolesDirty = true;
        return FailForMemory(eDBPFError::kWriteFailed);
    }
}

bool cKWDBPFStore::FlushOnce(bool mayCompact) {
    if (!WriteCompressedSetRecord())
        return Fail(eDBPFError::kWriteFailed);
    if ((mHoleUseFlags & kHoleUseCompact) && mayCompact && ShouldCompactDatabase()) {
        CompactDatabase();
        if (!mOpen)
            return Fail(eDBPFError::kWriteFailed);
    }
    // Data, index and holes reach the disk before the header that points at them (a replacement
    // file reaches it whole at its commit).
    const auto sync = [this] { return mReplacementFile || Kept(mFile->Sync()); };
    bool ok = WriteIndexRecord() && WriteHoleRecord();
    std::optional<cCommitted> next;
    if (ok)
        next.emplace(PrepareCommit());
    ok = ok && ExtendToLength() && sync();
    if (ok) {
        // From the header's write on, a failure leaves it unknown which header the disk holds.
        mHeaderUnconfirmed = true;
        ok = WriteHeaderRecord() && sync();
    }
    if (!ok) {
        mIndexDirty = true;
        mHolesDirty = true;
        return Fail(eDBPFError::kWriteFailed);
    }
    Commit(std::move(*next));
    if (mRenameUnconfirmed) {
        std::string path;
        if (!JNPathToSystem(mPath, path) || !JNSyncFolderOf(path)) {
            NoteSystemError(errno);
            return Fail(eDBPFError::kWriteFailed);
        }
        mRenameUnconfirmed = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compaction

bool cKWDBPFStore::CompactEmptyDatabase() {
    mCompressed.clear();
    mCompressedDirty = false;
    mHeader.indexCount = mHeader.indexOffset = mHeader.indexSize = 0;
    mHeader.holeCount = mHeader.holeOffset = mHeader.holeSize = 0;
    // The header that lists nothing goes to the disk before the file is cut.
    if (!WriteHeaderRecord() || !Kept(mFile->Sync()) || !SetFileLength(mStart + kDBPFHeaderSize))
        return Fail(eDBPFError::kWriteFailed);
    mIndexDirty = false;
    mHolesDirty = false;
    // Nothing is left to list: the committed state holds no area, and no hole.
    Commit(cCommitted{});
    return true;
}

bool cKWDBPFStore::CopyInto(cKWDBPFStore& target) {
    std::vector<uint8> piece(kDBPFCopyPieceSize);
    for (const cKWDBPFIndexRecordTGI& entry : DBPFSortedIndex(mIndex)) {
        if (entry.key == kDBPFCompressedSetKey)
            continue;
        const cKWDBPFRecordDataInfo data = entry.data;
        auto copy = [&](uint32 offset) {
            for (uint32 done = 0; done < data.size;) {
                const uint32 n = std::min(kDBPFCopyPieceSize, data.size - done);
                if (!ReadFileSpan(piece.data(), data.offset + done, n) ||
                    !target.WriteFileSpan(piece.data(), offset + done, n))
                    return false;
                done += n;
            }
            return true;
        };
        // The record and its compressed mark go in together (a mark set apart can fail once the
        // record is in).
        uint32 listed = 0;
        if (!target.StoreRecordWith(entry.key, data.size, copy,
                                    IsCompressed(entry.key, &listed) ? listed : kJNInvalidSize))
            return false;
    }
    return true;
}

bool cKWDBPFStore::IsCompact() const {
    return mHoles.Empty() && mPendingFree.empty() && HoleRecordArea().size == 0;
}

bool cKWDBPFStore::CompactDatabase() {
    const cCall call(*this);
    if (mCompacting || !mOpen)
        return false;
    // Nothing to compact is success in every mode; the refusals are for work that would be done.
    if (IsCompact())
        return true;
    if (!IsWritable() || mStart != 0)
        return false;
    FlagGuard running(mCompacting);
    if (mIndex.empty())
        return CompactEmptyDatabase();

    cJNString temporary;
    if (!cJNFile::MakeReplacementFile(mPath, temporary)) {
        NoteSystemError(errno);
        return Fail(eDBPFError::kWriteFailed);
    }
    {
        cKWDBPFStore target;
        bool ok = false;
        bool outOfMemory = false;
        try {
            // The new file keeps the group and the permissions the user gave the old one.
            std::string path;
            if (JNPathToSystem(mPath, path))
                JNKeepGroupAndPermissions(path, temporary.str());
            target.SetPath(temporary);
            target.SetNextUserVersion(mNextUserMajor, mNextUserMinor);
            target.SetHoleUseFlags(0);
            target.SetReplacementFile(true);
            ok = target.Open(true);
            if (ok) {
                // The new file keeps what the header says of the database besides its layout.
                target.mHeader.flags = mHeader.flags;
                target.mHeader.creationTime = mHeader.creationTime;
                target.mHeader.indexVersion = mHeader.indexVersion;
                std::copy(std::begin(mHeader.reserved), std::end(mHeader.reserved), target.mHeader.reserved);
                ok = CopyInto(target);
            }
        } catch (const std::bad_alloc&) {
            ok = false;
            outOfMemory = true;
        }
        // Out of memory the new file is given up: flushing it would need memory too.
        if (outOfMemory)
            target.Abandon();
        else
            ok = target.Close() && ok;
        if (!ok) {
            // The new file's reason is the compaction's.
            NoteSystemError(target.GetSystemError());
            platform::RemoveFile(temporary.ToChar());
            return outOfMemory ? FailForMemory(eDBPFError::kWriteFailed) : Fail(eDBPFError::kWriteFailed);
        }
    }
    // The rename is the one step that switches files; when it fails the old file and this store
    // are untouched. When the folder could not be synced after it, the compacted file is the one
    // under the path all the same: the store follows it, and the failure is reported.
    // Out of memory the commit fails before the rename with the new file gone (errno ENOMEM).
    bool renamed = false;
    const bool committed = cJNFile::CommitReplacementFile(temporary, mPath, renamed);
    const int commitError = committed ? 0 : errno;
    if (!renamed) {
        NoteSystemError(commitError);
        return Fail(eDBPFError::kWriteFailed);
    }
    // The old file stays held until the compacted one is, so that no other store can take up
    // writing between the two.
    const uint64 oldDevice = mClaimDevice;
    const uint64 oldInode = mClaimInode;
    const bool heldOld = mClaimed;
    mClaimed = false;
    mFile->Close();
    mFile.reset();
    mOpen = false;
    Reset();
    // A reopen that runs out of memory leaves the store closed, and the old file's hold goes all the
    // same.
    bool reopened = false;
    bool reopenHadNoMemory = false;
    try {
        reopened = Open(true);
    } catch (const std::bad_alloc&) {
        reopenHadNoMemory = true;
    }
    if (heldOld && !(mClaimed && mClaimDevice == oldDevice && mClaimInode == oldInode))
        ReleaseWriter(oldDevice, oldInode);
    if (reopenHadNoMemory)
        return FailForMemory(eDBPFError::kWriteFailed);
    // Compaction stays allowed: holes never merge, and each flush writes a hole record an entry
    // longer than the last, which fits none of them, so a file kept open and flushed over and over
    // would grow with the square of the flushes. A later flush compacts again once the holes pass
    // the ratio, which bounds the copying to a share of what was written since.
    if (reopened && !committed) {
        mRenameUnconfirmed = true;
        NoteSystemError(commitError);
        return Fail(eDBPFError::kWriteFailed);
    }
    return reopened;
}

// ---------------------------------------------------------------------------------------------
// Use counting

bool cKWDBPFStore::EnableUsedTypeAndGroupCounting(bool on) {
    if (on == mCountUse)
        return true;
    if (!on) {
        mCountUse = false;
        mTypeUse.clear();
        mGroupUse.clear();
        return true;
    }
    // The index is counted aside and the counts taken in whole: out of memory part way, counting
    // stays off, and the counts are worked out from the index when asked for, as before.
    std::unordered_map<uint32, int32> types;
    std::unordered_map<uint32, int32> groups;
    try {
        for (const auto& [key, data] : mIndex) {
            ++types[key.type];
            ++groups[key.group];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    mTypeUse.swap(types);
    mGroupUse.swap(groups);
    mCountUse = true;
    return true;
}

uint32 cKWDBPFStore::GetUsedTypeCount(const std::vector<cKWDBPFKeyTGI>& extra) const {
    if (!mTypeUse.empty())
        return uint32(mTypeUse.size());
    std::set<uint32> types;
    for (const auto& [key, data] : mIndex)
        types.insert(key.type);
    for (const cKWDBPFKeyTGI& key : extra)
        types.insert(key.type);
    return uint32(types.size());
}

uint32 cKWDBPFStore::GetUsedGroupCount(const std::vector<cKWDBPFKeyTGI>& extra) const {
    if (!mGroupUse.empty())
        return uint32(mGroupUse.size());
    std::set<uint32> groups;
    for (const auto& [key, data] : mIndex)
        groups.insert(key.group);
    for (const cKWDBPFKeyTGI& key : extra)
        groups.insert(key.group);
    return uint32(groups.size());
}
