#include "persist/packed/packed_file_segment.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "os/file_probes.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/dbpf_format.h"
#include "persist/packed/packed_file_records.h"
#include "persist/records/record_as_file.h"
#include "persist/records/segment_lock_hold.h"
#include "persist/resources/kw_persist_resource_key_filter.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_same_file.h"

namespace {

cKWDBPFKeyTGI ToTGI(const cKWPersistResourceKey& key) {
    return {key.mType, key.mGroup, key.mInstance};
}

cKWPersistResourceKey ToKey(const cKWDBPFKeyTGI& key) {
    return {key.type, key.group, key.instance};
}

constexpr uint32 kExportPieceSize = 1024;

// Whether the two paths name one file, by whatever links or spellings.
bool IsSameFile(const cIKWString& a, const cIKWString& b) {
    std::string first;
    std::string second;
    return JNPathToSystem(a, first) && JNPathToSystem(b, second) && JNSameFile(first.c_str(), second.c_str());
}

} // namespace

cKWDBSegmentPackedFile::cKWDBSegmentPackedFile() = default;

cKWDBSegmentPackedFile::~cKWDBSegmentPackedFile() {
    Shutdown();
}

bool cKWDBSegmentPackedFile::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWDBSegmentPackedFileIID) {
        *out = static_cast<cIKWDBSegmentPackedFile*>(this);
        AddRef();
        return true;
    }
    return cKWPersistDBSegment::QueryInterface(iid, out);
}

void cKWDBSegmentPackedFile::FinalRelease() {
    if (IsOpen())
        Close();
    if (mInitialised)
        Shutdown();
    cKWPersistDBSegment::FinalRelease();
}

bool cKWDBSegmentPackedFile::Init() {
    mInitialised = true;
    return true;
}

bool cKWDBSegmentPackedFile::Init(uint32 segmentId, const cIKWString* path, bool) {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (path)
        mStore.SetPath(*path);
    mSegmentID = segmentId;
    return true;
}

bool cKWDBSegmentPackedFile::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (IsOpen())
        Close();
    return true;
}

bool cKWDBSegmentPackedFile::Open(bool read, bool write) {
    if (IsOpen() || !mInitialised || (!read && !write))
        return false;
    const bool ok = mStore.Open(write);
    mLastError = mStore.GetLastError();
    return ok;
}

bool cKWDBSegmentPackedFile::Close() {
    // Under the segment's lock, as the folder segments close: a thread that still holds the segment
    // (found through the resource manager before it was unregistered) finishes the operation under
    // way on the open file, and its later ones find the segment closed.
    cJNLock lock(CriticalSection());
    if (!IsOpen())
        return true;
    const bool recordsOk = CloseOpenRecords();
    const bool ok = mStore.Close();
    return recordsOk && ok;
}

void cKWDBSegmentPackedFile::Abandon() {
    cJNLock lock(CriticalSection());
    while (IsOpen() && !mOpenRecords.empty()) {
        cKWDBRecordPackedFile* record = mOpenRecords.begin()->second;
        FinishRecord(static_cast<cKWPersistDBSerialRecord*>(record)->AsIKWPersistDBRecord(), false);
    }
    mStore.Abandon();
}

bool cKWDBSegmentPackedFile::Flush() {
    cJNLock lock(CriticalSection());
    if (!mStore.IsWritable())
        return true;
    return mStore.Flush(mOpenRecords.empty());
}

bool cKWDBSegmentPackedFile::GetPath(cIKWString& path) const {
    path.Copy(mStore.GetPath());
    return true;
}

bool cKWDBSegmentPackedFile::SetPath(const cIKWString& path) {
    cJNLock lock(CriticalSection());
    return mStore.SetPath(path);
}

uint32 cKWDBSegmentPackedFile::GetRecordCount(cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(CriticalSection());
    if (!IsOpen())
        return 0;
    return filter ? GetResourceKeyList(nullptr, filter) : mStore.RecordCount();
}

