// cVX9COMSerializer: writes a saved city's objects into one record per class and reads them back
// into live objects made through the object model, with every reference restored.
//
// Formats (little-endian):
//  - object reference, inside any record: u32 object id (0 = none, nothing follows), u32 class id;
//  - class record (key: class id, 0x299B2D1B, 0): entries back to back, each u32 entry size (these
//    12 bytes included), u32 CRC-32/MPEG-2 over the first min(size - 8, 250,000) bytes from the
//    object id on, u32 object id, then what the object's Write produced;
//  - index record (key: 0x499B23FE, 0x299B2D1B, 0): u32 version 1, u32 class count n, s32 objects
//    written, then n pairs of u32 class id and u32 object count, in ascending class id.
//
// Saving. Object ids are a counter of the save (1, 2, ...), so no two objects share one. A committed
// save writes every registered object once, in passes until objects registered while others were
// being written are written too. Class records are built in memory and reach the file only once
// every object was written: an object whose Write fails or throws fails the whole save, and nothing
// of it reaches the file.
//
// References an object writes into its class's record are resolved a batch of objects later, in
// the order they were written: the objects they name and their places in the id table are asked
// for ahead, so that the look-ups of a batch (a miss of the cache each, in a large city) overlap
// instead of waiting one after the other. Ids are still given in the order references are met, and
// a named object with no serialisable face still leaves a null reference (4 bytes; the bytes after
// it move up). Nobody sees a position in the record before its references are resolved: whatever
// asks the record for its position or size, reads it, seeks in it or resizes it has them resolved
// first. The objects a batch names must live until the batch ends, as they do while the game is
// paused for the save and objects' Writes change nothing.
//
// Loading. Counts and sizes read from the file are checked against the bytes there before anything
// is made from them. An object is made only through a class the index lists, and only as long as
// its class has fewer objects than the index announced. Each object is read once, from its own
// entry (its Read sees no other bytes); one failed class fails the load, while the others are still
// read. Objects read at once (the load-now flag) find their entry through an index of the class
// record built in one scan. Large class records are read from the file before their classes are
// read, and each is decompressed and scanned on a helper thread while the classes before it are
// read into objects; the records read ahead and not let go yet come to at most kMaxBytesAhead
// listed bytes, and a class lets go of its record once its pass is over. While a class waits for
// its record (a helper on its way to it or working on it), the load makes objects of the classes
// ahead (objects it would make anyway once their ids are met, never more than a class announced or
// its record stores bytes), which its ids then take in turn. Before a class pass reads anything,
// the objects of its record's entries, and of every record read ahead and ready, that no id has
// asked for yet are made in the order of the entries, which their passes read them in (the same
// objects the passes would make, bounded the same way); with no helper thread, the records handed
// off are all read for it first, on the calling thread. Objects are made a batch at a time through
// one call of their class's maker, and ids take them in the order made: ahead, for the entries of
// a record (no more than are left), and for the new ids of a class read ahead (no more than it may
// make ahead), never more than the class announced. What the file claims sizes the load's
// tables only as far as its records store bytes: a record decompressing to far more than it stores
// counts for what it stores. The objects a class pass reads, and those their references name, lie
// anywhere in memory: the pass asks for them a few entries ahead, finding the ids an entry names
// where the class's last object read had its references (a hint only: bytes there that are no
// reference make it ask for memory it does not need, and nothing else). Objects are let go at the
// close in the order they were made.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/object/kw_class_maker.h"
#include "ground/auto_ref_count.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_large_blocks.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/system/threads/jn_background_jobs.h"

class cIKWDBSegmentPackedFile;
class cVX9DBSegmentOStream;

class cVX9COMSerializer final : public cIVX9COMSerializer {
public:
    static constexpr uint32 kClassRecordGroup = 0x299B2D1B;
    static constexpr uint32 kIndexRecordType = 0x499B23FE;
    static constexpr uint32 kIndexVersion = 1;
    static constexpr uint32 kMaxCRCDataLength = 250000;
    // A class announcing this many objects or more is refused.
    static constexpr uint32 kMaxObjectsPerClass = 10000000;
    // Nested load-now reads deeper than this are left to the class pass.
    static constexpr uint32 kMaxLoadNowDepth = 64;

