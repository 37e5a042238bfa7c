#include "persist/savegame/vx9_com_serializer.h"

#include <algorithm>

#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "persist/kw_persist_db_segment.h"
#include "persist/savegame/vx9_db_segment_streams.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/data/jn_crc.h"

namespace {

constexpr uint32 kEntryHeaderSize = 12;
constexpr uint32 kIndexHeaderSize = 12;

cKWPersistResourceKey ClassKey(uint32 classId) {
    return cKWPersistResourceKey(classId, cVX9COMSerializer::kClassRecordGroup, 0);
}

cKWPersistResourceKey IndexKey() {
    return cKWPersistResourceKey(cVX9COMSerializer::kIndexRecordType, cVX9COMSerializer::kClassRecordGroup, 0);
}

// Reads a whole record of the segment; false when it is missing or cannot be read in full.
bool ReadWholeRecord(cIKWPersistDBSegment& segment, const cKWPersistResourceKey& key, std::vector<uint8>& out) {
    const uint32 size = segment.GetRecordSize(key);
    if (size == kJNInvalidSize)
        return false;
    out.assign(size, 0);
    uint32 got = size;
    return size == 0 || (segment.ReadRecord(key, out.data(), got) == size && got == size);
}

} // namespace

cVX9COMSerializer::cVX9COMSerializer() = default;

cVX9COMSerializer::~cVX9COMSerializer() { Reset(); }

bool cVX9COMSerializer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9COMSerializerIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVX9COMSerializer*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVX9COMSerializer::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9COMSerializer::EntryCRC(const uint8* fromObjectId, uint32 entrySize) {
    const uint32 length = std::min(entrySize - 8, kMaxCRCDataLength);
    return nJNHash::CRC32(fromObjectId, length);
}

bool cVX9COMSerializer::Open(cIVX9DBSegment* segment, int32 mode) {
    if (IsOpen())
        Close();
    if (!segment || (mode != kVX9SerializerLoad && mode != kVX9SerializerSave))
        return false;
    cIKWPersistDBSegment* persist = segment->AsIKWPersistDBSegment();
    if (!persist || !persist->IsOpen())
        return false;
    mSegment = segment;
    mMode = mode;
    return true;
}

bool cVX9COMSerializer::Close() {
    bool result = true;
    if (mMode == kVX9SerializerSave && !mSaved)
        result = SaveClassObjects();
    Reset();
    return result;
}

void cVX9COMSerializer::Reset() {
    // Objects may release others as they go; empty the maps before letting go of them.
    std::map<uint32, cClassInfo> classes;
    classes.swap(mClasses);
    mIds.clear();
    classes.clear();
    mNextId = 1;
    mMode = kVX9SerializerClosed;
    mObjectCount = 0;
    mLoaded = false;
    mSaved = false;
    mSaveFailed = false;
    mLoadDepth = 0;
    mSegment = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool cVX9COMSerializer::WriteKWSerializable(cIKWOStream& stream, cIKWSerializable* object) {
    if (!IsOpen() || mMode != kVX9SerializerSave)
        return false;
    if (!object) {
        stream.SetUint32(0);
        return !stream.GetError();
    }
    auto [it, isNew] = mIds.try_emplace(object, mNextId);
    if (isNew) {
        if (mNextId == 0) { // every id of the save is taken
            mIds.erase(it);
            return false;
        }
        ++mNextId;
    }
    const uint32 id = it->second;
    const uint32 classId = object->GetKWCLSID();
    stream.SetUint32(id);
    stream.SetUint32(classId);
    if (isNew) {
        cClassInfo& info = mClasses[classId];
        info.objects[id].object = object;
        info.order.push_back(id);
        ++info.count;
        ++mObjectCount;
    }
    return !stream.GetError();
}

bool cVX9COMSerializer::SaveClassObjects() {
    if (mMode != kVX9SerializerSave || mSaved)
        return true;
    if (mSaveFailed || !IsOpen())
        return false;
    if (mObjectCount == 0) {
        mSaved = true;
        return true;
    }

    uint32 processed = 0;
    while (processed != mObjectCount) {
        const uint32 before = processed;
        // Classes that objects being written register join the map, and so this pass or the next.
        for (auto& [classId, info] : mClasses) {
            if (info.written < info.order.size() && !WriteClassPass(classId, info, processed)) {
                mSaveFailed = true;
                return false;
            }
        }
        mSegment->SetPercentageCompletion(100.0f * float(processed) / float(mObjectCount));
        if (processed == before) { // cannot happen while the counts agree; never loop on it
            mSaveFailed = true;
            return false;
        }
    }

    cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
    for (auto& [classId, info] : mClasses) {
        if (!persist->WriteRecord(ClassKey(classId), info.bytes->data(), static_cast<uint32>(info.bytes->size()))) {
            mSaveFailed = true;
            return false;
        }
    }
    if (!WriteIndex()) {
        mSaveFailed = true;
        return false;
    }
    mSaved = true;
    return true;
}

bool cVX9COMSerializer::WriteClassPass(uint32 classId, cClassInfo& info, uint32& processed) {
    (void)classId;
    if (!info.bytes)
        info.bytes = std::make_shared<std::vector<uint8>>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(info.bytes));
    cJNAutoRefCount<cVX9DBSegmentOStream> stream(new cVX9DBSegmentOStream);
    if (!stream->OpenOnRecord(mSegment, record))
        return false;

    while (info.written < info.order.size()) {
        const uint32 id = info.order[info.written];
        cJNAutoRefCount<cIKWSerializable> object(info.objects[id].object);
        const uint32 start = record->GetPosition();
        const uint8 header[kEntryHeaderSize] = {};
        if (!record->SetFieldVoid(header, kEntryHeaderSize))
            return false;
        bool written = false;
        try {
            written = object->Write(*stream);
        } catch (...) {
            written = false;
        }
        if (!written || stream->GetError())
            return false;
        const uint32 end = record->GetPosition();
        if (end < start + kEntryHeaderSize || !record->SetSize(end))
            return false;
        uint8* entry = info.bytes->data() + start;
        const uint32 size = end - start;
        store_le32(entry, size);
        store_le32(entry + 8, id);
        store_le32(entry + 4, EntryCRC(entry + 8, size));
        ++info.written;
        ++processed;
    }
    return true;
}

