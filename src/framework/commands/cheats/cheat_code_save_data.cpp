#include "framework/commands/cheats/cheat_code_save_data.h"

#include <cstring>

namespace {

uint32 RoundUp4(uint32 n) {
    return (n + 3u) & ~3u;
}

} // namespace

uint32 cCheatCodeSaveData::Size() const {
    const uint64 blob = lockBlob.size();
    const uint64 size = kHeaderBytes + ((blob + 3u) & ~uint64(3)) + uint64(kRecordBytes) * history.size() +
                        4u * uint64(states.size());
    return size >= kJNInvalidSize ? kJNInvalidSize : static_cast<uint32>(size);
}

bool cCheatCodeSaveData::Write(uint8* out, uint32 capacity) const {
    const uint32 size = Size();
    if (size == kJNInvalidSize || !out || capacity < size)
        return false;
    const auto blobBytes = static_cast<uint32>(lockBlob.size());
    const uint32 padded = RoundUp4(blobBytes);
    uint8* p = out;
    store_le32(p, size);
    store_le32(p + 4, padded);
    store_le32(p + 8, blobBytes);
    p += 12;
    if (blobBytes)
        std::memcpy(p, lockBlob.data(), blobBytes);
    std::memset(p + blobBytes, 0, padded - blobBytes);
    p += padded;
    store_le32(p, static_cast<uint32>(history.size()) * kRecordBytes);
    p += 4;
    for (const HistoryRecord& r : history) {
        store_le32(p, r.id);
        store_le32(p + 4, r.dayNumber);
        store_le32(p + 8, r.kind);
        store_le32(p + 12, r.extra);
        p += kRecordBytes;
    }
    store_le32(p, static_cast<uint32>(states.size()) * 4u);
    p += 4;
    for (uint32 id : states) {
        store_le32(p, id);
        p += 4;
    }
    return true;
}

bool cCheatCodeSaveData::Read(const uint8* data, uint32 size, cCheatCodeSaveData& out) {
    if (!data || size < kHeaderBytes)
        return false;
    const uint32 total = load_le32(data);
    if (total < kHeaderBytes || total > size)
        return false;
    // From here on nothing is read past `total`; `left` is what remains of it.
    const uint32 padded = load_le32(data + 4);
    const uint32 blobBytes = load_le32(data + 8);
    if (padded > total - kHeaderBytes || blobBytes > padded || RoundUp4(blobBytes) != padded)
        return false;
    const uint8* p = data + 12;
    uint32 left = total - 12;

    cCheatCodeSaveData read;
    read.lockBlob.assign(p, p + blobBytes);
    p += padded;
    left -= padded;

    const uint32 historyBytes = load_le32(p);
    p += 4;
    left -= 4;
    if (historyBytes % kRecordBytes != 0 || historyBytes > left - 4)
        return false;
    read.history.resize(historyBytes / kRecordBytes);
    for (HistoryRecord& r : read.history) {
        r = {load_le32(p), load_le32(p + 4), load_le32(p + 8), load_le32(p + 12)};
        p += kRecordBytes;
    }
    left -= historyBytes;

    const uint32 stateBytes = load_le32(p);
    p += 4;
    left -= 4;
    if (stateBytes % 4 != 0 || stateBytes != left)
        return false;
    read.states.resize(stateBytes / 4);
    for (uint32& id : read.states) {
        id = load_le32(p);
        p += 4;
    }
    out = std::move(read);
    return true;
}