    cVX9COMSerializer();
    ~cVX9COMSerializer();
    cVX9COMSerializer(const cVX9COMSerializer&) = delete;
    cVX9COMSerializer& operator=(const cVX9COMSerializer&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // The segment is not held: it owns the serializer and outlives every open of it.
    bool Open(cIVX9DBSegment* segment, int32 mode) override;
    bool Close() override;
    int32 GetMode() override { return mMode; }
    bool LoadClassObjects() override;
    bool SaveClassObjects() override;
    bool WriteKWSerializable(cIKWOStream& stream, cIKWSerializable* object) override;
    bool WriteKnownSerializable(cIKWOStream& stream, const void* object, bool& written) override;
    bool ReadKWSerializable(cIKWIStream& stream, cIKWSerializable** out, bool loadNow) override;

    // For the serializer's own readers, whose streams read the reference's ids themselves: the
    // object of a reference read in this load as ReadKWSerializable resolves it (null for id 0),
    // held by the serializer and not for the caller; false when it cannot be resolved.
    [[gnu::always_inline]] bool ResolveReference(uint32 id, uint32 classId, cIKWSerializable*& object) {
        return FindReference(id, classId, object) || ResolveNewReference(id, classId, object);
    }
    // ResolveReference in the cases that need no call: an object the id has in the dense table,
    // or one made ahead that a new id of a class found lately takes. False (nothing done) for any
    // other, which ResolveReference then resolves; `object` is never null on success.
    [[gnu::always_inline]] bool FindReference(uint32 id, uint32 classId, cIKWSerializable*& object) {
        // Most references name an object made already: its slot in the dense table tells. Most of
        // the others name a new id of a class found lately, which takes an object made ahead.
        if (id < mDense.size()) {
            cIDInfo& slot = mDense[id];
            const cClassInfo* owner = slot.Owner();
            if (owner != nullptr && owner->classId == classId && slot.object) {
                object = slot.object;
                return true;
            }
            if (const cCachedClass& cached = mClassCache[ClassCacheSlot(classId)];
                owner == nullptr && cached.info && cached.classId == classId && TakeMadeAhead(*cached.info, slot)) {
                object = slot.object;
                return true;
            }
        }
        return false;
    }

    // FindReference's first case alone: an object the id has in the dense table. False (nothing
    // done) otherwise. Where loads read their references, the rest goes through a call anyway,
    // and the found case then needs no register of its own kept across one.
    [[gnu::always_inline]] bool FindMadeReference(uint32 id, uint32 classId, cIKWSerializable*& object) const {
        if (id < mDense.size()) {
            const cIDInfo& slot = mDense[id];
            const cClassInfo* owner = slot.Owner();
            if (owner != nullptr && owner->classId == classId && slot.object) {
                object = slot.object;
                return true;
            }
        }
        return false;
    }

    // For the serializer's own readers: the object being read has a reference `offset` bytes into
    // its data. Noted for the objects of a class pass (not for those read at once inside them).
    void NoteReferenceAt(uint32 offset) {
        if (mLoadDepth == 1 && mNotedCount < kLearnedReferences)
            mNoted[mNotedCount++] = offset;
    }

    // For the serializer's own output streams: the id and class id of an object this save
    // registered under the address, as WriteKnownSerializable finds them; false when there are none.
    bool FindRegistered(const void* object, uint32& id, uint32& classId) const {
        return mMode == kVX9SerializerSave && mSegment != nullptr && mIds.Find(object, id, classId);
    }

    // For the serializer's own output streams: when `record` is the record of the class pass under
    // way, takes note of a reference to `object` about to be written at its position, and the
    // stream writes 8 bytes of anything there: the serializer resolves the reference later and
    // puts the ids there (or a null reference). False (nothing noted) for any other record.
    bool DeferReference(const cVX9MemoryRecord& record, const cIKWUnknown* object) {
        // Only references appended: one written over bytes already there is written at once (a
        // null reference there leaves the 4 bytes after it as they were).
        if (!mDeferReferences || &record != mPassRecord || object == nullptr || mPendingFailed || mEntries.empty() ||
            record.Position() != record.Size())
            return false;
        // An object may write any number of references: a batch holds at most so many (a null
        // reference moves every later one).
        if (mPendingReferences.full() && !ResolvePendingReferences()) {
            mPendingFailed = true;
            return false;
        }
        return mPendingReferences.push_back(cPendingReference{record.Position(), object});
    }

    // DeferReference in the plain case, for the serializer's own output streams: `record` is the
    // pass's, appending with room for 8 more bytes, and the batch has room for one more
    // reference. Notes the reference and appends 8 bytes for it; false (nothing done) otherwise.
    bool DeferAppendedReference(cVX9MemoryRecord& record, const cIKWUnknown* object) {
        if (!mDeferReferences || &record != mPassRecord || object == nullptr || mPendingFailed || mEntries.empty() ||
            mPendingReferences.full() || record.AppendRoom() < 8)
            return false;
        // The bytes first, so that the record's fields are not read again after the note's stores.
        const uint32 position = record.Position();
        store_le64(record.Append(8), 0);
        mPendingReferences.push_back(cPendingReference{position, object});
        return true;
    }

    // Objects registered (save) or made (load) in this open.
    uint32 GetObjectCount() const { return mObjectCount; }

    // CRC of an entry's first bytes after its size and CRC fields (at most kMaxCRCDataLength).
    static uint32 EntryCRC(const uint8* fromObjectId, uint32 entrySize);

private:
    using Block = cVX9MemoryRecord::Block;

    enum class eState : uint8 { kUnread, kReadAtOnce, kReadInPass };
    static constexpr uint32 kLearnedReferences = 4;
    static constexpr std::size_t kNoJob = ~std::size_t(0);
    struct cClassInfo;
    // An id's object, the class that has the id and how far its object is read. The state lives in
    // the low bits of the class's address (classes are aligned wider than that), so that a slot
    // takes 16 bytes: the dense table of a large city is a third smaller to clear, walk and look
    // up at random. The load's reference to the object is held in mMade, not here.
    struct cIDInfo {
        cIKWSerializable* object = nullptr;

        cClassInfo* Owner() const { return reinterpret_cast<cClassInfo*>(ownerAndState & ~kStateMask); }
        void SetOwner(cClassInfo* owner) {
            ownerAndState = reinterpret_cast<std::uintptr_t>(owner) | (ownerAndState & kStateMask);
        }
        eState State() const { return static_cast<eState>(ownerAndState & kStateMask); }
        void SetState(eState state) {
            ownerAndState = (ownerAndState & ~kStateMask) | static_cast<std::uintptr_t>(state);
        }

        static constexpr std::uintptr_t kStateMask = 3;
        std::uintptr_t ownerAndState = 0;
    };
    // Object ids by object address while saving: open addressing over a power-of-two table.
    class cIdTable {
    public:
        // The object's id; a new object gets `next` and `classId` (isNew set), unless `next` is 0.
        // `classId` is asked for only when the object is new. `slot` is where the address's
        // look-up starts (SlotOf), when known.
        template <typename ClassOf>
        uint32 FindOrAdd(const cIKWSerializable* object, uint32 next, bool& isNew, uint32& classId, ClassOf classOf,
                         std::size_t slot = kNoSlot);
        static constexpr std::size_t kNoSlot = ~std::size_t(0);
        // Where the look-up of the address starts; it stays so until the table grows, which it
        // does not before it holds more objects than it was last made room for (Reserve).
        std::size_t SlotOf(const void* object) const { return mSlots.empty() ? kNoSlot : Hash(object, mBits); }
        std::size_t Count() const { return mCount; }
        // Makes room for `count` objects at once (no regrowing on the way there).
        void Reserve(std::size_t count);
        // Asks for the table's memory at a slot: its cache line, and the next one when the slot
        // ends its line (a look-up that does not find the object there goes on to the next slot).
        void Prefetch(std::size_t slot) const {
            if (slot != kNoSlot) {
                __builtin_prefetch(&mSlots[slot]);
                if ((slot + 1) % kSlotsPerLine == 0)
                    __builtin_prefetch(&mSlots[slot] + 1);
            }
        }
        // The id and class id registered under the address; false when there are none.
        bool Find(const void* object, uint32& id, uint32& classId) const {
            return Find(object, SlotOf(object), id, classId);
        }
        // The same, the look-up starting at `slot` (the address's SlotOf).
        bool Find(const void* object, std::size_t slot, uint32& id, uint32& classId) const {
            if (slot == kNoSlot || object == nullptr)
                return false;
            const std::size_t mask = mSlots.size() - 1;
            for (std::size_t i = slot;; i = (i + 1) & mask) {
                const cSlot& slot = mSlots[i];
                if (slot.object == object) {
                    id = slot.id;
                    classId = slot.classId;
                    return true;
                }
                if (slot.object == nullptr)
                    return false;
            }
        }
        void Clear();

    private:
        struct cSlot {
            const void* object = nullptr;
            uint32 id = 0;
            uint32 classId = 0;
        };
        static constexpr std::size_t kSlotsPerLine = 64 / sizeof(cSlot);
        // Objects made one after the other mostly lie one after the other and are met in that
        // order: the slots of the addresses of one 4 KiB block follow the addresses (so such
        // look-ups find the table's memory in the cache), and each block's slots start at a
        // multiplicative hash of the block. A run of taken slots is thus at most a block long
        // unless blocks happen to meet, whatever the addresses.
        static constexpr uint32 kAddressBlockBits = 8; // in 16-byte steps; at least 2^10 slots
        static std::size_t Hash(const void* p, uint32 bits) {
            const uint64 x = uint64(reinterpret_cast<std::uintptr_t>(p)) >> 4;
            const uint64 block = ((x >> kAddressBlockBits) * 0x9E3779B97F4A7C15ull) >> (64 - (bits - kAddressBlockBits));
            return std::size_t((block << kAddressBlockBits) | (x & ((uint64(1) << kAddressBlockBits) - 1)));
        }
        void Grow();
        void Rehash(std::size_t size);
        std::vector<cSlot, cVX9LargeBlockAllocator<cSlot>> mSlots;
        std::size_t mCount = 0;
        uint32 mBits = 0;
    };
    struct cEntry {
        uint32 id = 0;
        uint32 begin = 0; // the object's data
        uint32 end = 0;
    };
    struct cClassInfo {
        // Load: makes the class's objects (its factories found once per load, not per object).
        cKWClassMaker maker;
        uint32 classId = 0;
        uint32 expected = 0;
        uint32 count = 0;
        // Load: the objects of ids that the dense table does not hold for this class, and how many
        // objects of the class were read in the class pass.
        std::unordered_map<uint32, cIDInfo> objects;
        uint32 readInPass = 0;
        // Load: objects of the class made before any id asked for them (see MakeObjectsAhead), in
        // the order made; ids take them from `madeAheadTaken` on before new ones are made (the list
        // starts again once all are taken). They are counted in `count` only once an id has them.
        std::vector<cIKWSerializable*> madeAhead;
        std::size_t madeAheadTaken = 0;
        // At most this many objects of the class are made before their ids are met.
        uint32 makeAheadLimit = 0;
        bool makeAheadFailed = false;
        // Save: the objects and their ids in registration (ascending id) order, how many of them
        // are written, and the stream that builds the class record in memory across passes.
        std::vector<cJNAutoRefCount<cIKWSerializable>,
                    cVX9LargeBlockAllocator<cJNAutoRefCount<cIKWSerializable>>>
            saveObjects;
        std::vector<uint32, cVX9LargeBlockAllocator<uint32>> order;
        std::size_t written = 0;
        cJNAutoRefCount<cIVX9DBSegmentOStream> saveStream;
        cJNAutoRefCount<cVX9MemoryRecord> saveRecord;
        Block bytes;
        // Save: where the pieces of finished entries end, whose CRCs are filled in on helper threads
        // as they finish (the first piecesHandedOff of them) or else at the end; and the work done
        // on the record while later objects are written, null when there is none (see HandOffPiece).
        std::vector<uint32> pieceEnds;
        std::size_t piecesHandedOff = 0;
        struct cAhead;
        std::unique_ptr<cAhead> ahead;
        bool aheadRefused = false;
        // Load: the job that reads the class record ahead of its turn (see ReadClassRecordsAhead);
        // until it is waited for, the fields below are the job's. The record's listed size, while
        // it counts in mBytesAhead.
        std::size_t readJob = kNoJob;
        uint32 bytesAhead = 0;
        // Load: the class record and its entries, in file order, up to the first damaged one.
        bool scanned = false;
        bool damaged = false;
        bool failed = false;
        std::vector<cEntry> entries;
        // Load: whether the objects of the record's entries were made in entry order (see
        // MakeObjectsForEntries).
        bool madeForEntries = false;
        // Entry by object id, made only when an object of the class is read at once.
        std::unordered_map<uint32, uint32> entryIndex;
        // Load: where the last object the class pass read had its first references (offsets into
        // its data). The objects of a class mostly write the same fields in the same order: the
        // entries ahead are looked at there for the ids they name (see LoadClass).
        uint32 referenceOffsets[kLearnedReferences] = {};
        uint32 referenceCount = 0;
    };
    static_assert(alignof(cClassInfo) > cIDInfo::kStateMask,
                  "a slot's state must fit below its class's address");
    enum class eRead { kOk, kFalse, kThrew };

    bool IsOpen() const { return mSegment != nullptr && mMode != kVX9SerializerClosed; }
    [[gnu::noinline]] bool ResolveNewReference(uint32 id, uint32 classId, cIKWSerializable*& object);
    void Reset();
    // SaveClassObjects's work once it is under way.
    bool SaveClassObjectsInTurn();
    bool WriteClassPass(uint32 classId, cClassInfo& info, uint32& processed);
    // Lets go of the class pass under way: its record, its batch of entries and references still
    // to be filled in, and whether it failed.
    void ForgetPass();
    bool WriteClassObjects(cClassInfo& info, cVX9DBSegmentOStream& stream, uint32& processed);
    // The id of an object's reference (its class id in `classId`), the object registered when it
    // is new; 0 when every id of the save is taken. `slot` is where its look-up in the id table
    // starts, when known. `reference`, when given, is the caller's reference to the object: the
    // save keeps it (and leaves it empty) when the object is new, instead of taking one of its own.
    uint32 Register(cIKWSerializable* object, uint32& classId, std::size_t slot = cIdTable::kNoSlot,
                    cJNAutoRefCount<cIKWSerializable>* reference = nullptr);
    // Register's class of a new object when the class cache does not have it: the class found or
    // listed, and cached.
    [[gnu::noinline]] cClassInfo& ClassToRegisterIn(uint32 classId);
    // Puts the ids of the pending references into the pass's record; false when one cannot be.
    bool ResolvePendingReferences();
    // Makes the pending reference at `position` a null reference: 4 bytes, the bytes after it
    // moved up.
    void MakeNullReference(uint32 position);
    // Resolves the pending references and fills in the pending entries' sizes and ids.
    bool FinishEntries();
    // Fills in the CRCs of the entries of every class record not filled in yet, pieces of records
    // side by side; false when an entry is not whole.
    bool FillInEntryCRCs();
    // Fills in the CRCs of the entries in bytes [begin, end) of a record; false when an entry there
    // is not whole.
    static bool FillInPieceCRCs(uint8* data, uint32 begin, uint32 end);
    // Hands a piece of finished entries of a class record that is to be compressed to a helper
    // thread, which fills in its CRCs and then compresses the record's spans whose bytes are all
    // final, while the save goes on writing objects.
    void HandOffPiece(cClassInfo& info, uint32 begin, uint32 end);
    // The work handed off finishes; every class record's bytes may move again.
    void FinishHandedOffWork();
    // Writes every class's record, in class order.
    bool WriteClassRecords();
    bool WriteIndex();
    // Reads the index into the class list; `ids` is then the size the dense id table needs.
    bool ReadIndex(std::size_t& ids);
    // Reads the large class records and hands each to a helper thread to be decompressed and scanned
    // while the classes before it are read.
    void ReadClassRecordsAhead();
    // Hands the records to read ahead to the helpers, in class order, while the bytes read ahead
    // and not let go yet stay within kMaxBytesAhead.
    void HandOffRecordsAhead();
    // Lets go of the class's record once its pass is over (its job finished first).
    void LetGoOfRecord(cClassInfo& info);
    // The bytes the file stores for a record of `listed` bytes (its compressed block's, when
    // compressed; 0 when the segment cannot say).
    uint32 StoredSize(const cKWPersistResourceKey& key, uint32 listed) const;
    // The helper threads of this open, started when first asked for.
    cJNBackgroundJobs& BackgroundJobs();
    // Makes up to `count` objects of the class before any id asks for them, kMakeAtOnce through
    // one call of its maker, and lists them (mMade, madeAhead); stops at the first that cannot be
    // made. How many it made.
    static constexpr uint32 kMakeAtOnce = 64;
    uint32 MakeAhead(cClassInfo& info, uint32 count);
    // Makes up to `count` objects ahead, for the classes whose records are read ahead, in class
    // order, each up to the objects its class announced; false when none is left to make.
    bool MakeObjectsAhead(uint32 count);
    bool LoadClass(uint32 classId, cClassInfo& info);
    // The class's record read ahead, its job run: the job's results become this thread's (a record
    // the job did not scan is read in its class's turn as if nothing had been done).
    void TakeRecordReadAhead(cClassInfo& info);
    // Makes the objects of the class record's entries that no id has asked for yet, in the order
    // of the entries, which is the order its pass reads them in; once per class, and only once its
    // record is scanned. Stops at the first that cannot be made (its pass finds the same).
    void MakeObjectsForEntries(cClassInfo& info);
    // MakeObjectsForEntries's plain case, from the entry `first` on: each entry whose id has its
    // dense slot of this class already is passed, and each whose slot is empty takes the next
    // object made ahead (as ResolveSlot would), up to the first entry that needs more than that.
    // That entry's index (the entries' count when none does).
    std::size_t TakeMadeAheadForEntries(cClassInfo& info, std::size_t first);
    // MakeObjectsForEntries for the records read ahead that are ready, in class order, up to the
    // first that a helper has not finished yet; with no helper, every record handed off is read
    // here first.
    void MakeObjectsForReadyRecords();
    // The class record's bytes and entries (damaged set at the first entry that is not whole); false
    // when the record cannot be read.
    bool ScanClassRecord(uint32 classId, cClassInfo& info);
    // Finds the entries of the class record in its bytes and marks it scanned; on any thread.
    static void ScanEntries(cClassInfo& info);
    // The object of the id in the class, made when new; null when it cannot be.
    cIKWSerializable* Resolve(cClassInfo& info, uint32 id);
    // The same, giving the object's slot.
    cIDInfo* ResolveSlot(cClassInfo& info, uint32 id);
    // Whether the class may have one more object: no class makes more than the index announced for
    // it, nor any at all when it announced more than a class can have.
    static bool MayMakeMore(const cClassInfo& info) {
        return info.count < info.expected && info.expected < kMaxObjectsPerClass;
    }
    // An empty dense slot taken by the class for its next object made ahead, when it has one and
    // may make one more object; false (nothing done) otherwise.
    bool TakeMadeAhead(cClassInfo& info, cIDInfo& slot) {
        if (!MayMakeMore(info) || info.madeAheadTaken >= info.madeAhead.size())
            return false;
        slot.SetOwner(&info);
        slot.object = info.madeAhead[info.madeAheadTaken++];
        ++info.count;
        ++mObjectCount;
        return true;
    }
    // ResolveSlot for every case but an id found in the dense table or taking an object made ahead.
    [[gnu::noinline]] cIDInfo* ResolveNewSlot(cClassInfo& info, uint32 id);
    // The slot of the id in the class; made when `create` is set, else null when absent.
    cIDInfo* FindSlot(cClassInfo& info, uint32 id, bool create);
    cClassInfo* FindClass(uint32 classId);
    // The reader of the load depth, made (with its record and stream) when it is not there yet,
    // its record over the entry.
    struct cReader;
    [[gnu::noinline]] cReader* MakeReader(cClassInfo& info, const cEntry& entry);
    // Reads the object from its entry; `own` is this serializer when it is the segment's own
    // (references on the object's stream then come straight to it), else null.
    eRead ReadObject(cClassInfo& info, cIKWSerializable* object, const cEntry& entry, cVX9COMSerializer* own);
    cVX9COMSerializer* SegmentsOwn() { return mSegment->GetCOMSerializer() == this ? this : nullptr; }
    // A class pass asks for the memory of the entries ahead once the id table has this many slots
    // (the objects then take about 2 MB): below that, everything stays in the caches, where asking
    // costs more than it brings (a load of 20,000 objects took a quarter longer asking).
    static constexpr std::size_t kAskAheadFromIds = 1u << 15;
    bool LoadSingleObject(uint32 classId, uint32 id);

    // Objects in the last city the process saved (and committed) or loaded whole: the size the
    // next save's id table starts at (up to kMaxReservedIds).
    static constexpr uint32 kMaxReservedIds = 1u << 22;
    static std::atomic<uint32> sObjectsLastSeen;

    uint32 mRefCount = 0;
    std::map<uint32, cClassInfo> mClasses;
    cIdTable mIds;
    // Load: objects by id for the ids a valid save gives (1 to the objects written), each slot
    // owned by the first class that names its id.
    std::vector<cIDInfo, cVX9LargeBlockAllocator<cIDInfo>> mDense;
    // Load: the load's reference to each object it made, in the order made. Objects made one after
    // the other mostly lie one after the other, while ids name them in any order: letting go in
    // this order at the close walks memory forwards instead of jumping about it.
    std::vector<cIKWSerializable*, cVX9LargeBlockAllocator<cIKWSerializable*>> mMade;
    // Load: the first class that MakeObjectsAhead may still make objects for.
    std::map<uint32, cClassInfo>::iterator mMakeAheadClass;
    // Load: the class records to read ahead, in class order, the next one to hand off, and the
    // listed bytes of those handed off and not let go yet.
    struct cRecordAhead {
        cClassInfo* info;
        cKWPersistResourceKey key;
        uint32 listed;
        uint32 stored; // the compressed block's size; kJNInvalidSize when the record is stored whole
    };
    std::vector<cRecordAhead> mRecordsAhead;
    std::size_t mNextRecordAhead = 0;
    // The first of them that MakeObjectsForReadyRecords has not made the objects of yet.
    std::size_t mNextRecordToMake = 0;
    uint64 mBytesAhead = 0;
    static constexpr uint64 kMaxBytesAhead = uint64(96) << 20;
    // The segment's packed file face, null when it has none.
    cIKWDBSegmentPackedFile* mPackedFile = nullptr;
    // Classes found lately, by a hash of the class id (saves and loads name the same few classes
    // over and over); emptied whenever the class map is.
    struct cCachedClass {
        uint32 classId = 0;
        cClassInfo* info = nullptr;
    };
    static constexpr uint32 kClassCacheBits = 4;
    static uint32 ClassCacheSlot(uint32 classId) { return (classId * 0x9E3779B1u) >> (32 - kClassCacheBits); }
    void ForgetCachedClasses() {
        for (cCachedClass& cached : mClassCache)
            cached = cCachedClass{};
    }
    cCachedClass mClassCache[1u << kClassCacheBits];
    // Save: the class record the pass under way writes, the references in it still to be resolved
    // (in the order written, so by position), and its entries whose headers are still to be filled
    // in (the last one's size is 0 while its object is being written).
    struct cPendingReference {
        uint32 position;
        const cIKWUnknown* object;
        // Where the object's look-up in the table starts, once asked for.
        std::size_t slot = cIdTable::kNoSlot;
        // The ids once found in the table (0: not yet).
        uint32 id = 0;
        uint32 classId = 0;
    };
    struct cPendingEntry {
        uint32 start;
        uint32 size;
        uint32 id;
    };
    struct cPassListener final : cVX9RecordRewindListener {
        cVX9COMSerializer* owner = nullptr;
        void RecordRewinding() override;
    };
    static constexpr std::size_t kMaxPendingReferences = 256;
    // The references of a batch, in a list that never grows (a full batch is resolved first).
    class cPendingReferences {
    public:
        bool empty() const { return mCount == 0; }
        bool full() const { return mCount == kMaxPendingReferences; }
        std::size_t size() const { return mCount; }
        void clear() { mCount = 0; }
        // False when full.
        bool push_back(const cPendingReference& pending) {
            if (full())
                return false;
            mItems[mCount++] = pending;
            return true;
        }
        cPendingReference& operator[](std::size_t i) { return mItems[i]; }
        cPendingReference* begin() { return mItems; }
        cPendingReference* end() { return mItems + mCount; }

    private:
        cPendingReference mItems[kMaxPendingReferences];
        std::size_t mCount = 0;
    };
    // Entries finished in pieces of about this many bytes get their CRCs on one processor, and a
    // processor more is worth it for about kCRCBytesPerThread of them. A record's first
    // kCRCPieceSize bytes go in pieces of kFirstCRCPieceSize: the spans they make final (the
    // compressor's first spans are as short in fast mode) are then compressed while the record's
    // later objects are written, in a small city too.
    static constexpr uint32 kCRCPieceSize = 64 * 1024;
    static constexpr uint32 kFirstCRCPieceSize = 16 * 1024;
    static constexpr uint32 kCRCBytesPerThread = 256 * 1024;
    // Waits for the work handed off before a class record's bytes move.
    struct cMoveListener final : cVX9RecordBytesMoveListener {
        cVX9COMSerializer* owner = nullptr;
        void BytesMoving() override;
    };
    cMoveListener mMoveListener;
    cVX9MemoryRecord* mPassRecord = nullptr;
    cClassInfo* mPassInfo = nullptr;
    cPendingReferences mPendingReferences;
    std::vector<cPendingEntry> mEntries;
    cPassListener mPassListener;
    bool mPendingFailed = false;
    bool mResolving = false;
    // Whether references written into the pass's record are resolved in batches (only while this
    // is the segment's own serializer, which the record's stream asks).
    bool mDeferReferences = false;
    uint32 mNextId = 1;
    int32 mMode = kVX9SerializerClosed;
    uint32 mObjectCount = 0;
    bool mLoaded = false;
    bool mSaved = false;
    bool mSaveFailed = false;
    uint32 mLoadDepth = 0;
    // Load: where the offsets of the references of the object the class pass is reading go (the
    // first few): straight into its class's, so that nothing copies them after the read. A copy
    // of them all in one load waited for the read's stores of one offset each to reach the cache
    // (a sixth of a small city's class passes' own time). Points at mNotedAside outside a pass.
    uint32* mNoted = mNotedAside;
    uint32 mNotedAside[kLearnedReferences] = {};
    uint32 mNotedCount = 0;
    // One reader (a record over an entry and a stream over it) per nesting level of reads.
    std::vector<std::unique_ptr<cReader>> mReaders;
    // Helper threads for work handed off while the open goes on; every job has run once it is null.
    std::unique_ptr<cJNBackgroundJobs> mJobs;
    cIVX9DBSegment* mSegment = nullptr;
};