uint32 cKWDBSegmentPackedFile::GetResourceKeyList(cIKWPersistResourceKeyList* list,
                                                  cIKWPersistResourceKeyFilter* filter) {
    // Under the lock, as every operation: a close on another thread waits for the walk of the index.
    cJNLock lock(CriticalSection());
    if (!IsOpen())
        return 0;
    uint32 count = 0;
    for (const cKWDBPFKeyTGI& tgi : mStore.Keys()) {
        const cKWPersistResourceKey key = ToKey(tgi);
        if (filter && !filter->IsKeyIncluded(key))
            continue;
        if (list)
            list->Insert(key);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Settings and raw access

bool cKWDBSegmentPackedFile::GetCurrentUserVersion(uint32& major, uint32& minor) {
    cJNLock lock(CriticalSection());
    major = mStore.Header().userMajorVersion;
    minor = mStore.Header().userMinorVersion;
    return true;
}

bool cKWDBSegmentPackedFile::GetNextUserVersion(uint32& major, uint32& minor) {
    cJNLock lock(CriticalSection());
    mStore.GetNextUserVersion(major, minor);
    return true;
}

bool cKWDBSegmentPackedFile::SetNextUserVersion(uint32 major, uint32 minor) {
    cJNLock lock(CriticalSection());
    mStore.SetNextUserVersion(major, minor);
    return true;
}

bool cKWDBSegmentPackedFile::SetFileBuffering(uint32 readSize, uint32 writeSize) {
    cJNLock lock(CriticalSection());
    return mStore.SetFileBuffering(readSize, writeSize);
}

bool cKWDBSegmentPackedFile::SetHoleUseFlags(int32 flags) {
    cJNLock lock(CriticalSection());
    mStore.SetHoleUseFlags(flags);
    return true;
}

bool cKWDBSegmentPackedFile::SetHoleCompactionMinimumRatio(float ratio) {
    mStore.SetHoleCompactionMinimumRatio(ratio);
    return true;
}

bool cKWDBSegmentPackedFile::IsRecordOpen(const cKWPersistResourceKey& key) {
    cJNLock lock(CriticalSection());
    return mOpenRecords.count(key) != 0;
}

bool cKWDBSegmentPackedFile::GetRecordAsIKWFile(cIKWPersistDBRecord* record, cIKWFile** out) {
    cJNLock lock(CriticalSection());
    if (!record || !IsRecordOpen(record->GetKey()))
        return false;
    return ::GetRecordAsIKWFile(record, out);
}

uint32 cKWDBSegmentPackedFile::GetRecordSizeRaw(const cKWPersistResourceKey& key) {
    cJNLock lock(CriticalSection());
    cKWDBPFRecordDataInfo data;
    return IsOpen() && mStore.Find(ToTGI(key), data) ? data.size : kJNInvalidSize;
}

uint32 cKWDBSegmentPackedFile::ReadRecordRaw(const cKWPersistResourceKey& key, void* buffer, uint32& size) {
    cJNLock lock(CriticalSection());
    const uint32 capacity = size;
    size = 0;
    cKWDBPFRecordDataInfo data;
    if (!IsOpen() || !mStore.Find(ToTGI(key), data))
        return kJNInvalidSize;
    if (!buffer)
        return mStore.GetRecordSize(ToTGI(key));
    const uint32 n = std::min(capacity, data.size);
    if (!mStore.ReadFileSpan(buffer, data.offset, n))
        return kJNInvalidSize;
    size = n;
    return n;
}

bool cKWDBSegmentPackedFile::WriteRecordRaw(const cKWPersistResourceKey& key, const void* data, uint32 size) {
    cJNLock lock(CriticalSection());
    if (mOpenRecords.count(key) != 0)
        return false;
    return mStore.StoreRecord(ToTGI(key), data, size, false);
}

uint32 cKWDBSegmentPackedFile::GetRecordPosition(const cKWPersistResourceKey& key) {
    cJNLock lock(CriticalSection());
    cKWDBPFRecordDataInfo data;
    return IsOpen() && mStore.Find(ToTGI(key), data) ? data.offset : kJNInvalidSize;
}

uint32 cKWDBSegmentPackedFile::GetUsedTypeCount() {
    cJNLock lock(CriticalSection());
    std::vector<cKWDBPFKeyTGI> open;
    for (const auto& [key, record] : mOpenRecords)
        open.push_back(ToTGI(key));
    return mStore.GetUsedTypeCount(open);
}

uint32 cKWDBSegmentPackedFile::GetUsedGroupCount() {
    cJNLock lock(CriticalSection());
    std::vector<cKWDBPFKeyTGI> open;
    for (const auto& [key, record] : mOpenRecords)
        open.push_back(ToTGI(key));
    return mStore.GetUsedGroupCount(open);
}

bool cKWDBSegmentPackedFile::EnableUsedTypeAndGroupCounting(bool on) {
    cJNLock lock(CriticalSection());
    return mStore.EnableUsedTypeAndGroupCounting(on);
}

bool cKWDBSegmentPackedFile::EnableCompressionForAllRecords(bool on) {
    cJNLock lock(CriticalSection());
    mStore.EnableCompressionForAllRecords(on);
    return true;
}

bool cKWDBSegmentPackedFile::EnableCompressionByType(uint32 type, bool on) {
    cJNLock lock(CriticalSection());
    mStore.EnableCompressionByType(type, on);
    return true;
}

bool cKWDBSegmentPackedFile::EnableCompressionByGroup(uint32 group, bool on) {
    cJNLock lock(CriticalSection());
    mStore.EnableCompressionByGroup(group, on);
    return true;
}

bool cKWDBSegmentPackedFile::GetRecordCompressed(const cKWPersistResourceKey& key) {
    cJNLock lock(CriticalSection());
    return mStore.IsCompressed(ToTGI(key));
}

bool cKWDBSegmentPackedFile::SetRecordCompressed(const cKWPersistResourceKey& key, bool compressed,
                                                 uint32 uncompressedSize) {
    cJNLock lock(CriticalSection());
    if (!mStore.IsWritable())
        return false;
    mStore.SetRecordCompressed(ToTGI(key), compressed, uncompressedSize);
    return true;
}

uint32 cKWDBSegmentPackedFile::GetCompressedRecordLength(const cKWPersistResourceKey& key) {
    cJNLock lock(CriticalSection());
    cKWDBPFRecordDataInfo data;
    if (!mStore.IsCompressed(ToTGI(key)) || !mStore.Find(ToTGI(key), data))
        return kJNInvalidSize;
    return data.size;
}

bool cKWDBSegmentPackedFile::GetModificationTime(uint32& created, uint32& modified) {
    cJNLock lock(CriticalSection());
    if (!IsOpen())
        return false;
    created = mStore.Header().creationTime;
    modified = mStore.Header().modificationTime;
    return true;
}

bool cKWDBSegmentPackedFile::ReadFileSpan(void* buffer, uint32 offset, uint32 length) {
    cJNLock lock(CriticalSection());
    return mStore.ReadFileSpan(buffer, offset, length);
}

bool cKWDBSegmentPackedFile::ReadFileSpanWithCount(void* buffer, uint32 offset, uint32& length) {
    cJNLock lock(CriticalSection());
    return mStore.ReadFileSpanWithCount(buffer, offset, length);
}

bool cKWDBSegmentPackedFile::WriteFileSpan(const void* data, uint32 offset, uint32 length) {
    cJNLock lock(CriticalSection());
    return mStore.WriteFileSpan(data, offset, length);
}

uint32 cKWDBSegmentPackedFile::IsDatabaseFile(const cIKWString& path, bool search) {
    return DBPFIsDatabaseFile(path, search);
}

bool cKWDBSegmentPackedFile::CompactDatabase() {
    cJNLock lock(CriticalSection());
    // Open records stand in the way only of a compaction that has something to do.
    if (!mOpenRecords.empty() && !mStore.IsCompact())
        return false;
    return mStore.CompactDatabase();
}

// ---------------------------------------------------------------------------------------------
// Record operations (called with the lock held)

cKWDBRecordPackedFile* cKWDBSegmentPackedFile::FindOpenRecord(const cKWPersistResourceKey& key) {
    const auto it = mOpenRecords.find(key);
    return it == mOpenRecords.end() ? nullptr : it->second;
}

bool cKWDBSegmentPackedFile::DoTestForRecord(const cKWPersistResourceKey& key) {
    cKWDBPFRecordDataInfo data;
    return IsOpen() && (mStore.Find(ToTGI(key), data) || mOpenRecords.count(key) != 0);
}

uint32 cKWDBSegmentPackedFile::DoGetRecordSize(const cKWPersistResourceKey& key) {
    if (!IsOpen())
        return kJNInvalidSize;
    if (mStore.IsWritable()) {
        if (cKWDBRecordPackedFile* record = FindOpenRecord(key)) {
            const uint32 size = record->GetSize();
            if (size != kJNInvalidSize)
                return size;
        }
    }
    return mStore.GetRecordSize(ToTGI(key));
}

uint32 cKWDBSegmentPackedFile::DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) {
    const uint32 capacity = size;
    size = 0;
    const cKWDBPFKeyTGI tgi = ToTGI(key);
    cKWDBPFRecordDataInfo data;
    if (!IsOpen() || !mStore.Find(tgi, data))
        return kJNInvalidSize;
    cKWDBRecordPackedFile* open = FindOpenRecord(key);
    if (open && open->GetKind() == cKWDBRecordPackedFile::kWrite)
        return kJNInvalidSize;
    if (!buffer)
        return mStore.GetRecordSize(tgi);
    if (mStore.IsCompressed(tgi)) {
        uint32 got = 0;
        mLastError = mStore.DecompressRecord(tgi, buffer, capacity, got);
        if (mLastError != eDBPFError::kNone)
            return kJNInvalidSize;
        size = got;
        return got;
    }
    const uint32 n = std::min(capacity, data.size);
    if (!mStore.ReadFileSpan(buffer, data.offset, n))
        return kJNInvalidSize;
    size = n;
    return n;
}

bool cKWDBSegmentPackedFile::HandOut(cKWDBRecordPackedFile* record, cIKWPersistDBRecord** out) {
    record->AddRef(); // the open records' reference
    try {
        mOpenRecords.emplace(record->GetKey(), record);
    } catch (...) { // out of memory: the record is not handed out, nor left alive
        record->Release();
        throw;
    }
    record->AddRef(); // the caller's
    *out = static_cast<cKWPersistDBSerialRecord*>(record)->AsIKWPersistDBRecord();
    return true;
}

bool cKWDBSegmentPackedFile::DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out,
                                          uint32 mode) {
    *out = nullptr;
    if (!IsOpen())
        return false;
    if (mode & kKWPersistOpenModeWrite)
        return DoOpenRecordForWrite(key, out);
    if (!(mode & kKWPersistOpenModeRead))
        return false;

    const auto range = mOpenRecords.equal_range(key);
    if (range.first != range.second) {
        // Share what the first record of the key holds.
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->GetKind() == cKWDBRecordPackedFile::kWrite)
                return false;
        }
        cKWDBRecordPackedFile* first = range.first->second;
        if (first->GetKind() == cKWDBRecordPackedFile::kMemory)
            return HandOut(
                new cKWDBReadRecordRAM(static_cast<cKWDBReadRecordRAM*>(first)->GetBlock(), key, this), out);
        auto* through = static_cast<cKWDBReadRecordPackedFile*>(first);
        return HandOut(new cKWDBReadRecordPackedFile(through->GetOffset(), through->GetSize(), key, this),
                       out);
    }

    const cKWDBPFKeyTGI tgi = ToTGI(key);
    cKWDBPFRecordDataInfo data;
    if (!mStore.Find(tgi, data))
        return false;
    auto block = std::make_shared<std::vector<uint8>>();
    if (mStore.IsCompressed(tgi)) {
        if (!mStore.ReadRecord(tgi, *block)) {
            mLastError = mStore.GetLastError();
            return false;
        }
        return HandOut(new cKWDBReadRecordRAM(std::move(block), key, this), out);
    }
    if (data.size > kInMemoryReadLimit)
        return HandOut(new cKWDBReadRecordPackedFile(data.offset, data.size, key, this), out);
    block->resize(data.size);
    if (!mStore.ReadFileSpan(block->data(), data.offset, data.size))
        return false;
    return HandOut(new cKWDBReadRecordRAM(std::move(block), key, this), out);
}

