// cJNOpenHashMap: a hash map for small, trivially copied keys and values, for look-ups on hot paths.
//
// An open index of slots (32 bits of the key's hash, the entry number, the value; linear probing)
// holds the values; the keys lie packed in a second array in the order they were added (an erase
// moves the last key into the gap), each with the number of its slot. A find reads one slot, and
// only for a slot whose hash bits match reads the key to confirm it, so the value (usually a pointer
// the caller follows at once) is at hand while the key is checked. Keys added one after another lie
// side by side, as they are usually asked for.
//
// The index has a power-of-two size and is at most seven eighths full; the hash's 64 bits are spread
// by a multiply and the top bits pick the slot, so a hash that varies only in some bits still
// spreads. Erasing shifts the following slots of the run back, so no tombstones collect and a probe
// stops at the first free slot. At most 2^32 - 2 entries.
//
// Values are handed out by pointer; an insertion or an erase may move them (a pointer is good until
// the next change). Nothing here gives an order that means anything: ForEach visits the entries as
// their keys lie, so a caller that acts on them in an order that matters sorts first.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ground/types.h"

template <typename tKey, typename tValue, typename tHash = std::hash<tKey>> class cJNOpenHashMap {
    static_assert(std::is_trivially_copyable_v<tKey> && std::is_trivially_copyable_v<tValue>,
                  "entries are moved by copying their bytes");

public:
    cJNOpenHashMap() = default;

    std::size_t size() const { return mKeys.size(); }
    bool empty() const { return mKeys.empty(); }

    // The value stored for the key, or null.
    tValue* find(const tKey& key) {
        return ValueOf(key, [](const tValue&) {});
    }
    // The same, calling candidate(value) for each slot whose hash bits match before its key is
    // read: a caller that will follow the value (a pointer) can ask for its memory meanwhile.
    template <typename tCandidate> tValue* find(const tKey& key, tCandidate&& candidate) {
        return ValueOf(key, candidate);
    }
    const tValue* find(const tKey& key) const { return const_cast<cJNOpenHashMap*>(this)->find(key); }
    bool contains(const tKey& key) const {
        return SlotOf(key, [](const tValue&) {}) != kNone;
    }

    // Adds the entry when the key is new; answers the stored value and whether it was added (an
    // existing entry keeps its value).
    std::pair<tValue*, bool> insert(const tKey& key, const tValue& value) {
        if ((mKeys.size() + 1) * 8 > mIndex.size() * 7)
            Grow();
        const uint64 h = Spread(key);
        const uint32 tag = static_cast<uint32>(h);
        std::size_t i = static_cast<std::size_t>(h >> mShift);
        for (;; i = (i + 1) & mMask) {
            const Slot& slot = mIndex[i];
            if (slot.entry == kFree)
                break;
            if (slot.tag == tag && mKeys[slot.entry].key == key)
                return {&mIndex[i].value, false};
        }
        mIndex[i] = Slot{tag, static_cast<uint32>(mKeys.size()), value};
        mKeys.push_back(Key{key, static_cast<uint32>(i)});
        return {&mIndex[i].value, true};
    }

    // Removes the key's entry; false when there was none.
    bool erase(const tKey& key) {
        const std::size_t at = SlotOf(key, [](const tValue&) {});
        if (at == kNone)
            return false;
        const uint32 entry = mIndex[at].entry;
        RemoveSlot(at);
        // The last key fills the gap; its slot is told where it went.
        const uint32 last = static_cast<uint32>(mKeys.size() - 1);
        if (entry != last) {
            mKeys[entry] = mKeys[last];
            mIndex[mKeys[entry].slot].entry = entry;
        }
        mKeys.pop_back();
        return true;
    }

    // Empties the map; the arrays keep their room.
    void clear() {
        for (Slot& slot : mIndex)
            slot.entry = kFree;
        mKeys.clear();
    }

    // Calls f(key, value&) for every entry, in the order the keys lie. f must not insert or erase.
    template <typename tFunction> void ForEach(tFunction&& f) {
        for (const Key& k : mKeys)
            f(k.key, mIndex[k.slot].value);
    }
    template <typename tFunction> void ForEach(tFunction&& f) const {
        for (const Key& k : mKeys)
            f(k.key, static_cast<const tValue&>(mIndex[k.slot].value));
    }

private:
    struct Slot {
        uint32 tag;   // the low 32 bits of the spread hash
        uint32 entry; // the key's place in mKeys; kFree when the slot is free
        tValue value;
    };
    struct Key {
        tKey key;
        uint32 slot; // its slot in mIndex
    };

    static constexpr uint32 kFree = 0xFFFFFFFFu;
    static constexpr std::size_t kNone = ~std::size_t(0);
    static constexpr std::size_t kFirstSize = 16;

    static uint64 Spread(const tKey& key) {
        return static_cast<uint64>(tHash{}(key)) * 0x9E3779B97F4A7C15ull;
    }

    // The index slot that holds the key, or kNone.
    template <typename tCandidate> std::size_t SlotOf(const tKey& key, tCandidate&& candidate) const {
        std::size_t at = kNone;
        const_cast<cJNOpenHashMap*>(this)->ValueOf(key, candidate, &at);
        return at;
    }
    // The value stored for the key (its slot's number in *at), or null. The hit answers the address
    // in its slot, which the compiler knows is not null, so a caller that tests the answer for null
    // is left no test to make on that path.
    template <typename tCandidate>
    tValue* ValueOf(const tKey& key, tCandidate&& candidate, std::size_t* at = nullptr) {
        if (mKeys.empty())
            return nullptr;
        const uint64 h = Spread(key);
        const uint32 tag = static_cast<uint32>(h);
        for (std::size_t i = static_cast<std::size_t>(h >> mShift);; i = (i + 1) & mMask) {
            Slot& slot = mIndex[i];
            if (slot.entry == kFree)
                return nullptr;
            if (slot.tag == tag) {
                candidate(static_cast<const tValue&>(slot.value));
                if (mKeys[slot.entry].key == key) {
                    if (at)
                        *at = i;
                    return &slot.value;
                }
            }
        }
    }

    // Backward shift: a slot after the hole moves into it when its home does not lie (cyclically)
    // after the hole, so every key stays reachable from its home slot.
    void RemoveSlot(std::size_t hole) {
        for (std::size_t next = (hole + 1) & mMask; mIndex[next].entry != kFree; next = (next + 1) & mMask) {
            const std::size_t home =
                static_cast<std::size_t>(Spread(mKeys[mIndex[next].entry].key) >> mShift);
            if (((next - home) & mMask) >= ((next - hole) & mMask)) {
                mIndex[hole] = mIndex[next];
                mKeys[mIndex[hole].entry].slot = static_cast<uint32>(hole);
                hole = next;
            }
        }
        mIndex[hole].entry = kFree;
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(mIndex);
        const std::size_t size = old.empty() ? kFirstSize : old.size() * 2;
        mIndex.assign(size, Slot{0, kFree, tValue{}});
        mMask = size - 1;
        mShift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --mShift;
        for (Key& k : mKeys) {
            const Slot& from = old[k.slot];
            std::size_t i = static_cast<std::size_t>(Spread(k.key) >> mShift);
            while (mIndex[i].entry != kFree)
                i = (i + 1) & mMask;
            mIndex[i] = from;
            k.slot = static_cast<uint32>(i);
        }
    }

    std::vector<Slot> mIndex;
    std::vector<Key> mKeys;
    std::size_t mMask = 0;
    uint32 mShift = 64;
};
