#include "networks/pieces/vx9_edge_connection_store.h"

#include <algorithm>

cVX9EdgeConnectionStore& cVX9EdgeConnectionStore::operator=(const cVX9EdgeConnectionStore& other) {
    if (this == &other)
        return *this;
    std::unique_ptr<tEntry[]> entries;
    if (other.mCount) {
        entries = std::make_unique<tEntry[]>(other.mCount);
        std::copy(other.mEntries.get(), other.mEntries.get() + other.mCount, entries.get());
    }
    mEntries = std::move(entries);
    mCount = other.mCount;
    mPrimaryType = other.mPrimaryType;
    mPrimaryWord = other.mPrimaryWord;
    return *this;
}

bool cVX9EdgeConnectionStore::operator==(const cVX9EdgeConnectionStore& other) const {
    return mCount == other.mCount && mPrimaryType == other.mPrimaryType && mPrimaryWord == other.mPrimaryWord &&
           std::equal(mEntries.get(), mEntries.get() + mCount, other.mEntries.get());
}

void cVX9EdgeConnectionStore::SetEdgeTypeConfig(uint32 type, uint32 word) {
    const uint8 t = static_cast<uint8>(type);
    if (t == mPrimaryType) {
        mPrimaryWord = word;
        return;
    }
    if (mPrimaryWord == 0) {
        mPrimaryType = t;
        mPrimaryWord = word;
        return;
    }
    tEntry* begin = mEntries.get();
    tEntry* found = std::find_if(begin, begin + mCount, [t](const tEntry& e) { return e.type == t; });
    const bool present = found != begin + mCount;
    if (word != 0) {
        if (present) {
            found->word = word;
            return;
        }
        if (mCount == 0xFF) // never reached with the network types there are
            return;
        auto grown = std::make_unique<tEntry[]>(mCount + 1u);
        std::copy(begin, begin + mCount, grown.get());
        grown[mCount] = {t, word};
        mEntries = std::move(grown);
        ++mCount;
        return;
    }
    if (!present)
        return;
    if (mCount == 1) {
        mEntries.reset();
        mCount = 0;
        return;
    }
    *found = begin[mCount - 1];
    --mCount;
}

uint32 cVX9EdgeConnectionStore::GetEdgeTypeConfig(uint32 type) const {
    if (type == mPrimaryType)
        return mPrimaryWord;
    for (uint32 i = 0; i < mCount; ++i)
        if (mEntries[i].type == type)
            return mEntries[i].word;
    return 0;
}

uint32 cVX9EdgeConnectionStore::GetEdgeTypeConfig() const {
    uint32 word = mPrimaryWord;
    for (uint32 i = 0; i < mCount; ++i)
        word |= mEntries[i].word;
    return word;
}

uint32 cVX9EdgeConnectionStore::GetRaisedEdgeTypeConfig() const {
    uint32 word = (VX9FlagForNetworkType(mPrimaryType) & kVX9RaisedNetworkTypes) ? mPrimaryWord : 0;
    for (uint32 i = 0; i < mCount; ++i)
        if (VX9FlagForNetworkType(mEntries[i].type) & kVX9RaisedNetworkTypes)
            word |= mEntries[i].word;
    return word;
}

bool cVX9EdgeConnectionStore::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    stream.SetUint8(mCount);
    stream.SetUint8(mPrimaryType);
    stream.SetUint32(mPrimaryWord);
    for (uint32 i = 0; i < mCount; ++i) {
        stream.SetUint8(mEntries[i].type);
        stream.SetUint32(mEntries[i].word);
    }
    return !stream.GetError();
}

bool cVX9EdgeConnectionStore::Read(cIKWIStream& stream, std::string* error) {
    auto fail = [error](std::string what) {
        if (error)
            *error = "edge connection store: " + what;
        return false;
    };
    uint16 version = 0;
    if (!stream.GetUint16(version))
        return fail("record cut short");
    if (version != kVersion)
        return fail("version " + std::to_string(version) + " is not " + std::to_string(kVersion));
    uint8 count = 0, primaryType = 0;
    uint32 primaryWord = 0;
    if (!stream.GetUint8(count) || !stream.GetUint8(primaryType) || !stream.GetUint32(primaryWord))
        return fail("record cut short");
    if (primaryType >= kVX9NetworkTypeCount)
        return fail("network type " + std::to_string(primaryType) + " unknown");
    if (!stream.CheckCount(count, 5))
        return fail(std::to_string(count) + " entries beyond the bytes left");
    std::unique_ptr<tEntry[]> entries;
    if (count) {
        entries = std::make_unique<tEntry[]>(count);
        for (uint32 i = 0; i < count; ++i) {
            if (!stream.GetUint8(entries[i].type) || !stream.GetUint32(entries[i].word))
                return fail("record cut short");
            if (entries[i].type >= kVX9NetworkTypeCount)
                return fail("network type " + std::to_string(entries[i].type) + " unknown");
            bool twice = entries[i].type == primaryType;
            for (uint32 j = 0; j < i; ++j)
                twice = twice || entries[j].type == entries[i].type;
            if (twice)
                return fail("network type " + std::to_string(entries[i].type) + " twice");
        }
    }
    if (stream.GetError())
        return fail("stream error");
    mEntries = std::move(entries);
    mCount = count;
    mPrimaryType = primaryType;
    mPrimaryWord = primaryWord;
    return true;
}