bool cKWDBSegmentPackedFile::DoCreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) {
    *out = nullptr;
    cKWDBPFRecordDataInfo data;
    if (!mStore.IsWritable() || mStore.Find(ToTGI(key), data) || mOpenRecords.count(key) != 0)
        return false;
    return HandOut(new cKWDBWriteRecordPackedFile(key, this), out);
}

bool cKWDBSegmentPackedFile::DoOpenRecordForWrite(const cKWPersistResourceKey& key,
                                                  cIKWPersistDBRecord** out) {
    *out = nullptr;
    if (!mStore.IsWritable() || mOpenRecords.count(key) != 0)
        return false;
    const cKWDBPFKeyTGI tgi = ToTGI(key);
    cKWDBPFRecordDataInfo data;
    if (!mStore.Find(tgi, data))
        return HandOut(new cKWDBWriteRecordPackedFile(key, this), out);
    if (mStore.IsCompressed(tgi)) {
        std::vector<uint8> bytes;
        if (!mStore.ReadRecord(tgi, bytes)) {
            mLastError = mStore.GetLastError();
            return false;
        }
        return HandOut(new cKWDBWriteRecordPackedFile(bytes.data(), uint32(bytes.size()), key, this), out);
    }
    auto* record = new cKWDBWriteRecordPackedFile(key, this);
    record->AddRef();
    bool ok = false;
    // Out of memory while it loads or is handed out, the record goes as one that did not load.
    try {
        const bool loaded = record->Load(data.offset, data.size);
        ok = loaded && HandOut(record, out);
        if (!loaded)
            record->DoPostClose();
    } catch (...) {
        record->DoPostClose();
        record->Release();
        throw;
    }
    record->Release();
    return ok;
}

