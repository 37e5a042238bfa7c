// Prop placement properties: a resource (type 0xA83479D3) of placement settings, with the factory
// that makes, reads and writes it (class id 0xA83479EA). No prop keeps one; the records are read
// whole or not at all and written back byte for byte.
//
// Record layout (little-endian, 150 bytes): two u8, four u8, four 3 x f32 vectors, four f32, and
// twenty u32.
#pragma once

#include "persist/kw_persist_resource_base.h"
#include "persist/kw_persist_resource_factory_base.h"

inline constexpr uint32 kVX9PropPlacementPropertiesType = 0xA83479D3;
// The resource's own face answers the type id.
inline constexpr uint32 kIVX9PropPlacementPropertiesIID = 0xA83479D3;

class cVX9PropPlacementProperties : public cKWPersistResource {
public:
    static constexpr uint32 kRecordSize = 2 + 4 + 4 * 12 + 4 * 4 + 20 * 4;

    // Answers its own face, the resource face and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;

    uint8 mHeader[2] = {};
    uint8 mBytes[4] = {};
    float mVectors[4][3] = {};
    float mValues[4] = {};
    uint32 mWords[20] = {};
};

class cVX9PropPlacementPropertiesFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // An empty resource of type 0xA83479D3. Besides the resource's own face it answers the plain
    // resource face, which the resource manager asks for when it loads a record.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // False, with the resource unchanged, for a record shorter than the layout or of another kind.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};

cIKWUnknown* KWCOM_CreatecVX9PropPlacementPropertiesFactory();
