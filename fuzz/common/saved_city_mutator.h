// The mutator of the saved-city fuzz targets that reach behind the file's checks: it reads the
// input as a saved city (a packed file of class records, the object index and other records),
// changes what an object's entry or the index holds, and writes the file out again with every
// entry's size and CRC, the records' compression and the packed file's index made right. Changes:
// an object's bytes, its id, an entry added, dropped, moved or copied into another class, an object
// reference planted in an object's bytes (naming an object of the file, one of another class,
// none), the index's counts and class ids, the other records' bytes, a record's compression. Input
// that is no packed file is mutated as raw bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/fuzz_packed_file.h"
#include "ground/types.h"
#include "persist/savegame/vx9_com_serializer.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace savedcitymutator {

using fuzzpacked::Record;

inline constexpr uint32 kEntryHeaderSize = 12;
inline constexpr uint32 kIndexHeaderSize = 12;
inline constexpr uint32 kClassGroup = cVX9COMSerializer::kClassRecordGroup;
inline constexpr uint32 kIndexType = cVX9COMSerializer::kIndexRecordType;

struct Entry {
    uint32 id = 0;
    std::vector<uint8> body;
};

inline bool IsIndex(const Record& r) {
    return r.key.type == kIndexType && r.key.group == kClassGroup && r.key.instance == 0;
}
inline bool IsClassRecord(const Record& r) {
    return r.key.group == kClassGroup && r.key.instance == 0 && !IsIndex(r);
}

// The entries of a class record; false when one is not whole (its CRC is not looked at).
inline bool ParseEntries(const std::vector<uint8>& bytes, std::vector<Entry>& entries) {
    entries.clear();
    const auto size = static_cast<uint32>(bytes.size());
    for (uint32 at = 0; at < size;) {
        if (size - at < kEntryHeaderSize)
            return false;
        const uint32 entrySize = load_le32(bytes.data() + at);
        if (entrySize < kEntryHeaderSize || entrySize > size - at)
            return false;
        entries.push_back({load_le32(bytes.data() + at + 8),
                           {bytes.begin() + at + kEntryHeaderSize, bytes.begin() + at + entrySize}});
        at += entrySize;
    }
    return true;
}

inline std::vector<uint8> WriteEntries(const std::vector<Entry>& entries) {
    std::vector<uint8> bytes;
    for (const Entry& entry : entries) {
        const auto at = static_cast<uint32>(bytes.size());
        const auto entrySize = static_cast<uint32>(kEntryHeaderSize + entry.body.size());
        bytes.resize(at + entrySize);
        store_le32(bytes.data() + at, entrySize);
        store_le32(bytes.data() + at + 8, entry.id);
        if (!entry.body.empty())
            std::memcpy(bytes.data() + at + kEntryHeaderSize, entry.body.data(), entry.body.size());
        store_le32(bytes.data() + at + 4, cVX9COMSerializer::EntryCRC(bytes.data() + at + 8, entrySize));
    }
    return bytes;
}

