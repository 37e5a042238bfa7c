#include "persist/savegame/vx9_com_serializer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "os/heap.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_db_segment_streams.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/base/scope_exit.h"
#include "util/data/jn_crc.h"
#include "util/data/ref_compression.h"
#include "util/system/threads/jn_parallel_jobs.h"

namespace {

constexpr uint32 kEntryHeaderSize = 12;
constexpr uint32 kIndexHeaderSize = 12;

cKWPersistResourceKey ClassKey(uint32 classId) {
    return cKWPersistResourceKey(classId, cVX9COMSerializer::kClassRecordGroup, 0);
}

cKWPersistResourceKey IndexKey() {
    return cKWPersistResourceKey(cVX9COMSerializer::kIndexRecordType, cVX9COMSerializer::kClassRecordGroup, 0);
}

// Asks for an object's first 64 bytes (the pointer to its class's functions and its first fields),
// which lie across two cache lines unless the object starts on one (the heap aligns to 16 bytes).
// The object may be null (a slot not filled yet): the second address is reckoned as a number.
template <int kForWriting> void PrefetchObjectStart(const void* object) {
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    __builtin_prefetch(object, kForWriting);
    __builtin_prefetch(reinterpret_cast<const void*>(at + 63), kForWriting);
}

// Reads a whole record of the segment; false when it is missing or cannot be read in full.
template <typename Bytes>
bool ReadWholeRecord(cIKWPersistDBSegment& segment, const cKWPersistResourceKey& key, Bytes& out) {
    const uint32 size = segment.GetRecordSize(key);
    if (size == kJNInvalidSize)
        return false;
    out.resize(size);
    uint32 got = size;
    return size == 0 || (segment.ReadRecord(key, out.data(), got) == size && got == size);
}

// The size of each class's record and its object count in the last city the process saved (and
// committed) or loaded whole. A city is mostly saved at about the size it had when it was last
// saved or loaded: the next save builds each record in a block reserved that large (memory not yet
// written to costs nothing), and lists each class's objects in lists reserved that long, instead of
// doubling them as they grow, which copies them over and over into memory new to the process.
class cClassesLastSeen {
public:
    static constexpr uint32 kMaxReserved = uint32(1) << 30;
    struct cClass {
        uint32 recordSize = 0;
        uint32 objects = 0;
    };

    cClass Get(uint32 classId) {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mClasses.find(classId);
        if (it == mClasses.end())
            return cClass{};
        return cClass{std::min(it->second.recordSize, kMaxReserved),
                      std::min(it->second.objects, cVX9COMSerializer::kMaxObjectsPerClass)};
    }
    void Set(std::unordered_map<uint32, cClass>&& classes) {
        std::lock_guard<std::mutex> lock(mMutex);
        mClasses.swap(classes);
    }

private:
    std::mutex mMutex;
    std::unordered_map<uint32, cClass> mClasses;
};

cClassesLastSeen& ClassesLastSeen() {
    static cClassesLastSeen classes;
    return classes;
}

} // namespace

std::atomic<uint32> cVX9COMSerializer::sObjectsLastSeen{0};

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

namespace {

// The bytes an entry's CRC covers, from its object id on: at most kMaxCRCDataLength of them.
uint32 EntryCRCLength(uint32 entrySize) {
    return std::min(entrySize - 8, cVX9COMSerializer::kMaxCRCDataLength);
}

} // namespace

uint32 cVX9COMSerializer::EntryCRC(const uint8* fromObjectId, uint32 entrySize) {
    return nJNHash::CRC32(fromObjectId, EntryCRCLength(entrySize));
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
    // The segment's packed file face, when it has one (not held: it is the segment's own).
    cJNAutoRefCount<cIKWDBSegmentPackedFile> packed;
    if (persist->QueryInterface(kIKWDBSegmentPackedFileIID, packed.AsPPVoidParam()))
        mPackedFile = packed.get();
    // A city is mostly saved again at about the size it had: the id table starts that large.
    if (mode == kVX9SerializerSave)
        mIds.Reserve(std::min<uint32>(sObjectsLastSeen.load(std::memory_order_relaxed), kMaxReservedIds));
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
    // Jobs still under way work on the classes: they finish first.
    FinishHandedOffWork();
    // A pass that ran out of memory left its batch (entries and references still to be filled in,
    // in a record that goes with its class): the next open would fill them into its own records.
    ForgetPass();
    // Objects may release others as they go; empty the maps before letting go of them.
    std::map<uint32, cClassInfo> classes;
    classes.swap(mClasses);
    decltype(mDense) dense;
    dense.swap(mDense);
    decltype(mMade) made;
    made.swap(mMade);
    ForgetCachedClasses();
    mIds.Clear();
    // Each release touches its object: ask for the ones a few places ahead early.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (i + kAhead < made.size())
            __builtin_prefetch(made[i + kAhead], 1);
        made[i]->Release();
    }
    decltype(mMade)().swap(made);
    decltype(mDense)().swap(dense);
    // A saved city's objects are let go of in the order they were registered, which is no order in
    // memory: the walk asks for more of them at once (32 ahead, not 8, let go of a million objects
    // in 8 ms instead of 13 on this machine).
    constexpr std::size_t kSavedAhead = 32;
    for (auto& [classId, info] : classes) {
        auto& objects = info.saveObjects;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (i + kSavedAhead < objects.size())
                __builtin_prefetch(objects[i + kSavedAhead].get(), 1);
            objects[i] = nullptr;
        }
    }
    classes.clear();
    mMakeAheadClass = mClasses.end();
    mNextId = 1;
    mMode = kVX9SerializerClosed;
    mObjectCount = 0;
    mLoaded = false;
    mSaved = false;
    mSaveFailed = false;
    mLoadDepth = 0;
    mReaders.clear();
    mRecordsAhead.clear();
    mNextRecordAhead = 0;
    mNextRecordToMake = 0;
    mBytesAhead = 0;
    mPackedFile = nullptr;
    mSegment = nullptr;
}

cVX9COMSerializer::cClassInfo* cVX9COMSerializer::FindClass(uint32 classId) {
    cCachedClass& cached = mClassCache[ClassCacheSlot(classId)];
    if (cached.info && cached.classId == classId)
        return cached.info;
    const auto it = mClasses.find(classId);
    if (it == mClasses.end())
        return nullptr;
    cached = cCachedClass{classId, &it->second};
    return cached.info;
}

// ---------------------------------------------------------------------------------------------
// Saving

template <typename ClassOf>
uint32 cVX9COMSerializer::cIdTable::FindOrAdd(const cIKWSerializable* object, uint32 next, bool& isNew,
                                              uint32& classId, ClassOf classOf, std::size_t slot) {
    isNew = false;
    // At most half full, so that probe runs stay short.
    if ((mCount + 1) * 2 > mSlots.size()) {
        Grow();
        slot = kNoSlot;
    }
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = slot == kNoSlot ? Hash(object, mBits) : slot;; i = (i + 1) & mask) {
        cSlot& slot = mSlots[i];
        if (slot.object == object) {
            classId = slot.classId;
            return slot.id;
        }
        if (slot.object == nullptr) {
            if (next == 0)
                return 0;
            classId = classOf();
            slot.object = object;
            slot.id = next;
            slot.classId = classId;
            ++mCount;
            isNew = true;
            return next;
        }
    }
}

void cVX9COMSerializer::cIdTable::Grow() { Rehash(std::max<std::size_t>(1024, mSlots.size() * 2)); }