bool cKWDBSegmentPackedFile::WriteRecordInternal(cKWDBRecordPackedFile* record,
                                                 const cKWPersistResourceKey& key) {
    if (!mStore.IsWritable())
        return false;
    auto* writer = static_cast<cKWDBWriteRecordPackedFile*>(record);
    const uint32 size = writer->GetSize();
    if (size == kJNInvalidSize)
        return false;
    const cKWDBPFKeyTGI tgi = ToTGI(key);
    if (mStore.ShouldRecordBeCompressed(tgi, size)) {
        std::vector<uint8> bytes;
        if (!writer->ReadAll(bytes))
            return false;
        return mStore.StoreRecord(tgi, bytes.data(), uint32(bytes.size()), true);
    }
    return mStore.StoreRecordWith(tgi, size,
                                  [&](uint32 offset) { return writer->WriteRecordToParent(offset, size); });
}

bool cKWDBSegmentPackedFile::FinishRecord(cIKWPersistDBRecord* record, bool commit) {
    if (!IsOpen() || !record)
        return false;
    const auto range = mOpenRecords.equal_range(record->GetKey());
    for (auto it = range.first; it != range.second; ++it) {
        cKWDBRecordPackedFile* open = it->second;
        if (static_cast<cKWPersistDBSerialRecord*>(open)->AsIKWPersistDBRecord() != record)
            continue;
        bool ok = true;
        if (commit && (open->GetAccessFlags() & kKWPersistRecordAccessWrite))
            ok = WriteRecordInternal(open, open->GetKey());
        mOpenRecords.erase(it);
        open->DoPostClose();
        open->Release();
        return ok;
    }
    return false;
}