bool cVX9COMSerializer::WriteIndex() {
    std::vector<uint8> bytes(kIndexHeaderSize + 8 * mClasses.size());
    store_le32(bytes.data(), kIndexVersion);
    store_le32(bytes.data() + 4, static_cast<uint32>(mClasses.size()));
    store_le32(bytes.data() + 8, mObjectCount);
    uint8* p = bytes.data() + kIndexHeaderSize;
    for (const auto& [classId, info] : mClasses) {
        store_le32(p, classId);
        store_le32(p + 4, info.count);
        p += 8;
    }
    return mSegment->AsIKWPersistDBSegment()->WriteRecord(IndexKey(), bytes.data(),
                                                          static_cast<uint32>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Loading

bool cVX9COMSerializer::LoadClassObjects() {
    if (!IsOpen() || mMode != kVX9SerializerLoad || mLoaded)
        return false;
    mLoaded = true;
    if (!ReadIndex())
        return false;

    bool status = true;
    const auto n = static_cast<uint32>(mClasses.size());
    uint32 k = 0;
    for (auto& [classId, info] : mClasses) {
        if (!LoadClass(classId, info))
            status = false;
        ++k;
        mSegment->SetPercentageCompletion(100.0f * float(k) / float(n));
    }
    return status;
}

bool cVX9COMSerializer::ReadIndex() {
    std::vector<uint8> bytes;
    if (!ReadWholeRecord(*mSegment->AsIKWPersistDBSegment(), IndexKey(), bytes) ||
        bytes.size() < kIndexHeaderSize)
        return false;
    if (load_le32(bytes.data()) != kIndexVersion)
        return false;
    const uint32 classCount = load_le32(bytes.data() + 4);
    if (classCount > (bytes.size() - kIndexHeaderSize) / 8)
        return false;
    const uint8* p = bytes.data() + kIndexHeaderSize;
    for (uint32 i = 0; i < classCount; ++i, p += 8) {
        auto [it, isNew] = mClasses.try_emplace(load_le32(p));
        if (!isNew) { // a class listed twice: the index is damaged
            mClasses.clear();
            return false;
        }
        it->second.expected = load_le32(p + 4);
    }
    return true;
}

bool cVX9COMSerializer::ScanClassRecord(uint32 classId, cClassInfo& info) {
    if (info.scanned)
        return info.bytes != nullptr;
    info.scanned = true;
    if (info.expected >= kMaxObjectsPerClass)
        return false;
    cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
    const uint32 size = persist->GetRecordSize(ClassKey(classId));
    // Every entry takes at least its header: more announced objects than that cannot be there.
    if (size == kJNInvalidSize || uint64(info.expected) * kEntryHeaderSize > size)
        return false;
    info.bytes = std::make_shared<std::vector<uint8>>();
    if (!ReadWholeRecord(*persist, ClassKey(classId), *info.bytes)) {
        info.bytes.reset();
        return false;
    }
    info.entries.reserve(info.expected);
    info.entryOrder.reserve(info.expected);
    const uint8* data = info.bytes->data();
    uint32 position = 0;
    for (uint32 i = 0; i < info.expected; ++i) {
        if (size - position < kEntryHeaderSize) {
            info.damaged = true;
            break;
        }
        const uint32 entrySize = load_le32(data + position);
        if (entrySize < kEntryHeaderSize || entrySize > size - position ||
            load_le32(data + position + 4) != EntryCRC(data + position + 8, entrySize)) {
            info.damaged = true;
            break;
        }
        const uint32 id = load_le32(data + position + 8);
        if (id == 0 || !info.entries.try_emplace(id, cEntrySpan{position + kEntryHeaderSize, position + entrySize}).second) {
            info.damaged = true;
            break;
        }
        info.entryOrder.push_back(id);
        position += entrySize;
    }
    return true;
}

cIKWSerializable* cVX9COMSerializer::Resolve(uint32 classId, cClassInfo& info, uint32 id) {
    if (auto it = info.objects.find(id); it != info.objects.end())
        return it->second.object;
    // No class makes more objects than the index announced for it.
    if (info.count >= info.expected || info.expected >= kMaxObjectsPerClass)
        return nullptr;
    cIKWCOM* com = KWCOM();
    cJNAutoRefCount<cIKWSerializable> made;
    if (!com || !com->GetClassObject(classId, kIKWSerializableIID, made.AsPPVoidParam()) || !made)
        return nullptr;
    cIDInfo& slot = info.objects[id];
    slot.object = made;
    ++info.count;
    ++mObjectCount;
    return slot.object;
}

cVX9COMSerializer::eRead cVX9COMSerializer::ReadObject(cClassInfo& info, uint32 id) {
    cIDInfo& slot = info.objects[id];
    const cEntrySpan span = info.entries[id];
    slot.read = true;
    cJNAutoRefCount<cIKWSerializable> object(slot.object);
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(info.bytes, span.begin, span.end));
    cJNAutoRefCount<cVX9DBSegmentIStream> stream(new cVX9DBSegmentIStream);
    if (!stream->OpenOnRecord(mSegment, record))
        return eRead::kFalse;
    try {
        return object->Read(*stream) ? eRead::kOk : eRead::kFalse;
    } catch (...) {
        return eRead::kThrew;
    }
}

bool cVX9COMSerializer::LoadClass(uint32 classId, cClassInfo& info) {
    if (info.expected == 0 && info.objects.empty())
        return true;
    if (!ScanClassRecord(classId, info))
        return false;
    bool ok = !info.damaged && !info.failed;
    for (std::size_t i = 0; i < info.entryOrder.size(); ++i) {
        const uint32 id = info.entryOrder[i];
        if (!Resolve(classId, info, id)) {
            ok = false; // the class cannot be made (or is not serialisable): none of it loads
            break;
        }
        if (info.objects[id].read)
            continue;
        const eRead result = ReadObject(info, id);
        if (result == eRead::kThrew) {
            ok = false;
            break;
        }
        if (result == eRead::kFalse)
            ok = false;
    }
    if (info.failed || info.count != info.expected)
        ok = false;
    for (const auto& [id, slot] : info.objects) {
        if (!slot.read) { // referred to, but never filled
            ok = false;
            break;
        }
    }
    return ok;
}

bool cVX9COMSerializer::LoadSingleObject(uint32 classId, uint32 id) {
    auto it = mClasses.find(classId);
    if (it == mClasses.end() || mLoadDepth >= kMaxLoadNowDepth)
        return false;
    cClassInfo& info = it->second;
    if (info.objects[id].read)
        return true;
    if (!ScanClassRecord(classId, info) || info.entries.find(id) == info.entries.end())
        return false;
    ++mLoadDepth;
    const eRead result = ReadObject(info, id);
    --mLoadDepth;
    if (result == eRead::kThrew)
        info.failed = true;
    else if (result == eRead::kFalse)
        info.failed = true;
    return result == eRead::kOk;
}

bool cVX9COMSerializer::ReadKWSerializable(cIKWIStream& stream, cIKWSerializable** out, bool loadNow) {
    if (!out)
        return false;
    *out = nullptr;
    if (!IsOpen())
        return false;
    uint32 id = 0;
    if (!stream.GetUint32(id))
        return false;
    if (id == 0)
        return !stream.GetError();
    uint32 classId = 0;
    if (!stream.GetUint32(classId))
        return false;
    if (mMode != kVX9SerializerLoad)
        return false;
    auto it = mClasses.find(classId);
    if (it == mClasses.end())
        return false;
    cIKWSerializable* object = Resolve(classId, it->second, id);
    if (!object)
        return false;
    object->AddRef();
    *out = object;
    if (loadNow)
        LoadSingleObject(classId, id);
    return !stream.GetError();
}