void cVX9COMSerializer::cIdTable::Reserve(std::size_t count) {
    // At most half full (as FindOrAdd keeps it).
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(1024, 2 * (count + 1)));
    if (size > mSlots.size())
        Rehash(size);
}

void cVX9COMSerializer::cIdTable::Rehash(std::size_t size) {
    decltype(mSlots) old(size);
    old.swap(mSlots);
    mBits = uint32(std::countr_zero(size));
    const std::size_t mask = size - 1;
    for (const cSlot& slot : old) {
        if (slot.object == nullptr)
            continue;
        std::size_t i = Hash(slot.object, mBits);
        while (mSlots[i].object != nullptr)
            i = (i + 1) & mask;
        mSlots[i] = slot;
    }
}

void cVX9COMSerializer::cIdTable::Clear() {
    decltype(mSlots)().swap(mSlots);
    mCount = 0;
    mBits = 0;
}

cVX9COMSerializer::cClassInfo& cVX9COMSerializer::ClassToRegisterIn(uint32 classId) {
    const auto [it, isNew] = mClasses.try_emplace(classId);
    it->second.classId = classId;
    mClassCache[ClassCacheSlot(classId)] = cCachedClass{classId, &it->second};
    // As many objects as the class had when last saved or loaded are listed without growing the
    // lists.
    if (isNew) {
        if (const uint32 objects = ClassesLastSeen().Get(classId).objects) {
            it->second.saveObjects.reserve(objects);
            it->second.order.reserve(objects);
        }
    }
    return it->second;
}

// Taken in place by its two callers (a reference resolved in a batch, one written at once): it runs
// once for each object of the save, and its call was about a tenth of its instructions.
[[gnu::always_inline]] uint32 cVX9COMSerializer::Register(cIKWSerializable* object, uint32& classId, std::size_t slot,
                                                          cJNAutoRefCount<cIKWSerializable>* reference) {
    bool isNew = false;
    // The class id is kept with the id: an object referred to again is not asked for it (nor
    // touched at all, when its reference is resolved from the table).
    const uint32 id =
        mIds.FindOrAdd(object, mNextId, isNew, classId, [object] { return object->GetKWCLSID(); }, slot);
    if (id == 0 || !isNew) // id 0: every id of the save is taken
        return id;
    ++mNextId;
    const cCachedClass& cached = mClassCache[ClassCacheSlot(classId)];
    cClassInfo& info = cached.info && cached.classId == classId ? *cached.info : ClassToRegisterIn(classId);
    if (reference)
        info.saveObjects.push_back(std::move(*reference));
    else
        info.saveObjects.emplace_back(object);
    info.order.push_back(id);
    ++info.count;
    ++mObjectCount;
    return id;
}

bool cVX9COMSerializer::WriteKWSerializable(cIKWOStream& stream, cIKWSerializable* object) {
    if (!IsOpen() || mMode != kVX9SerializerSave)
        return false;
    if (!object) {
        stream.SetUint32(0);
        return !stream.GetError();
    }
    uint32 classId = 0;
    const uint32 id = Register(object, classId);
    if (id == 0)
        return false;
    stream.SetUint32(id);
    stream.SetUint32(classId);
    return !stream.GetError();
}

bool cVX9COMSerializer::WriteKnownSerializable(cIKWOStream& stream, const void* object, bool& written) {
    if (!IsOpen() || mMode != kVX9SerializerSave)
        return false;
    uint32 id = 0, classId = 0;
    if (!mIds.Find(object, id, classId))
        return false;
    stream.SetUint32(id);
    stream.SetUint32(classId);
    written = !stream.GetError();
    return true;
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

    // A step that runs out of memory (the serializer's own or an object's Write) lets std::bad_alloc
    // go on to the caller, and the save has failed for good: a close after it (a caller that gave up
    // shuts the segment down) would otherwise go over the objects again from where the failure left
    // them, and report the half-made save as made.
    try {
        return SaveClassObjectsInTurn();
    } catch (const std::bad_alloc&) {
        mSaveFailed = true;
        throw;
    }
}

bool cVX9COMSerializer::SaveClassObjectsInTurn() {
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

    FinishHandedOffWork();
    for (auto& [classId, info] : mClasses) {
        info.saveStream = nullptr;
        if (info.saveRecord)
            info.saveRecord->Trim();
        info.saveRecord = nullptr;
    }
    if (!FillInEntryCRCs()) {
        mSaveFailed = true;
        return false;
    }
    if (!WriteClassRecords()) {
        mSaveFailed = true;
        return false;
    }
    std::unordered_map<uint32, cClassesLastSeen::cClass> saved;
    for (auto& [classId, info] : mClasses)
        saved.emplace(classId, cClassesLastSeen::cClass{static_cast<uint32>(info.bytes->size()), info.count});
    if (!WriteIndex()) {
        mSaveFailed = true;
        return false;
    }
    sObjectsLastSeen.store(mObjectCount, std::memory_order_relaxed);
    ClassesLastSeen().Set(std::move(saved));
    mSaved = true;
    return true;
}

void cVX9COMSerializer::cPassListener::RecordRewinding() {
    if (!owner->mResolving && !owner->ResolvePendingReferences())
        owner->mPendingFailed = true;
}

void cVX9COMSerializer::MakeNullReference(uint32 position) {
    store_le32(mPassRecord->GetBlock()->data() + position, 0);
    mPassRecord->CutOut(position + 4, 4);
    // Everything after the reference moved up by 4 bytes: the references still pending lie after
    // it (they were written later, with no seek between), and so do the entries after its own.
    for (cPendingReference& pending : mPendingReferences) {
        if (pending.position > position)
            pending.position -= 4;
    }
    for (cPendingEntry& entry : mEntries) {
        if (entry.start > position)
            entry.start -= 4;
        else if (entry.size != 0 && position < entry.start + entry.size)
            entry.size -= 4;
    }
}

bool cVX9COMSerializer::ResolvePendingReferences() {
    if (mPendingReferences.empty())
        return true;
    mResolving = true;
    bool ok = mPassRecord != nullptr;
    // The places of the objects in the table lie anywhere in memory, and so do the objects not
    // registered yet (which are asked for their face and class): ask for the places of the
    // references a few places ahead early, and, once a place is in, for the object if the table
    // does not hold it, so that the misses overlap.
    // Each reference's place is reckoned once: the table makes room for every object the batch
    // may register first, so that it does not grow (and move every place) on the way.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = mPendingReferences.size();
    mIds.Reserve(mIds.Count() + count);
    const auto askForPlace = [this](cPendingReference& pending) {
        pending.slot = mIds.SlotOf(pending.object);
        mIds.Prefetch(pending.slot);
    };
    const auto askForObject = [this](cPendingReference& pending) {
        if (!mIds.Find(pending.object, pending.slot, pending.id, pending.classId))
            __builtin_prefetch(pending.object);
    };
    for (std::size_t i = 0; i < std::min(2 * kAhead, count); ++i)
        askForPlace(mPendingReferences[i]);
    for (std::size_t i = 0; i < std::min(kAhead, count); ++i)
        askForObject(mPendingReferences[i]);
    // Only a null reference changes the record on the way (it cuts 4 bytes out of it).
    uint8* data = ok ? mPassRecord->GetBlock()->data() : nullptr;
    uint32 size = ok ? mPassRecord->Size() : 0;
    for (std::size_t i = 0; ok && i < count; ++i) {
        if (i + 2 * kAhead < count)
            askForPlace(mPendingReferences[i + 2 * kAhead]);
        if (i + kAhead < count)
            askForObject(mPendingReferences[i + kAhead]);
        const cPendingReference pending = mPendingReferences[i];
        // The stream wrote its 8 bytes there unless it failed (and the save with it).
        if (pending.position > size || size - pending.position < 8) {
            ok = false;
            break;
        }
        // Found already, or registered since by a reference before it.
        uint32 id = pending.id, classId = pending.classId;
        if (id == 0 && !mIds.Find(pending.object, pending.slot, id, classId)) {
            // Not registered under this address: its serialisable face is (or is now), unless it
            // has none, which leaves a null reference.
            cJNAutoRefCount<cIKWSerializable> face;
            const_cast<cIKWUnknown*>(pending.object)->QueryInterface(kIKWSerializableIID, face.AsPPVoidParam());
            if (!face) {
                MakeNullReference(pending.position);
                data = mPassRecord->GetBlock()->data();
                size = mPassRecord->Size();
                continue;
            }
            id = Register(face, classId, face.get() == pending.object ? pending.slot : cIdTable::kNoSlot, &face);
            if (id == 0) {
                ok = false;
                break;
            }
        }
        uint8* at = data + pending.position;
        store_le32(at, id);
        store_le32(at + 4, classId);
    }
    mPendingReferences.clear();
    mResolving = false;
    return ok;
}