bool cKWDBSegmentPackedFile::DoCloseRecord(cIKWPersistDBRecord* record) {
    return FinishRecord(record, true);
}

bool cKWDBSegmentPackedFile::DoAbortRecord(cIKWPersistDBRecord* record) {
    return FinishRecord(record, false);
}

bool cKWDBSegmentPackedFile::CloseOpenRecords() {
    if (!IsOpen())
        return false;
    bool ok = true;
    while (!mOpenRecords.empty()) {
        cKWDBRecordPackedFile* record = mOpenRecords.begin()->second;
        record->AddRef();
        ok = CloseRecord(static_cast<cKWPersistDBSerialRecord*>(record)->AsIKWPersistDBRecord()) && ok;
        record->Release();
    }
    return ok;
}

bool cKWDBSegmentPackedFile::DoDeleteRecord(const cKWPersistResourceKey& key) {
    if (mOpenRecords.count(key) != 0)
        return false;
    return mStore.DeleteRecord(ToTGI(key));
}

bool cKWDBSegmentPackedFile::DoWriteRecord(const cKWPersistResourceKey& key, const void* buffer,
                                           uint32 size) {
    if (mOpenRecords.count(key) != 0 || (size != 0 && !buffer))
        return false;
    return mStore.StoreRecord(ToTGI(key), buffer, size, true);
}

bool cKWDBSegmentPackedFile::WouldCompressRecord(const cKWPersistResourceKey& key, uint32 size) {
    cJNLock lock(CriticalSection());
    return mStore.IsWritable() && mStore.ShouldRecordBeCompressed(ToTGI(key), size);
}

