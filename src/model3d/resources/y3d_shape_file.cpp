#include "model3d/resources/y3d_shape_file.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "persist/records/kw_persist_db_serial_record.h"

namespace {

constexpr uint32 kHeaderBytes = 16;
constexpr uint32 kEntryHeaderBytes = 16;
constexpr uint32 kDirectoryEntryBytes = 8;

bool Attaches(uint32 code) {
    return code == 0x7A || code == 0x7B;
}

} // namespace

uint32 cY3DShapeFile::PixelWidthMul2(uint32 code) {
    switch (code) {
    case 0x60:
    case 0x7A:
        return 1;
    case 0x61:
    case 0x62:
    case 0x64:
    case 0x7B:
        return 2;
    case 0x65:
    case 0x6D:
    case 0x78:
    case 0x7E:
        return 4;
    case 0x7F:
        return 6;
    case 0x7D:
        return 8;
    default:
        return 0;
    }
}

bool cY3DShapeFile::Open(cIKWPersistDBSerialRecord* record) {
    if (!record || IsOpen())
        return false;
    uint8 header[kHeaderBytes];
    if (!record->GetFieldVoid(header, kHeaderBytes) || std::memcmp(header, "SHPI", 4) != 0)
        return false;
    const uint32 size = load_le32(header + 4);
    const uint32 count = load_le32(header + 8);
    // The size counts the header; the record must hold all of it, and it the directory.
    const uint32 position = record->GetPosition();
    const uint32 total = record->GetSize();
    if (size < kHeaderBytes || position > total || size - kHeaderBytes > total - position ||
        uint64(count) * kDirectoryEntryBytes > size - kHeaderBytes)
        return false;
    std::vector<uint8> copy;
    try {
        copy.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(copy.data(), header, kHeaderBytes);
    if (!record->GetFieldVoid(copy.data() + kHeaderBytes, size - kHeaderBytes))
        return false;

    // Every entry header, and every block attached to a paletted entry, lies inside the record; each
    // paletted entry's palette is found here. Entries may share one chain of blocks, so a block
    // walked once is not walked again: it remembers the first palette from it on.
    std::vector<int64> palettes(count, -1);
    std::unordered_map<uint32, int64> walked;
    std::vector<uint32> path;
    for (uint32 i = 0; i < count; ++i) {
        const uint32 entry = load_le32(copy.data() + kHeaderBytes + i * kDirectoryEntryBytes + 4);
        if (entry > size || size - entry < kEntryHeaderBytes)
            return false;
        if (!Attaches(copy[entry]))
            continue;
        // Each next offset is positive, so the walk moves forward and ends.
        path.clear();
        int64 found = -1;
        uint64 block = entry;
        for (uint32 next = load_le32(copy.data() + entry) >> 8; next != 0;
             next = load_le32(copy.data() + block) >> 8) {
            block += next;
            if (block > size || size - block < kEntryHeaderBytes)
                return false;
            if (auto known = walked.find(uint32(block)); known != walked.end()) {
                found = known->second;
                break;
            }
            path.push_back(uint32(block));
        }
        for (auto at = path.rbegin(); at != path.rend(); ++at) {
            if (IsPalette(copy[*at]))
                found = *at;
            walked.emplace(*at, found);
        }
        palettes[i] = found;
    }
    mCopy = std::move(copy);
    mPalettes = std::move(palettes);
    mCount = count;
    mCurrent = -1;
    mPalette = -1;
    return SetCurrentFrameByIndex(0);
}

bool cY3DShapeFile::Close() {
    mCopy.clear();
    mCopy.shrink_to_fit();
    mPalettes.clear();
    mPalettes.shrink_to_fit();
    mCount = 0;
    mCurrent = -1;
    mPalette = -1;
    return true;
}

uint32 cY3DShapeFile::EntryOffset(uint32 index) const {
    return load_le32(mCopy.data() + kHeaderBytes + index * kDirectoryEntryBytes + 4);
}

bool cY3DShapeFile::SetCurrentFrameByIndex(uint32 index) {
    if (mCurrent >= 0 && uint32(mCurrent) == index)
        return true;
    if (!IsFrameValid(index))
        return false;
    mCurrent = static_cast<int32>(index);
    mPalette = mPalettes[index];
    return true;
}

bool cY3DShapeFile::GetCurrentFrameInfo(cFrameInfo& info) const {
    if (mCurrent < 0 || !IsFrameValid(uint32(mCurrent)))
        return false;
    const uint32 entry = EntryOffset(uint32(mCurrent));
    const uint8* e = mCopy.data() + entry;
    info.code = e[0];
    info.width = static_cast<int16>(load_le16(e + 4));
    info.height = static_cast<int16>(load_le16(e + 6));
    std::memcpy(&info.name, mCopy.data() + kHeaderBytes + uint32(mCurrent) * kDirectoryEntryBytes, 4);
    info.flag = false;
    info.pixels = e + kEntryHeaderBytes;
    const uint16 field = load_le16(e + 12) & 0x0FFF;
    info.offsetField = static_cast<int16>(field & 0x800 ? int32(field) - 0x1000 : int32(field));
    info.mipCount = load_le16(e + 14) >> 12;
    return true;
}

bool cY3DShapeFile::GetCurrentFramePaletteInfo(cPaletteInfo& info) const {
    if (mCurrent < 0 || !IsFrameValid(uint32(mCurrent)) || mPalette < 0)
        return false;
    const uint8* p = mCopy.data() + mPalette;
    info.code = p[0];
    info.width = load_le16(p + 4);
    info.height = load_le16(p + 6);
    info.field10 = load_le16(p + 10);
    info.colors = p + 16;
    return true;
}

uint32 cY3DShapeFile::BytesAfterCurrentPixels() const {
    if (mCurrent < 0 || !IsFrameValid(uint32(mCurrent)))
        return 0;
    return static_cast<uint32>(mCopy.size()) - EntryOffset(uint32(mCurrent)) - kEntryHeaderBytes;
}