bool cVX9COMSerializer::FinishEntries() {
    const bool ok = ResolvePendingReferences() && !mPendingFailed && (mEntries.empty() || mPassRecord);
    if (ok && !mEntries.empty()) {
        uint8* data = mPassRecord->GetBlock()->data();
        for (const cPendingEntry& entry : mEntries) {
            uint8* bytes = data + entry.start;
            store_le32(bytes, entry.size);
            store_le32(bytes + 8, entry.id);
        }
        // Entries once finished never move: whole pieces of them get their CRCs at the end.
        const cPendingEntry& last = mEntries.back();
        const uint32 end = last.start + last.size;
        std::vector<uint32>& pieceEnds = mPassInfo->pieceEnds;
        const uint32 pieceStart = pieceEnds.empty() ? 0 : pieceEnds.back();
        if (end - pieceStart >= (pieceStart < kCRCPieceSize ? kFirstCRCPieceSize : kCRCPieceSize)) {
            pieceEnds.push_back(end);
            HandOffPiece(*mPassInfo, pieceStart, end);
        }
    }
    mEntries.clear();
    return ok;
}

bool cVX9COMSerializer::FillInPieceCRCs(uint8* data, uint32 begin, uint32 end) {
    // A batch of entries at a time, their CRCs reckoned side by side (see ScanEntries).
    constexpr uint32 kBatch = 8;
    const uint8* checked[kBatch];
    uint32 lengths[kBatch];
    uint32 crcs[kBatch];
    for (uint32 position = begin; position < end;) {
        uint32 n = 0;
        bool whole = true;
        for (uint32 at = position; n < kBatch && at < end; ++n) {
            const uint32 size = end - at < kEntryHeaderSize ? 0 : load_le32(data + at);
            if (size < kEntryHeaderSize || size > end - at) { // never, while the record is whole
                whole = false;
                break;
            }
            checked[n] = data + at + 8;
            lengths[n] = EntryCRCLength(size);
            at += size;
        }
        nJNHash::CRC32Each(checked, lengths, crcs, n);
        for (uint32 k = 0; k < n; ++k) {
            store_le32(data + position + 4, crcs[k]);
            position += load_le32(data + position);
        }
        if (!whole)
            return false;
    }
    return true;
}

// The work a save does on a class record while later objects are still written: the CRCs of its
// pieces of finished entries, then the spans whose bytes those pieces make final, compressed as the
// whole record will be. Finished entries never change or move within the record; the record's bytes
// move to other memory only after this work is done (see cMoveListener).
struct cVX9COMSerializer::cClassInfo::cAhead {
    cJNRefSpansAhead spans;
    // Whether the file will compress the record (when it is not too large by then).
    bool compress = false;
    std::mutex mutex;
    // Every entry before this has its CRC; pieces done past it, by where they begin.
    uint32 crcEnd = 0;
    std::map<uint32, uint32> done;
    // The spans before this one are handed off.
    uint32 nextSpan = 0;
    bool broken = false;
};

void cVX9COMSerializer::HandOffPiece(cClassInfo& info, uint32 begin, uint32 end) {
    if (!info.ahead) {
        // Only when there is a processor to spare.
        if (info.aheadRefused || JNProcessorCount() < 2)
            return;
        info.aheadRefused = true;
        try {
            info.ahead = std::make_unique<cClassInfo::cAhead>();
        } catch (const std::bad_alloc&) {
            return;
        }
        info.aheadRefused = false;
        // Spans are compressed ahead only for a record the file will compress, in fast mode (as
        // the file compresses class records).
        auto* file = dynamic_cast<cKWDBSegmentPackedFile*>(mPackedFile);
        info.ahead->compress = file && file->WouldCompressRecord(ClassKey(info.classId), kDBPFQuickCompressSize + 1);
        mMoveListener.owner = this;
        info.bytes->SetMoveListener(&mMoveListener);
    }
    // Handed off in order: every piece before this one was.
    if (info.piecesHandedOff + 1 != info.pieceEnds.size())
        return;
    cClassInfo::cAhead* const ahead = info.ahead.get();
    uint8* const data = info.bytes->data();
    const auto encode = [ahead, data](uint32 known, uint32 index) {
        ahead->spans.Encode(data, known, index, kJNRefFast);
    };
    try {
        cJNBackgroundJobs* const jobs = &BackgroundJobs();
        jobs->Add([ahead, data, begin, end, jobs, encode] {
            const bool whole = FillInPieceCRCs(data, begin, end);
            uint32 known = 0, first = 0, last = 0;
            {
                std::lock_guard<std::mutex> lock(ahead->mutex);
                if (!whole)
                    ahead->broken = true;
                if (ahead->broken)
                    return;
                try {
                    ahead->done.emplace(begin, end);
                } catch (const std::bad_alloc&) {
                    // The CRCs are in; only the spans wait for the end of the save.
                    ahead->compress = false;
                }
                for (auto it = ahead->done.find(ahead->crcEnd); it != ahead->done.end();
                     it = ahead->done.find(ahead->crcEnd)) {
                    ahead->crcEnd = it->second;
                    ahead->done.erase(it);
                }
                // A record grown past what the file compresses is stored as it is.
                if (!ahead->compress || ahead->crcEnd > kDBPFMaxCompressSize)
                    return;
                known = ahead->crcEnd;
                first = ahead->nextSpan;
                while (cJNRefSpansAhead::Needs(ahead->nextSpan, kJNRefFast) <= known)
                    ++ahead->nextSpan;
                last = ahead->nextSpan;
            }
            // A span that cannot be handed off is compressed with the rest of the record at the end.
            for (uint32 index = first; index < last; ++index) {
                try {
                    jobs->Add([encode, known, index] { encode(known, index); });
                } catch (const std::bad_alloc&) {
                }
            }
        });
    } catch (const std::bad_alloc&) {
        return; // its CRCs are filled in at the end
    }
    ++info.piecesHandedOff;
}

void cVX9COMSerializer::cMoveListener::BytesMoving() {
    if (owner->mJobs)
        owner->mJobs->WaitAll();
}