bool cKWDBSegmentPackedFile::WriteRecords(const cKWPersistResourceKey* keys, const void* const* data,
                                          const uint32* sizes, uint32 count, cJNRefSpansAhead* const* ahead,
                                          bool quick, bool fast) {
    cJNLock lock(CriticalSection());
    // The records up to the first one WriteRecord would refuse.
    uint32 writable = 0;
    while (writable < count && mOpenRecords.count(keys[writable]) == 0 &&
           (sizes[writable] == 0 || data[writable] != nullptr))
        ++writable;
    // Out of memory the records are not written and std::bad_alloc goes on to the caller, whose
    // save fails for want of memory as any other part of it does.
    std::vector<cKWDBPFKeyTGI> tgis;
    tgis.reserve(writable);
    for (uint32 i = 0; i < writable; ++i)
        tgis.push_back(ToTGI(keys[i]));
    return mStore.StoreRecords(tgis.data(), data, sizes, writable, ahead, quick, fast) && writable == count;
}

// ---------------------------------------------------------------------------------------------
// Importing and exporting files

bool cKWDBSegmentPackedFile::DoWriteRecord(const cKWPersistResourceKey& key, const cIKWString& path) {
    cJNLock lock(CriticalSection());
    if (!mStore.IsWritable() || mOpenRecords.count(key) != 0)
        return false;
    cJNFile file(path);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return false;
    const uint32 length = file.Length();
    if (length == 0 || length == kJNInvalidSize)
        return false;
    const cKWDBPFKeyTGI tgi = ToTGI(key);
    if (mStore.ShouldRecordBeCompressed(tgi, length)) {
        std::vector<uint8> bytes(length);
        return file.Read(bytes.data(), length) && mStore.StoreRecord(tgi, bytes.data(), length, true);
    }
    std::vector<uint8> piece(kDBPFCopyPieceSize);
    return mStore.StoreRecordWith(tgi, length, [&](uint32 offset) {
        for (uint32 done = 0; done < length;) {
            const uint32 n = std::min(kDBPFCopyPieceSize, length - done);
            if (!file.Read(piece.data(), n) || !mStore.WriteFileSpan(piece.data(), offset + done, n))
                return false;
            done += n;
        }
        return true;
    });
}

bool cKWDBSegmentPackedFile::DoReadRecord(const cKWPersistResourceKey& key, const cIKWString& path) {
    const uint32 size = GetRecordSize(key);
    if (size == kJNInvalidSize)
        return false;
    cJNString target(path);
    if (!IsFullPath(target)) {
        cJNString full;
        if (!ResolvePath(full, target, nullptr))
            return false;
        target = full;
    }
    cJNString folder;
    cJNFile::GetPathDirectory(target, folder);
    if (!folder.empty() && !cJNDirectory::DoesDirectoryExist(folder) &&
        !cJNDirectory::CreateDirectoryA(folder))
        return false;

    // Written beside the target and renamed into place, so a failure leaves no partial file. The new
    // file keeps the group and the permissions the user gave the one it replaces.
    std::string systemTarget;
    cJNString temporary;
    if (!JNPathToSystem(target, systemTarget) || !cJNFile::MakeReplacementFile(target, temporary))
        return false;
    JNKeepGroupAndPermissions(systemTarget, temporary.str());
    bool ok = false;
    {
        cJNFile file(temporary);
        cIKWPersistDBRecord* record = nullptr;
        if (file.Open(cIKWFile::kAccessWrite, cIKWFile::kOpenAlways, cIKWFile::kShareRead) &&
            OpenRecord(key, &record, kKWPersistOpenModeRead)) {
            std::vector<uint8> piece(kExportPieceSize);
            ok = record->GetSize() == size;
            for (uint32 done = 0; ok && done < size;) {
                const uint32 n = std::min(kExportPieceSize, size - done);
                ok = record->GetFieldVoid(piece.data(), n) && file.Write(piece.data(), n);
                done += n;
            }
            ok = file.Close() && ok;
            if (!CloseRecord(&record))
                record->Release();
        }
    }
    if (!ok) {
        cJNFile::Remove(temporary);
        return false;
    }
    return cJNFile::CommitReplacementFile(temporary, target);
}

// ---------------------------------------------------------------------------------------------
// Copying records between segments

bool cKWDBSegmentPackedFile::WriteCompressedBlock(const cKWPersistResourceKey& key, const void* block,
                                                  uint32 size, uint32 uncompressedSize) {
    cJNLock lock(CriticalSection());
    if (mOpenRecords.count(key) != 0 || size == 0 || block == nullptr)
        return false;
    return mStore.StoreRecordWith(
        ToTGI(key), size, [&](uint32 offset) { return mStore.WriteFileSpan(block, offset, size); },
        uncompressedSize);
}