// libFuzzer's own mutation of a buffer, which may grow it by up to `more` bytes.
inline void MutateBytes(std::vector<uint8>& bytes, size_t more) {
    const size_t size = bytes.size();
    bytes.resize(size + more + 1);
    bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

class cMutation {
public:
    cMutation(std::vector<Record>& records, unsigned seed) : mRecords(records), mRng(seed) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::vector<Entry> entries;
            if (IsIndex(records[i]))
                mIndex = &records[i];
            else if (IsClassRecord(records[i]) && ParseEntries(records[i].bytes, entries))
                mClasses.push_back({&records[i], std::move(entries)});
            else
                mOthers.push_back(&records[i]);
        }
    }

    void Apply() {
        switch (Below(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
            if (Entry* entry = AnyEntry())
                MutateBytes(entry->body, 64);
            break;
        case 4:
            if (Entry* entry = AnyEntry())
                entry->id = SomeId();
            break;
        case 5:
        case 6:
            PlantReference();
            break;
        case 7:
            MoveEntry(false);
            break;
        case 8:
            MoveEntry(true);
            break;
        case 9:
            if (tClass* c = AnyClass(); c && !c->entries.empty())
                c->entries.erase(c->entries.begin() + Below(c->entries.size()));
            break;
        case 10:
        case 11:
        case 12:
            ChangeIndex();
            break;
        case 13:
            if (!mOthers.empty())
                MutateBytes(mOthers[Below(mOthers.size())]->bytes, 64);
            break;
        case 14:
            if (!mRecords.empty()) {
                Record& r = mRecords[Below(mRecords.size())];
                r.compressed = !r.compressed;
            }
            break;
        default:
            if (tClass* c = AnyClass(); c && c->entries.size() > 1)
                std::swap(c->entries[Below(c->entries.size())], c->entries[Below(c->entries.size())]);
            break;
        }
        for (tClass& c : mClasses)
            c.record->bytes = WriteEntries(c.entries);
    }

private:
    struct tClass {
        Record* record;
        std::vector<Entry> entries;
    };

    std::size_t Below(std::size_t n) { return n == 0 ? 0 : mRng() % n; }

    tClass* AnyClass() { return mClasses.empty() ? nullptr : &mClasses[Below(mClasses.size())]; }
    Entry* AnyEntry() {
        tClass* c = AnyClass();
        return c && !c->entries.empty() ? &c->entries[Below(c->entries.size())] : nullptr;
    }
    // An id of the file's objects most often, else one near the ends of the range.
    uint32 SomeId() {
        if (Entry* entry = AnyEntry(); entry && Below(4) != 0)
            return entry->id + uint32(Below(3)) - 1;
        static constexpr uint32 kEdges[] = {0, 1, 2, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
        return kEdges[Below(std::size(kEdges))];
    }
    uint32 SomeClassId() {
        if (tClass* c = AnyClass(); c && Below(4) != 0)
            return c->record->key.type;
        return uint32(mRng());
    }

    // A reference (object id and class id, or a null one) written over an object's bytes at a
    // place that may hold one: most of the test objects' bytes are references.
    void PlantReference() {
        tClass* c = AnyClass();
        if (!c || c->entries.empty())
            return;
        Entry& entry = c->entries[Below(c->entries.size())];
        if (entry.body.size() < 8)
            entry.body.resize(8);
        const std::size_t at = Below(entry.body.size() - 7);
        const uint32 id = Below(8) == 0 ? 0 : SomeId();
        store_le32(entry.body.data() + at, id);
        if (id != 0)
            store_le32(entry.body.data() + at + 4, SomeClassId());
    }

    // An entry of one class copied (or moved) into another, or into the same one again.
    void MoveEntry(bool copy) {
        tClass* from = AnyClass();
        tClass* to = AnyClass();
        if (!from || from->entries.empty())
            return;
        const std::size_t i = Below(from->entries.size());
        Entry entry = from->entries[i];
        if (!copy)
            from->entries.erase(from->entries.begin() + i);
        to->entries.insert(to->entries.begin() + Below(to->entries.size() + 1), std::move(entry));
    }

    // One word of the index: its written count, a class's id or announced count (to what its
    // record holds, one off, none, very many), a class pair added or dropped.
    void ChangeIndex() {
        if (!mIndex || mIndex->bytes.size() < kIndexHeaderSize)
            return;
        std::vector<uint8>& bytes = mIndex->bytes;
        const uint32 pairs = (uint32(bytes.size()) - kIndexHeaderSize) / 8;
        const uint32 pair = uint32(Below(pairs));
        uint8* at = bytes.data() + kIndexHeaderSize + 8 * pair;
        switch (Below(6)) {
        case 0: {
            static constexpr uint32 kCounts[] = {0, 1, 2, 1000, 0x7FFFFFFF, 0xFFFFFFFF};
            store_le32(bytes.data() + 8, Below(2) ? kCounts[Below(std::size(kCounts))]
                                                  : load_le32(bytes.data() + 8) + uint32(Below(3)) - 1);
            break;
        }
        case 1:
        case 2:
            if (pairs != 0) {
                uint32 count = load_le32(at + 4);
                static constexpr uint32 kCounts[] = {0, 1, 9999999, 10000000, 0xFFFFFFFF};
                count = Below(2) ? count + uint32(Below(3)) - 1 : kCounts[Below(std::size(kCounts))];
                store_le32(at + 4, count);
            }
            break;
        case 3:
            if (pairs != 0)
                store_le32(at, SomeClassId());
            break;
        case 4: {
            uint8 added[8];
            store_le32(added, SomeClassId());
            store_le32(added + 4, uint32(Below(5)));
            bytes.insert(bytes.begin() + kIndexHeaderSize + 8 * Below(pairs + 1), added, added + 8);
            store_le32(bytes.data() + 4, pairs + 1);
            break;
        }
        default:
            if (pairs != 0) {
                bytes.erase(bytes.begin() + kIndexHeaderSize + 8 * pair,
                            bytes.begin() + kIndexHeaderSize + 8 * pair + 8);
                store_le32(bytes.data() + 4, pairs - 1);
            }
            break;
        }
    }

    std::vector<Record>& mRecords;
    std::minstd_rand mRng;
    Record* mIndex = nullptr;
    std::vector<tClass> mClasses;
    std::vector<Record*> mOthers;
};

// The input changed as the file comment says, in place; its new size.
inline size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::vector<Record> records;
    // Now and then, and for whatever is no packed file, raw bytes.
    if (seed % 32 == 0 || !fuzzpacked::ParseRecords(data, size, records) || records.empty())
        return LLVMFuzzerMutate(data, size, maxSize);
    // A few changes at once now and then: one change seldom gets past a check that a second one
    // made needs.
    const unsigned changes = (seed >> 8) % 4 == 0 ? 2 + (seed >> 12) % 3 : 1;
    for (unsigned i = 0; i < changes; ++i)
        cMutation(records, seed + i).Apply();
    const std::vector<uint8> file = fuzzpacked::WritePacked(records);
    if (file.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.data(), file.size());
    return file.size();
}

} // namespace savedcitymutator