void cVX9COMSerializer::FinishHandedOffWork() {
    // The jobs end before they go (this runs on the way out too, so nothing a job threw comes out
    // of here): what a job could not do shows in what it left, a record not read ahead or a span
    // not encoded ahead, which the work after it does itself.
    mJobs.reset();
    for (auto& [classId, info] : mClasses) {
        if (info.ahead && info.bytes)
            info.bytes->SetMoveListener(nullptr);
    }
}

bool cVX9COMSerializer::FillInEntryCRCs() {
    struct cPiece {
        uint8* data;
        uint32 begin;
        uint32 end;
    };
    std::vector<cPiece> pieces;
    uint64 total = 0;
    for (auto& [classId, info] : mClasses) {
        if (!info.bytes)
            continue;
        if (info.ahead && info.ahead->broken)
            return false;
        uint8* data = info.bytes->data();
        // Pieces handed off have their CRCs already.
        uint32 begin = info.piecesHandedOff == 0 ? 0 : info.pieceEnds[info.piecesHandedOff - 1];
        for (std::size_t k = info.piecesHandedOff; k < info.pieceEnds.size(); ++k) {
            const uint32 end = info.pieceEnds[k];
            pieces.push_back(cPiece{data, begin, end});
            total += end - begin;
            begin = end;
        }
        const auto size = static_cast<uint32>(info.bytes->size());
        if (size < begin)
            return false;
        if (size > begin) {
            pieces.push_back(cPiece{data, begin, size});
            total += size - begin;
        }
    }
    // A helper thread costs more to start than a small piece takes: one per piece's worth at most.
    const auto threads = static_cast<uint32>(std::clamp<uint64>(total / kCRCBytesPerThread, 1, JNProcessorCount()));
    std::atomic<bool> whole{true};
    JNRunJobs(static_cast<uint32>(pieces.size()), threads, [&](uint32 i) {
        const cPiece& piece = pieces[i];
        if (!FillInPieceCRCs(piece.data, piece.begin, piece.end))
            whole.store(false, std::memory_order_relaxed);
    });
    return whole.load(std::memory_order_relaxed);
}

bool cVX9COMSerializer::WriteClassPass(uint32 classId, cClassInfo& info, uint32& processed) {
    if (!info.saveStream) {
        info.bytes = std::make_shared<cVX9RecordBytes>();
        if (const uint32 reserved = ClassesLastSeen().Get(classId).recordSize)
            info.bytes->reserve(reserved);
        info.saveRecord = new cVX9MemoryRecord(info.bytes);
        auto* stream = new cVX9DBSegmentOStream;
        info.saveStream = stream;
        if (!stream->OpenOnRecord(mSegment, info.saveRecord.get()))
            return false;
    }
    // References go through this serializer (registered ones straight from its tables, those
    // written by the class's objects resolved in batches) while it is the segment's serializer.
    const bool own = mSegment->GetCOMSerializer() == this;
    static_cast<cVX9DBSegmentOStream*>(info.saveStream.get())->SetOwnSerializer(own ? this : nullptr);
    mPassListener.owner = this;
    mPassRecord = info.saveRecord.get();
    mPassInfo = &info;
    mDeferReferences = own;
    info.saveRecord->SetRewindListener(&mPassListener);
    const bool written =
        WriteClassObjects(info, static_cast<cVX9DBSegmentOStream&>(*info.saveStream), processed) && FinishEntries();
    info.saveRecord->SetRewindListener(nullptr);
    info.saveRecord->SetFloor(0);
    ForgetPass();
    return written;
}

void cVX9COMSerializer::ForgetPass() {
    mPassRecord = nullptr;
    mPassInfo = nullptr;
    mDeferReferences = false;
    mPendingReferences.clear();
    mEntries.clear();
    mPendingFailed = false;
    mResolving = false;
}

bool cVX9COMSerializer::WriteClassObjects(cClassInfo& info, cVX9DBSegmentOStream& stream, uint32& processed) {
    cVX9MemoryRecord& record = *info.saveRecord;
    // Entries are finished (references resolved, headers filled in) this many at a time.
    constexpr std::size_t kEntriesAtOnce = 32;
    constexpr std::size_t kAhead = 8;
    std::size_t prefetched = info.written;
    for (;;) {
        if (info.written == info.order.size()) {
            // Resolving the batch's references may register more objects of the class.
            if (mEntries.empty())
                return true;
            if (!FinishEntries())
                return false;
            continue;
        }
        // Objects lie anywhere in memory, mostly each in a page of its own: ask for the ones ahead
        // early, several at once, so that the walks through the page tables overlap too (writing an
        // object takes more instructions than the processor looks ahead).
        if (prefetched < info.written + kAhead) {
            const std::size_t to = std::min(info.written + 2 * kAhead, info.saveObjects.size());
            for (std::size_t i = std::max(prefetched, info.written); i < to; ++i)
                PrefetchObjectStart<0>(info.saveObjects[i].get());
            prefetched = to;
        }
        const uint32 id = info.order[info.written];
        // Held by the list until the serializer closes.
        cIKWSerializable* object = info.saveObjects[info.written];
        const uint32 start = record.Position();
        const uint8 header[kEntryHeaderSize] = {};
        if (start != record.Size() || !record.Put(header, kEntryHeaderSize))
            return false;
        mEntries.push_back(cPendingEntry{start, 0, id});
        // The entries before are finished: the object moves only within its own bytes.
        record.SetFloor(start + kEntryHeaderSize);
        bool written = false;
        try {
            written = object->Write(stream);
        } catch (const std::bad_alloc&) {
            // Out of memory the save fails as it does when the serializer's own steps run out: the
            // failure goes on to the caller, which can say why the city was not saved.
            throw;
        } catch (...) {
            written = false;
        }
        if (!written || stream.GetError() || record.WentBelowFloor() || mPendingFailed)
            return false;
        // An object that sought back ends its entry where it stopped writing.
        if (record.Position() != record.Size()) {
            if (!ResolvePendingReferences())
                return false;
            const uint32 end = record.Position();
            if (!record.CutOut(end, record.Size() - end))
                return false;
        }
        cPendingEntry& entry = mEntries.back();
        const uint32 end = record.Position();
        if (end < entry.start + kEntryHeaderSize)
            return false;
        entry.size = end - entry.start;
        ++info.written;
        ++processed;
        if (mEntries.size() >= kEntriesAtOnce && !FinishEntries())
            return false;
    }
}

