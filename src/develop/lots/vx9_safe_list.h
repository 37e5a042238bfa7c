// cVX9SafeList: a list whose live iterators stay valid while entries come and go. Removing the entry
// an iterator stands on moves the iterator on to the next entry; an entry added after an iterator's
// entry is visited by that iterator. Each entry is visited once per walk.
//
// An iterator is made by the list (NewIterator) and belongs to the caller, who deletes it; it
// unregisters itself then. A list that goes first leaves its iterators ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

template <typename T> class cVX9SafeList;

template <typename T> class cVX9SafeListIterator {
public:
    ~cVX9SafeListIterator() {
        if (mList)
            mList->Unregister(this);
    }
    cVX9SafeListIterator(const cVX9SafeListIterator&) = delete;
    cVX9SafeListIterator& operator=(const cVX9SafeListIterator&) = delete;

    // The next entry of the walk into `out`; false at the end.
    bool Next(T& out) {
        if (!mList)
            return false;
        if (!mStarted) {
            mStarted = true;
            mNext = mList->mEntries.begin();
        }
        if (mNext == mList->mEntries.end())
            return false;
        mCurrent = mNext;
        mHasCurrent = true;
        ++mNext;
        out = *mCurrent;
        return true;
    }
    // The entry last returned (and not removed since).
    bool Current(T& out) const {
        if (!mList || !mHasCurrent)
            return false;
        out = *mCurrent;
        return true;
    }

private:
    friend class cVX9SafeList<T>;
    using tPos = typename std::list<T>::iterator;
    explicit cVX9SafeListIterator(cVX9SafeList<T>* list) : mList(list) {}

    cVX9SafeList<T>* mList;
    bool mStarted = false;
    bool mHasCurrent = false;
    tPos mCurrent{};
    tPos mNext{};
};

template <typename T> class cVX9SafeList {
public:
    using tIterator = cVX9SafeListIterator<T>;

    cVX9SafeList() = default;
    ~cVX9SafeList() {
        for (tIterator* it : mIterators)
            it->mList = nullptr;
    }
    cVX9SafeList(const cVX9SafeList&) = delete;
    cVX9SafeList& operator=(const cVX9SafeList&) = delete;

    tIterator* NewIterator() {
        auto* it = new tIterator(this);
        mIterators.push_back(it);
        return it;
    }

    size_t Size() const { return mEntries.size(); }
    bool Contains(const T& value) const { return std::find(mEntries.begin(), mEntries.end(), value) != mEntries.end(); }
    void AddToEnd(const T& value) {
        const auto pos = mEntries.insert(mEntries.end(), value);
        // An iterator that had run off the end goes on with the new entry.
        for (tIterator* it : mIterators)
            if (it->mStarted && it->mNext == mEntries.end())
                it->mNext = pos;
    }
    // Inserts after the entry the iterator returned last (at its next position when it has
    // returned none, at the end when it has not started), so that its walk visits the new entry.
    void AddAfter(tIterator* at, const T& value) {
        if (!at || at->mList != this || !at->mStarted) {
            AddToEnd(value);
            return;
        }
        const auto where = at->mHasCurrent ? std::next(at->mCurrent) : at->mNext;
        const auto pos = mEntries.insert(where, value);
        for (tIterator* it : mIterators)
            if (it->mStarted && it->mNext == where)
                it->mNext = pos;
    }
    // Removes the first entry equal to `value`; iterators on it move on.
    bool Remove(const T& value) {
        const auto pos = std::find(mEntries.begin(), mEntries.end(), value);
        if (pos == mEntries.end())
            return false;
        for (tIterator* it : mIterators) {
            if (it->mHasCurrent && it->mCurrent == pos)
                it->mHasCurrent = false;
            if (it->mStarted && it->mNext == pos)
                it->mNext = std::next(pos);
        }
        mEntries.erase(pos);
        return true;
    }
    template <typename F> void ForEach(F&& f) const {
        for (const T& v : mEntries)
            f(v);
    }
    void Clear() {
        for (tIterator* it : mIterators) {
            it->mHasCurrent = false;
            it->mNext = mEntries.end();
        }
        mEntries.clear();
        for (tIterator* it : mIterators)
            it->mNext = mEntries.end();
    }

private:
    friend class cVX9SafeListIterator<T>;
    void Unregister(tIterator* it) { std::erase(mIterators, it); }

    std::list<T> mEntries;
    std::vector<tIterator*> mIterators;
};