bool cKWDBSegmentPackedFile::CopyRecord(cIKWPersistDBSegment& other, const cKWPersistResourceKey& key,
                                        bool fromOther) {
    cIKWPersistDBSegment* source = fromOther ? &other : this;
    cIKWPersistDBSegment* target = fromOther ? this : &other;
    // Out of memory, the record is not copied; the target keeps what it had under the key.
    try {
        if (!source->TestForRecord(key))
            return false;
        cIKWDBSegmentPackedFile* packed = nullptr;
        if (other.QueryInterface(kIKWDBSegmentPackedFileIID, reinterpret_cast<void**>(&packed))) {
            const cJNAutoRefCount<cIKWDBSegmentPackedFile> held(packed);
            packed->Release();
            cIKWDBSegmentPackedFile* from = fromOther ? packed : this;
            auto* to = dynamic_cast<cKWDBSegmentPackedFile*>(
                fromOther ? static_cast<cIKWDBSegmentPackedFile*>(this) : packed);
            if (to != nullptr && from->GetRecordCompressed(key)) {
                // A compressed record travels as its stored block, stored and marked compressed in one
                // step: a record marked apart from its bytes could be flushed between the two, and
                // its block read back as the record.
                const uint32 stored = from->GetRecordSizeRaw(key);
                const uint32 uncompressed = source->GetRecordSize(key);
                if (stored != kJNInvalidSize && uncompressed != kJNInvalidSize && stored != 0) {
                    std::vector<uint8> bytes(stored);
                    uint32 got = stored;
                    if (from->ReadRecordRaw(key, bytes.data(), got) == stored && got == stored &&
                        to->WriteCompressedBlock(key, bytes.data(), stored, uncompressed))
                        return true;
                }
            }
        }
        const uint32 size = source->GetRecordSize(key);
        if (size == kJNInvalidSize || size >= kDBPFMaxCompressSize * 16)
            return false;
        std::vector<uint8> bytes(size);
        uint32 got = size;
        return source->ReadRecord(key, bytes.data(), got) == size && got == size &&
               target->WriteRecord(key, bytes.data(), size);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool cKWDBSegmentPackedFile::CopyDatabaseRecord(cIKWPersistDBSegment* other, const cKWPersistResourceKey& key,
                                                bool fromOther, bool keepSource) {
    // Within one file, refused as for many records: a move would delete the record it copied.
    if (!other || (HoldsFileOf(*other) && (mStore.IsWritable() || !keepSource)))
        return false;
    cJNLock lock(CriticalSection());
    if (!CopyRecord(*other, key, fromOther))
        return false;
    // A move lets go of the source's record only once the copy is on the target's disk: a power cut
    // leaves the record in one file or in both, never in neither.
    if (!keepSource) {
        cIKWPersistDBSegment* source = fromOther ? other : this;
        cIKWPersistDBSegment* target = fromOther ? this : other;
        if (!target->Flush())
            return false;
        source->DeleteRecord(key);
    }
    return true;
}

bool cKWDBSegmentPackedFile::HoldsFileOf(cIKWPersistDBSegment& other) {
    if (&other == static_cast<cIKWPersistDBSegment*>(this))
        return true;
    void* face = nullptr;
    if (!IsOpen() || !other.QueryInterface(kIKWDBSegmentPackedFileIID, &face))
        return false;
    static_cast<cIKWDBSegmentPackedFile*>(face)->Release();
    cJNString path;
    return other.IsOpen() && other.GetPath(path) && IsSameFile(mStore.GetPath(), path);
}

uint32 cKWDBSegmentPackedFile::CopyDatabaseRecords(cIKWPersistDBSegment* other,
                                                   cIKWPersistResourceKeyFilter* filter, bool fromOther,
                                                   bool keepSource) {
    if (!other || (HoldsFileOf(*other) && (mStore.IsWritable() || !keepSource)))
        return 0;
    // Two segments that copy to each other at once would each hold one lock and wait for the other:
    // both locks are taken in one order, the segment at the lower address first.
    cIKWPersistDBSegment* const self = this;
    const bool otherFirst = std::less<const void*>()(other, self);
    std::optional<cKWSegmentLockHold> otherLock;
    if (otherFirst)
        otherLock.emplace(other);
    cJNLock lock(CriticalSection());
    if (!otherFirst)
        otherLock.emplace(other);
    std::vector<cKWPersistResourceKey> keys;
    std::vector<cKWPersistResourceKey> copied;
    // Out of memory for the list of keys, nothing is copied.
    try {
        if (fromOther) {
            struct Collect final : cIKWPersistResourceKeyList {
                std::vector<cKWPersistResourceKey>& keys;
                explicit Collect(std::vector<cKWPersistResourceKey>& k) : keys(k) {}
                bool QueryInterface(uint32, void**) override { return false; }
                uint32 AddRef() override { return 1; }
                uint32 Release() override { return 1; }
                bool Insert(const cKWPersistResourceKey& key) override {
                    keys.push_back(key);
                    return true;
                }
                bool Insert(const cIKWPersistResourceKeyList& other) override {
                    for (uint32 i = 0; i < other.Size(); ++i)
                        keys.push_back(other.GetKey(i));
                    return true;
                }
                bool Erase(const cKWPersistResourceKey&) override { return true; }
                bool EraseAll() override {
                    keys.clear();
                    return true;
                }
                void EnumKeys(EnumCallback callback, void* context) const override {
                    for (const cKWPersistResourceKey& key : keys)
                        callback(key, context);
                }
                bool IsPresent(const cKWPersistResourceKey& key) const override {
                    return std::find(keys.begin(), keys.end(), key) != keys.end();
                }
                uint32 Size() const override { return uint32(keys.size()); }
                const cKWPersistResourceKey& GetKey(uint32 index) const override { return keys[index]; }
            } collect(keys);
            other->GetResourceKeyList(&collect, filter);
        } else {
            for (const cKWDBPFKeyTGI& tgi : mStore.Keys()) {
                const cKWPersistResourceKey key = ToKey(tgi);
                if (!filter || filter->IsKeyIncluded(key))
                    keys.push_back(key);
            }
        }
        copied.reserve(keys.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (const cKWPersistResourceKey& key : keys)
        if (CopyRecord(*other, key, fromOther))
            copied.push_back(key);
    if (keepSource)
        return uint32(copied.size());
    // A move lets go of the source's records only once the copies are on the target's disk: a power
    // cut leaves each record in one file or in both, never in neither. When the target cannot be
    // flushed the source keeps every record, and nothing counts as moved.
    cIKWPersistDBSegment* source = fromOther ? other : static_cast<cIKWPersistDBSegment*>(this);
    cIKWPersistDBSegment* target = fromOther ? static_cast<cIKWPersistDBSegment*>(this) : other;
    if (!target->Flush())
        return 0;
    for (const cKWPersistResourceKey& key : copied)
        source->DeleteRecord(key);
    return uint32(copied.size());
}

uint32 cKWDBSegmentPackedFile::CopyDatabaseRecords(const cIKWString& path,
                                                   cIKWPersistResourceKeyFilter* filter, bool fromOther,
                                                   bool keepSource) {
    cJNLock lock(CriticalSection());
    if ((mStore.IsWritable() || !keepSource) && IsOpen() && IsSameFile(mStore.GetPath(), path))
        return kJNInvalidSize;
    cJNAutoRefCount<cKWDBSegmentPackedFile> other;
    uint32 count = kJNInvalidSize;
    const bool readOnly = fromOther && keepSource;
    try {
        other = new cKWDBSegmentPackedFile();
        if (other->Init() && other->SetPath(path) && other->Open(true, !readOnly)) {
            count = CopyDatabaseRecords(other, filter, fromOther, keepSource);
            if (!other->Close() && !readOnly)
                count = kJNInvalidSize;
        }
    } catch (const std::bad_alloc&) {
        count = kJNInvalidSize;
    }
    if (other)
        other->Shutdown();
    return count;
}

std::string PackedFileOpenFailureText(cIKWPersistDBSegment& segment, const cJNString& path, int* systemError) {
    std::string text = "the file was refused";
    cIKWDBSegmentPackedFile* packed = nullptr;
    if (segment.QueryInterface(kIKWDBSegmentPackedFileIID, reinterpret_cast<void**>(&packed))) {
        if (auto* concrete = dynamic_cast<cKWDBSegmentPackedFile*>(packed))
            text = DBPFErrorText(concrete->GetLastError());
        packed->Release();
    }
    // Opened, not only asked about: a file may be readable and still not open.
    const int error = platform::OpenForReadingError(path.ToChar());
    if (error != 0)
        text += std::string(" (") + std::strerror(error) + ")";
    if (systemError != nullptr)
        *systemError = error;
    return text;
}
