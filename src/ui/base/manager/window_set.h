// cKWWindowSet, the window manager's set of live windows. Every message sent between windows asks
// it whether the receiver still lives, so a lookup is a multiply, a shift and (nearly always) one
// compare: an open-addressed table of pointers, a power of two in size and at most half full,
// probed linearly; removal shifts the entries that follow back into place instead of leaving
// markers, so lookups never slow down as windows come and go. A lookup reads nothing behind the
// pointer, so any pointer, a stale one included, may be asked about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class cIKWWin;

class cKWWindowSet {
public:
    cKWWindowSet() : mSlots(kMinSlots, nullptr), mMask(kMinSlots - 1) {}

    // Whether the window sits in its home slot, where nearly every live window sits: true says it
    // lives, false says nothing.
    bool AtHome(const cIKWWin* window) const { return window != nullptr && mSlots[Home(window)] == window; }

    // The first probe is inlined (a window nearly always sits in its home slot, or the slot is
    // empty); the rest of the run is walked out of line.
    bool Contains(const cIKWWin* window) const {
        const size_t home = Home(window);
        const cIKWWin* slot = mSlots[home];
        if (slot == window) [[likely]]
            return window != nullptr;
        return slot != nullptr && ContainsFurther(window, home);
    }

    // False when the window is already in the set (or null).
    bool Insert(cIKWWin* window) {
        if (window == nullptr || Contains(window))
            return false;
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        Place(window);
        ++mCount;
        return true;
    }

    // False when the window is not in the set.
    bool Erase(const cIKWWin* window) {
        if (window == nullptr)
            return false;
        size_t i = Home(window);
        while (mSlots[i] != window) {
            if (mSlots[i] == nullptr)
                return false;
            i = (i + 1) & mMask;
        }
        // Shift back every following entry of the run that may sit at or before the freed slot.
        size_t hole = i;
        for (size_t j = (i + 1) & mMask; mSlots[j] != nullptr; j = (j + 1) & mMask) {
            const size_t home = Home(mSlots[j]);
            // The entry may move into the hole when its home is not in (hole, j] (cyclically).
            const bool homeBetween = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!homeBetween) {
                mSlots[hole] = mSlots[j];
                hole = j;
            }
        }
        mSlots[hole] = nullptr;
        --mCount;
        return true;
    }

    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }

    // The windows, in no particular order; the set must not change while it is walked.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = cIKWWin*;
        using difference_type = std::ptrdiff_t;
        using pointer = cIKWWin* const*;
        using reference = cIKWWin*;
        const_iterator(const std::vector<cIKWWin*>* slots, size_t i) : mpSlots(slots), mIndex(i) { Skip(); }
        cIKWWin* operator*() const { return (*mpSlots)[mIndex]; }
        const_iterator& operator++() {
            ++mIndex;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const const_iterator& other) const { return mIndex != other.mIndex; }

    private:
        void Skip() {
            while (mIndex < mpSlots->size() && (*mpSlots)[mIndex] == nullptr)
                ++mIndex;
        }
        const std::vector<cIKWWin*>* mpSlots;
        size_t mIndex;
    };
    const_iterator begin() const { return const_iterator(&mSlots, 0); }
    const_iterator end() const { return const_iterator(&mSlots, mSlots.size()); }

private:
    static constexpr size_t kMinSlots = 64;

    // Fibonacci hashing: the multiply spreads the pointer's middle bits (allocations are aligned,
    // so the low ones say little) over the top bits, which pick the slot.
    size_t Home(const cIKWWin* window) const {
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(window)) * 0x9e3779b97f4a7c15ull;
        return size_t(h >> mShift);
    }

    // Contains past the home slot, which holds another window.
    [[gnu::noinline]] bool ContainsFurther(const cIKWWin* window, size_t home) const {
        for (size_t i = (home + 1) & mMask;; i = (i + 1) & mMask) {
            const cIKWWin* slot = mSlots[i];
            if (slot == nullptr)
                return false;
            if (slot == window)
                return true;
        }
    }

    void Place(cIKWWin* window) {
        size_t i = Home(window);
        while (mSlots[i] != nullptr)
            i = (i + 1) & mMask;
        mSlots[i] = window;
    }

    void Grow() {
        std::vector<cIKWWin*> old(mSlots.size() * 2, nullptr);
        old.swap(mSlots);
        mMask = mSlots.size() - 1;
        --mShift;
        for (cIKWWin* window : old) {
            if (window != nullptr)
                Place(window);
        }
    }

    std::vector<cIKWWin*> mSlots;
    size_t mMask;
    // 64 minus log2 of the slot count.
    unsigned mShift = 64 - 6;
    size_t mCount = 0;
};
