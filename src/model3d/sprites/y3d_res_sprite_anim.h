// The two resources of a sprite animation: the animation record, which names a sprite sheet texture
// and, per zoom level, a lookup table (with the scale of the frames at that zoom when a closer
// zoom's table serves it), and the tables, which map a view direction to the first frame in the
// sheet. Both are read-only; one factory makes and reads both.
//
// A table is accepted only when its entry count matches its size and its direction counts are all
// above zero, so a lookup always lands on an entry of the table.
#pragma once

#include <vector>

#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"

inline constexpr uint32 kY3DResSpriteAnimType = 0x29A5D1EC;
inline constexpr uint32 kIY3DResSpriteAnimIID = 0x29A5D1EC;
inline constexpr uint32 kY3DResSpriteAnimTableType = 0x09ADCD75;
inline constexpr uint32 kIY3DResSpriteAnimTableIID = 0x69B6F01C;
inline constexpr uint32 kY3DSpriteZoomCount = 5;

struct cY3DSpriteAnimData {
    uint32 textureType = 0;
    uint32 textureGroup = 0;
    uint32 textureInstance = 0;
    uint32 tableType = 0;
    uint32 tableGroup = 0;
    uint32 tableInstance[kY3DSpriteZoomCount] = {};
    float scale[kY3DSpriteZoomCount] = {};
    uint32 frameCount = 0;
};

// One view direction's first frame in the sheet.
struct cY3DSpriteTableEntry {
    uint8 page = 0;
    uint8 sizeShift = 0; // the sheet page's side is 1 << sizeShift
    uint8 x = 0;
    uint8 y = 0;
    int8 width = 0; // negative: mirrored
    int8 height = 0;
    int8 pivotX = 0;
    int8 pivotY = 0;
};
static_assert(sizeof(cY3DSpriteTableEntry) == 8);

struct cY3DSpriteTableData {
    uint32 headingCount = 0;
    uint32 elevationDivisions = 0;
    uint32 thirdDivisions = 0;
    float elevationStart = 0.0f;
    float elevationEnd = 0.0f;
    float thirdStart = 0.0f;
    float thirdEnd = 0.0f;
    std::vector<cY3DSpriteTableEntry> entries;
};

class cIY3DModelInstanceAnimated;

class cY3DResSpriteAnim final : public cKWPersistResource {
public:
    // 0x29A5D1EC and the resource base.
    bool QueryInterface(uint32 iid, void** out) override;
    const cY3DSpriteAnimData& Data() const { return mData; }
    // A sprite instance playing this animation, with one reference; false (out null) when its
    // tables or sheet are missing or the heap is exhausted.
    bool GetModelInstance(cIY3DModelInstanceAnimated** out) const;
    bool Read(cIKWPersistDBSerialRecord& record);

private:
    cY3DSpriteAnimData mData;
};

class cY3DResSpriteAnimTable final : public cKWPersistResource {
public:
    // 0x69B6F01C and the resource base.
    bool QueryInterface(uint32 iid, void** out) override;
    const cY3DSpriteTableData& Data() const { return mData; }
    bool Read(cIKWPersistDBSerialRecord& record);

    // The entry for a sprite whose facing (its rotation's Z axis) is `facing`, seen in view rotation
    // `rotation` (quarter turns). Elevation and heading indices are kept inside the table.
    const cY3DSpriteTableEntry& Lookup(float facingX, float facingY, float facingZ, uint32 rotation) const;

private:
    cY3DSpriteTableData mData;
};

// The interfaces the two resource ids answer are the classes themselves.
using cIY3DResSpriteAnim = cY3DResSpriteAnim;
using cIY3DResSpriteAnimTable = cY3DResSpriteAnimTable;

// The place of frame `frame` in the sheet, starting from the entry's first frame: frames run along
// a row, then down to the next row (from x = 0), then onto the next page.
struct cY3DSpriteFrameRect {
    uint32 page = 0;
    uint32 x = 0;
    uint32 y = 0;
};
cY3DSpriteFrameRect Y3DSpriteFrameRect(const cY3DSpriteTableEntry& entry, uint32 frame);

class cY3DResSpriteAnimFactory final : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};

cIKWUnknown* KWCOM_CreatecY3DResSpriteAnimFactory();
uint32 KWCOM_cY3DResSpriteAnimFactoryCLSID();