bool cVX9COMSerializer::WriteClassRecords() {
    cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
    // A packed file compresses the records side by side (most of a save's time when it compresses),
    // writing the same bytes as one record after another would. Class records are compressed in
    // the compressor's fast mode whatever their size, while the player waits for the save: records
    // of a saved city's objects in about 70 % fewer instructions than quick mode (itself about 60 %
    // of the time of normal mode), up to 1.5 % larger.
    if (auto* file = dynamic_cast<cKWDBSegmentPackedFile*>(mPackedFile)) {
        std::vector<cKWPersistResourceKey> keys;
        std::vector<const void*> data;
        std::vector<uint32> sizes;
        std::vector<cJNRefSpansAhead*> ahead;
        for (auto& [classId, info] : mClasses) {
            keys.push_back(ClassKey(classId));
            data.push_back(info.bytes->data());
            sizes.push_back(static_cast<uint32>(info.bytes->size()));
            ahead.push_back(info.ahead ? &info.ahead->spans : nullptr);
        }
        return file->WriteRecords(keys.data(), data.data(), sizes.data(), static_cast<uint32>(keys.size()),
                                  ahead.data(), true, true);
    }
    for (auto& [classId, info] : mClasses) {
        if (!persist->WriteRecord(ClassKey(classId), info.bytes->data(), static_cast<uint32>(info.bytes->size())))
            return false;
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
    std::size_t ids = 0;
    if (!ReadIndex(ids))
        return false;
    ReadClassRecordsAhead();
    // The id table (16 bytes an object) is cleared while the helpers read the first records.
    mDense.resize(ids);
    mMade.reserve(ids);
    mMakeAheadClass = mClasses.begin();

    bool status = true;
    const auto n = static_cast<uint32>(mClasses.size());
    uint32 k = 0;
    for (auto& [classId, info] : mClasses) {
        if (!LoadClass(classId, info))
            status = false;
        // Its pass read what the class could read: the record's bytes go, and the helpers get
        // the records after it that were waiting for room.
        LetGoOfRecord(info);
        HandOffRecordsAhead();
        ++k;
        mSegment->SetPercentageCompletion(100.0f * float(k) / float(n));
    }
    FinishHandedOffWork();
    // A city loaded is mostly saved again before long: its first save starts at the size it has.
    if (status) {
        cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
        std::unordered_map<uint32, cClassesLastSeen::cClass> seen;
        uint64 objects = 0;
        for (const auto& [classId, info] : mClasses) {
            const uint32 size = persist->GetRecordSize(ClassKey(classId));
            seen.emplace(classId, cClassesLastSeen::cClass{size == kJNInvalidSize ? 0 : size, info.count});
            objects += info.count;
        }
        sObjectsLastSeen.store(uint32(std::min<uint64>(objects, UINT32_MAX)), std::memory_order_relaxed);
        ClassesLastSeen().Set(std::move(seen));
    }
    return status;
}

bool cVX9COMSerializer::ReadIndex(std::size_t& ids) {
    cIKWPersistDBSegment& persist = *mSegment->AsIKWPersistDBSegment();
    std::vector<uint8> bytes;
    if (!ReadWholeRecord(persist, IndexKey(), bytes) || bytes.size() < kIndexHeaderSize)
        return false;
    if (load_le32(bytes.data()) != kIndexVersion)
        return false;
    const uint32 classCount = load_le32(bytes.data() + 4);
    if (classCount > (bytes.size() - kIndexHeaderSize) / 8)
        return false;
    const uint32 written = load_le32(bytes.data() + 8);
    const uint8* p = bytes.data() + kIndexHeaderSize;
    // How many objects the class records can actually hold.
    uint64 room = 0;
    for (uint32 i = 0; i < classCount; ++i, p += 8) {
        const uint32 classId = load_le32(p);
        auto [it, isNew] = mClasses.try_emplace(classId);
        if (!isNew) { // a class listed twice: the index is damaged
            ForgetCachedClasses();
            mClasses.clear();
            return false;
        }
        cClassInfo& info = it->second;
        info.maker = cKWClassMaker(classId);
        info.classId = classId;
        info.expected = load_le32(p + 4);
        const uint32 size = persist.GetRecordSize(ClassKey(classId));
        if (size != kJNInvalidSize)
            room += std::min({info.expected, size / kEntryHeaderSize, StoredSize(ClassKey(classId), size)});
    }
    // A save numbers its objects 1 to the count written: those ids are looked up by index.
    ids = std::size_t(std::min<uint64>(written, room)) + 1;
    return true;
}

void cVX9COMSerializer::ReadClassRecordsAhead() {
    // Reading a large class record, decompressing it and checking its entries' CRCs is most of
    // what the record costs to load apart from its objects, and needs nothing but the record: each
    // record is handed to a helper thread to be read (the segment takes one read at a time),
    // decompressed and scanned, while the classes before it are read into objects. Each class
    // waits for its own record when its turn comes. A record that is not worth a job (or fails
    // there) is read in its turn as any other, and fails there the same way.
    constexpr uint32 kWorthAJob = 16 * 1024;
    cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
    // What the segment says of every record is asked for before the first job starts, so that a
    // helper reading a record never waits for the segment's lock while this thread asks.
    mRecordsAhead.clear();
    mNextRecordAhead = 0;
    mNextRecordToMake = 0;
    mBytesAhead = 0;
    for (auto& [classId, info] : mClasses) {
        const cKWPersistResourceKey key = ClassKey(classId);
        // A class announcing no objects is not read at all.
        if (info.expected == 0 || info.expected >= kMaxObjectsPerClass)
            continue;
        const uint32 listed = persist->GetRecordSize(key);
        if (listed == kJNInvalidSize || listed < kWorthAJob || uint64(info.expected) * kEntryHeaderSize > listed)
            continue;
        uint32 stored = kJNInvalidSize;
        if (mPackedFile && mPackedFile->GetRecordCompressed(key)) {
            stored = mPackedFile->GetRecordSizeRaw(key);
            if (listed >= kJNRefMaxInputLength || stored == kJNInvalidSize || stored > listed)
                continue;
        }
        // Every entry of a record takes several bytes of the file, compressed or not (its CRC
        // alone does not compress): objects made before the record is read are no more than its
        // stored bytes, whatever sizes and counts the file claims.
        info.makeAheadLimit = std::min(info.expected, stored != kJNInvalidSize ? stored : listed);
        mRecordsAhead.push_back(cRecordAhead{&info, key, listed, stored});
    }
    HandOffRecordsAhead();
}

void cVX9COMSerializer::HandOffRecordsAhead() {
    cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment();
    for (; mNextRecordAhead < mRecordsAhead.size(); ++mNextRecordAhead) {
        const cRecordAhead& plan = mRecordsAhead[mNextRecordAhead];
        // A record read already (an object of its class was read at once) is not read again.
        if (plan.info->scanned)
            continue;
        // The bytes read ahead and not let go yet stay within bounds (a record that decompresses
        // to far more than it stores, many times over, is not all held at once); one record
        // always goes.
        if (mBytesAhead != 0 && mBytesAhead + plan.listed > kMaxBytesAhead)
            return;
        // Memory is asked for here, not on the helpers: the process's heap and its spare blocks
        // have it at hand, while a helper's heap may be new to it.
        cClassInfo* const owner = plan.info;
        const cKWPersistResourceKey key = plan.key;
        const uint32 listed = plan.listed;
        try {
            owner->entries.reserve(owner->makeAheadLimit);
            auto bytes = std::make_shared<cVX9RecordBytes>(listed);
            if (plan.stored != kJNInvalidSize) {
                auto stored = std::make_shared<cVX9RecordBytes>(plan.stored);
                cIKWDBSegmentPackedFile* const file = mPackedFile;
                owner->readJob = BackgroundJobs().Add(
                    [owner, file, key, stored = std::move(stored), bytes = std::move(bytes), listed]() mutable {
                        uint32 got = uint32(stored->size());
                        uint32 length = 0;
                        if (file->ReadRecordRaw(key, stored->data(), got) != stored->size() || got != stored->size() ||
                            DBPFDecompressRecord(stored->data(), got, listed, bytes->data(), listed, length) !=
                                eDBPFError::kNone ||
                            length != listed)
                            return;
                        stored.reset();
                        owner->bytes = std::move(bytes);
                        ScanEntries(*owner);
                    });
            } else {
                owner->readJob = BackgroundJobs().Add([owner, persist, key, bytes = std::move(bytes), listed]() mutable {
                    uint32 got = listed;
                    if (persist->ReadRecord(key, bytes->data(), got) != listed || got != listed)
                        return;
                    owner->bytes = std::move(bytes);
                    ScanEntries(*owner);
                });
            }
            owner->bytesAhead = listed;
            mBytesAhead += listed;
        } catch (const std::bad_alloc&) {
            owner->bytes.reset();
        }
    }
}

void cVX9COMSerializer::LetGoOfRecord(cClassInfo& info) {
    if (info.readJob != kNoJob) {
        // Handed off but never waited for (its class read nothing): it finishes first.
        mJobs->Wait(info.readJob);
        info.readJob = kNoJob;
    }
    mBytesAhead -= info.bytesAhead;
    info.bytesAhead = 0;
    info.bytes.reset();
    decltype(info.entries)().swap(info.entries);
    decltype(info.entryIndex)().swap(info.entryIndex);
}

uint32 cVX9COMSerializer::StoredSize(const cKWPersistResourceKey& key, uint32 listed) const {
    if (!mPackedFile || !mPackedFile->GetRecordCompressed(key))
        return listed;
    const uint32 stored = mPackedFile->GetRecordSizeRaw(key);
    return stored == kJNInvalidSize ? 0 : stored;
}

cJNBackgroundJobs& cVX9COMSerializer::BackgroundJobs() {
    if (!mJobs)
        mJobs = std::make_unique<cJNBackgroundJobs>();
    return *mJobs;
}

namespace {

// Room for `more` elements past the size, growing as push_back would (at least doubling), so
// that the pushes after it cannot throw.
template <typename Vector> void MakeRoom(Vector& list, std::size_t more) {
    if (list.capacity() - list.size() < more)
        list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

} // namespace

uint32 cVX9COMSerializer::MakeAhead(cClassInfo& info, uint32 count) {
    void* made[kMakeAtOnce];
    uint32 total = 0;
    // Every object made ahead so far has its id (the load holds them in mMade): the list starts
    // again, so that it stays a batch or two long, instead of growing to the class's count.
    if (info.madeAheadTaken == info.madeAhead.size()) {
        info.madeAhead.clear();
        info.madeAheadTaken = 0;
    }
    while (total < count) {
        const uint32 batch = std::min(count - total, kMakeAtOnce);
        // Room first: until they are listed, nothing holds the objects made. A maker that runs
        // out of memory part way leaves those made before it to be let go of here.
        MakeRoom(mMade, batch);
        MakeRoom(info.madeAhead, batch);
        std::fill_n(made, batch, nullptr);
        uint32 got = 0;
        try {
            got = info.maker.MakeMany(kIKWSerializableIID, made, batch);
        } catch (...) {
            for (uint32 i = 0; i < batch && made[i] != nullptr; ++i)
                static_cast<cIKWSerializable*>(made[i])->Release();
            throw;
        }
        for (uint32 i = 0; i < got; ++i) {
            auto* object = static_cast<cIKWSerializable*>(made[i]);
            mMade.push_back(object);
            info.madeAhead.push_back(object);
        }
        total += got;
        // What the heap grew by for them is backed with huge pages, while most of it is untouched.
        JNAdviseHeapHugePages();
        if (got != batch) {
            // What the failed make left, let go of as a failed Make's is.
            if (made[got])
                static_cast<cIKWSerializable*>(made[got])->Release();
            break;
        }
    }
    return total;
}

bool cVX9COMSerializer::MakeObjectsAhead(uint32 count) {
    for (; mMakeAheadClass != mClasses.end(); ++mMakeAheadClass) {
        cClassInfo& info = mMakeAheadClass->second;
        // Only classes whose records passed the checks of reading ahead, and never more objects
        // than the class announced or its record can hold (made ahead or for ids).
        if (info.readJob == kNoJob || info.makeAheadFailed || info.expected >= kMaxObjectsPerClass)
            continue;
        for (;;) {
            const std::size_t held = info.count + (info.madeAhead.size() - info.madeAheadTaken);
            if (held >= info.makeAheadLimit)
                break;
            if (count == 0)
                return true;
            const auto batch = static_cast<uint32>(std::min<std::size_t>(count, info.makeAheadLimit - held));
            const uint32 made = MakeAhead(info, batch);
            count -= made;
            if (made != batch) {
                info.makeAheadFailed = true; // its pass finds out and fails
                break;
            }
        }
    }
    return false;
}

void cVX9COMSerializer::ScanEntries(cClassInfo& info) {
    const uint32 size = static_cast<uint32>(info.bytes->size());
    // Every entry takes its header at least.
    info.entries.reserve(std::min(info.expected, size / kEntryHeaderSize));
    const uint8* data = info.bytes->data();
    // A batch of entries at a time: where each lies first (its size tells where the next begins),
    // then their CRCs side by side, then each in turn, up to the first that is not whole.
    constexpr uint32 kBatch = 8;
    const uint8* checked[kBatch];
    uint32 lengths[kBatch];
    uint32 ends[kBatch];
    uint32 crcs[kBatch];
    uint32 position = 0;
    for (uint32 i = 0; i < info.expected;) {
        uint32 n = 0;
        bool whole = true;
        for (uint32 at = position; n < kBatch && i + n < info.expected; ++n) {
            if (size - at < kEntryHeaderSize) {
                whole = false;
                break;
            }
            const uint32 entrySize = load_le32(data + at);
            if (entrySize < kEntryHeaderSize || entrySize > size - at) {
                whole = false;
                break;
            }
            checked[n] = data + at + 8;
            lengths[n] = EntryCRCLength(entrySize);
            at += entrySize;
            ends[n] = at;
        }
        nJNHash::CRC32Each(checked, lengths, crcs, n);
        for (uint32 k = 0; k < n; ++k) {
            const uint32 id = load_le32(data + position + 8);
            if (load_le32(data + position + 4) != crcs[k] || id == 0) {
                info.damaged = true;
                info.scanned = true;
                return;
            }
            info.entries.push_back(cEntry{id, position + kEntryHeaderSize, ends[k]});
            position = ends[k];
        }
        if (!whole) {
            info.damaged = true;
            break;
        }
        i += n;
    }
    info.scanned = true;
}

void cVX9COMSerializer::TakeRecordReadAhead(cClassInfo& info) {
    mJobs->Wait(info.readJob);
    info.readJob = kNoJob;
    // Read ahead, the record is the one the segment lists, and scanned; otherwise it is read in its
    // class's turn as if nothing had been done.
    if (!info.scanned) {
        info.bytes.reset();
        info.entries.clear();
        info.damaged = false;
    }
}

std::size_t cVX9COMSerializer::TakeMadeAheadForEntries(cClassInfo& info, std::size_t first) {
    if (info.expected >= kMaxObjectsPerClass)
        return first;
    // What the run reads and counts is held here, not in the class, which the slots' stores would
    // make the compiler read again at every entry.
    const cEntry* const entries = info.entries.data();
    const std::size_t count = info.entries.size();
    cIDInfo* const dense = mDense.data();
    const std::size_t denseSize = mDense.size();
    cIKWSerializable* const* const made = info.madeAhead.data();
    const std::size_t madeCount = info.madeAhead.size();
    const uint32 expected = info.expected;
    std::size_t taken = info.madeAheadTaken;
    uint32 objects = info.count;
    std::size_t i = first;
    for (; i < count; ++i) {
        const uint32 id = entries[i].id;
        if (id >= denseSize)
            break;
        cIDInfo& slot = dense[id];
        const cClassInfo* const owner = slot.Owner();
        if (owner == &info)
            continue;
        // TakeMadeAhead's conditions: an empty slot, an object made ahead, and room in the class.
        if (owner != nullptr || taken >= madeCount || objects >= expected)
            break;
        slot.SetOwner(&info);
        slot.object = made[taken++];
        ++objects;
    }
    info.madeAheadTaken = taken;
    mObjectCount += objects - info.count;
    info.count = objects;
    return i;
}

void cVX9COMSerializer::MakeObjectsForEntries(cClassInfo& info) {
    if (info.madeForEntries || !info.scanned || !info.bytes)
        return;
    info.madeForEntries = true;
    const std::size_t count = info.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        i = TakeMadeAheadForEntries(info, i);
        if (i == count)
            break;
        const cEntry& entry = info.entries[i];
        if (entry.id < mDense.size() && mDense[entry.id].Owner() == &info)
            continue;
        // Made a batch at a time for the entries from here on, never more than are left nor than
        // the class may still make (a file whose every entry is whole needs them all); the first
        // that cannot be made stops it, as it stops the pass.
        if (info.madeAheadTaken == info.madeAhead.size() && MayMakeMore(info) &&
            MakeAhead(info, static_cast<uint32>(std::min<std::size_t>(
                                {count - i, std::size_t(info.expected - info.count), kMakeAtOnce}))) == 0)
            return;
        if (!ResolveSlot(info, entry.id))
            return;
    }
}

void cVX9COMSerializer::MakeObjectsForReadyRecords() {
    // With no helper (one processor) nothing is read ahead unless this thread reads it: the
    // records handed off are read here, before the first pass, so that every class's objects are
    // made in the order of its entries. Otherwise most objects of the later classes would be made
    // when a reference first names them, in no order their passes read them in, and each read
    // would reach for an object anywhere in memory (a city of a million heap objects loaded in
    // about 5 % less time on one processor this way). The records held stay within kMaxBytesAhead,
    // as with helpers.
    const bool alone = mJobs && mJobs->Helpers() == 0;
    for (; mNextRecordToMake < mNextRecordAhead; ++mNextRecordToMake) {
        cClassInfo& info = *mRecordsAhead[mNextRecordToMake].info;
        if (info.readJob != kNoJob) {
            if (alone)
                mJobs->WaitWorking(info.readJob);
            else if (!mJobs->Done(info.readJob))
                return;
            TakeRecordReadAhead(info);
        }
        MakeObjectsForEntries(info);
    }
}

bool cVX9COMSerializer::ScanClassRecord(uint32 classId, cClassInfo& info) {
    if (info.readJob != kNoJob) {
        // Until a helper has this record ready, whether one started on it yet or not, the objects
        // that the classes will need are made here (work that only this thread can do; a record
        // waited for is mostly the first), and once none is left to make the records after it
        // are read here while a helper reads this one: they are needed next, and waiting idle
        // would leave one helper to decompress them all. With no helper at all, the record is
        // read here at once: made all before any is read, the objects would come to the reads
        // in the order references meet them rather than the order of the entries.
        constexpr uint32 kMakeAheadBatch = 64;
        if (mJobs->Helpers() != 0) {
            while (!mJobs->Done(info.readJob) && MakeObjectsAhead(kMakeAheadBatch)) {
            }
        }
        mJobs->WaitWorking(info.readJob);
        TakeRecordReadAhead(info);
    }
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
    info.bytes = std::make_shared<cVX9RecordBytes>();
    if (!ReadWholeRecord(*persist, ClassKey(classId), *info.bytes)) {
        info.bytes.reset();
        return false;
    }
    ScanEntries(info);
    return true;
}

cVX9COMSerializer::cIDInfo* cVX9COMSerializer::FindSlot(cClassInfo& info, uint32 id, bool create) {
    if (id < mDense.size()) {
        cIDInfo& slot = mDense[id];
        if (slot.Owner() == &info)
            return &slot;
        if (slot.Owner() == nullptr) {
            // No class has the id: it is nowhere else either.
            if (!create)
                return nullptr;
            slot.SetOwner(&info);
            return &slot;
        }
        // Another class has the id (a damaged or foreign file): the class keeps its own.
    }
    if (!create) {
        const auto it = info.objects.find(id);
        return it == info.objects.end() ? nullptr : &it->second;
    }
    cIDInfo& slot = info.objects[id];
    slot.SetOwner(&info);
    return &slot;
}

cVX9COMSerializer::cIDInfo* cVX9COMSerializer::ResolveSlot(cClassInfo& info, uint32 id) {
    if (id < mDense.size()) {
        cIDInfo& slot = mDense[id];
        if (slot.Owner() == &info)
            return &slot;
        // Mostly a new id of a valid file, its class with an object made ahead for it: the dense
        // slot takes that, as ResolveNewSlot would.
        if (slot.Owner() == nullptr && TakeMadeAhead(info, slot))
            return &slot;
    }
    return ResolveNewSlot(info, id);
}

cVX9COMSerializer::cIDInfo* cVX9COMSerializer::ResolveNewSlot(cClassInfo& info, uint32 id) {
    // The id's place: its slot in the dense table unless another class has that (a damaged or
    // foreign file: the class then keeps its own), looked up once for finding and for making.
    cIDInfo* place = nullptr;
    if (id < mDense.size()) {
        cIDInfo& slot = mDense[id];
        if (slot.Owner() == &info)
            return &slot;
        if (slot.Owner() == nullptr)
            place = &slot;
    }
    if (place == nullptr) {
        if (const auto it = info.objects.find(id); it != info.objects.end())
            return &it->second;
    }
    if (!MayMakeMore(info))
        return nullptr;
    // A class whose record is read ahead makes the objects its ids ask for a batch at a time, as
    // many as it may make ahead: they come one after the other in memory, in the order the ids
    // take them, as if each was made when its id came.
    if (info.madeAheadTaken == info.madeAhead.size() && info.count < info.makeAheadLimit &&
        MakeAhead(info, std::min(info.makeAheadLimit - info.count, kMakeAtOnce)) == 0)
        return nullptr;
    cJNAutoRefCount<cIKWSerializable> made;
    const bool madeAhead = info.madeAheadTaken < info.madeAhead.size();
    if (!madeAhead && (!info.maker.Make(kIKWSerializableIID, made.AsPPVoidParam()) || !made))
        return nullptr;
    cIDInfo* slot = place ? place : &info.objects[id];
    slot->SetOwner(&info);
    if (madeAhead) {
        slot->object = info.madeAhead[info.madeAheadTaken++];
    } else {
        mMade.push_back(made.get());
        slot->object = made.Detach();
    }
    ++info.count;
    ++mObjectCount;
    return slot;
}

cIKWSerializable* cVX9COMSerializer::Resolve(cClassInfo& info, uint32 id) {
    const cIDInfo* slot = ResolveSlot(info, id);
    return slot ? slot->object : nullptr;
}

struct cVX9COMSerializer::cReader {
    cJNAutoRefCount<cVX9MemoryRecord> record;
    cJNAutoRefCount<cVX9DBSegmentIStream> stream;
};

cVX9COMSerializer::cReader* cVX9COMSerializer::MakeReader(cClassInfo& info, const cEntry& entry) {
    if (mReaders.size() <= mLoadDepth)
        mReaders.resize(mLoadDepth + 1);
    if (!mReaders[mLoadDepth])
        mReaders[mLoadDepth] = std::make_unique<cReader>();
    // Nested reads may grow the list: keep the reader itself, not the slot.
    cReader* reader = mReaders[mLoadDepth].get();
    if (!reader->record)
        reader->record = new cVX9MemoryRecord(info.bytes, entry.begin, entry.end);
    else
        reader->record->SetWindow(info.bytes, entry.begin, entry.end);
    if (!reader->stream)
        reader->stream = new cVX9DBSegmentIStream;
    return reader;
}

// Taken in whole by the class pass, which calls it for every object.
[[gnu::always_inline]] inline cVX9COMSerializer::eRead cVX9COMSerializer::ReadObject(cClassInfo& info,
                                                                                     cIKWSerializable* object,
                                                                                     const cEntry& entry,
                                                                                     cVX9COMSerializer* own) {
    // Mostly the reader of this depth is there from the object before.
    cReader* reader = mLoadDepth < mReaders.size() ? mReaders[mLoadDepth].get() : nullptr;
    if (reader && reader->record && reader->stream)
        reader->record->SetWindow(info.bytes, entry.begin, entry.end);
    else
        reader = MakeReader(info, entry);
    // Reopening clears the stream's error state and leaves no user data from the previous object.
    if (reader->stream->GetUserData())
        reader->stream->SetUserData(nullptr);
    if (!reader->stream->OpenOnRecord(mSegment, reader->record.get()))
        return eRead::kFalse;
    reader->stream->SetOwnSerializer(own);
    // The object needs no reference of its own meanwhile: the load holds it until it closes.
    ++mLoadDepth;
    eRead result;
    try {
        result = object->Read(*reader->stream) ? eRead::kOk : eRead::kFalse;
    } catch (...) {
        result = eRead::kThrew;
    }
    --mLoadDepth;
    return result;
}

bool cVX9COMSerializer::LoadClass(uint32 classId, cClassInfo& info) {
    if (info.expected == 0 && info.count == 0)
        return true;
    if (!ScanClassRecord(classId, info))
        return false;
    // The objects of the records ready are made before this pass reads any: made one after the
    // other in the order of their entries, they lie in memory in the order their passes read them,
    // and the references this pass meets to them find them made, instead of each making one in
    // turn among the reads.
    MakeObjectsForEntries(info);
    MakeObjectsForReadyRecords();
    bool ok = !info.damaged && !info.failed;
    const std::size_t count = info.entries.size();
    const uint8* data = info.bytes->data();
    // The ids an entry names where the last object read had its references; anything else found
    // there (an entry of another layout) only asks for memory that is not needed.
    const auto forEachNamedId = [&](const cEntry& entry, auto&& named) {
        for (uint32 k = 0; k < info.referenceCount; ++k) {
            const uint32 offset = info.referenceOffsets[k];
            if (offset <= entry.end - entry.begin && entry.end - entry.begin - offset >= 8) {
                const uint32 id = load_le32(data + entry.begin + offset);
                if (id != 0 && id < mDense.size())
                    named(mDense[id]);
            }
        }
    };
    // References on the objects' streams come straight here while this is the segment's serializer.
    cVX9COMSerializer* const own = SegmentsOwn();
    // The slots and objects of the entries ahead, and those of the objects they refer to, lie
    // anywhere in memory: ask for the slots early, and for the objects once their slots are in.
    // A small city's tables and objects stay in the caches, where asking costs more than it brings.
    const bool askAhead = mDense.size() >= kAskAheadFromIds;
    for (std::size_t i = 0; i < count; ++i) {
        constexpr std::size_t kAhead = 8;
        if (askAhead && i + 2 * kAhead < count) {
            const cEntry& ahead = info.entries[i + 2 * kAhead];
            if (ahead.id < mDense.size())
                __builtin_prefetch(&mDense[ahead.id]);
            forEachNamedId(ahead, [](const cIDInfo& slot) { __builtin_prefetch(&slot); });
        }
        if (askAhead && i + kAhead < count) {
            const cEntry& ahead = info.entries[i + kAhead];
            if (ahead.id < mDense.size())
                PrefetchObjectStart<1>(mDense[ahead.id].object);
            forEachNamedId(ahead, [](const cIDInfo& slot) { PrefetchObjectStart<1>(slot.object); });
        }
        const cEntry entry = info.entries[i];
        // Mostly the object was made already, when another object named it.
        cIDInfo* resolved = entry.id < mDense.size() && mDense[entry.id].Owner() == &info && mDense[entry.id].object
                                ? &mDense[entry.id]
                                : ResolveSlot(info, entry.id);
        if (!resolved || !resolved->object) {
            ok = false; // the class cannot be made (or is not serialisable): none of it loads
            break;
        }
        cIDInfo& slot = *resolved;
        cIKWSerializable* object = slot.object;
        if (slot.State() == eState::kReadInPass) {
            ok = false; // the record holds the object twice
            break;
        }
        const bool readBefore = slot.State() == eState::kReadAtOnce;
        slot.SetState(eState::kReadInPass);
        ++info.readInPass;
        if (readBefore)
            continue;
        mNoted = info.referenceOffsets;
        mNotedCount = 0;
        eRead result;
        {
            // The notes go back aside however the read ends: the reader's own allocations may
            // throw out of the pass, and what is read at once later must not note into this class.
            const cJNScopeExit notesAside([this] { mNoted = mNotedAside; });
            result = ReadObject(info, object, entry, own);
        }
        info.referenceCount = mNotedCount;
        if (result == eRead::kThrew) {
            ok = false;
            break;
        }
        if (result == eRead::kFalse)
            ok = false;
    }
    // Every object made must have been read in the pass: one referred to but never filled fails.
    if (info.failed || info.count != info.expected || info.readInPass != info.count)
        ok = false;
    return ok;
}

bool cVX9COMSerializer::LoadSingleObject(uint32 classId, uint32 id) {
    cClassInfo* known = FindClass(classId);
    // Deep chains of objects read at once are left to the class pass.
    if (!known || mLoadDepth >= kMaxLoadNowDepth)
        return false;
    cClassInfo& info = *known;
    cIDInfo* held = FindSlot(info, id, false);
    if (!held || !held->object)
        return false;
    cIDInfo& slot = *held;
    if (slot.State() != eState::kUnread)
        return true;
    if (!ScanClassRecord(classId, info))
        return false;
    if (info.entryIndex.empty()) {
        info.entryIndex.reserve(info.entries.size());
        for (uint32 i = 0; i < info.entries.size(); ++i)
            info.entryIndex.try_emplace(info.entries[i].id, i);
    }
    const auto found = info.entryIndex.find(id);
    if (found == info.entryIndex.end())
        return false;
    slot.SetState(eState::kReadAtOnce);
    const cEntry entry = info.entries[found->second];
    const eRead result = ReadObject(info, slot.object, entry, SegmentsOwn());
    if (result != eRead::kOk)
        info.failed = true;
    return result == eRead::kOk;
}

bool cVX9COMSerializer::ResolveNewReference(uint32 id, uint32 classId, cIKWSerializable*& object) {
    object = nullptr;
    if (!IsOpen())
        return false;
    if (id == 0)
        return true;
    if (mMode != kVX9SerializerLoad)
        return false;
    cClassInfo* info = FindClass(classId);
    if (!info)
        return false;
    object = Resolve(*info, id);
    return object != nullptr;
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
    cIKWSerializable* object = nullptr;
    if (!ResolveReference(id, classId, object) || !object)
        return false;
    object->AddRef();
    *out = object;
    if (loadNow)
        LoadSingleObject(classId, id);
    return !stream.GetError();
}
