// How an occupant's exemplar properties name the 3D models it shows at a zoom and view rotation.
// The model maker, the shadow builder and the background loader all choose models here, so the
// loader's worker fetches exactly the resources the model maker then turns into instances.
//
// Six model-key properties (arrays of u32) can name the models; the first present one decides, and
// an occupant with flag 0x80 reads the alternate ids 0x100 higher:
//   0x27812820  type, group, instance                  the instance at every level and rotation
//   0x27812821  type, group, base                      base + (level << 8) + (variant << 4)
//   0x27812822  type, group, 20 instances              the instance at level * 4 + variant
//   0x27812823  type, group, one instance per level    the instance at the level
//   0x27812824  records: state, x, y, z (16.16), a layout id of the four above and its words
//   0x27812825  type, group, base                      as 0x27812821, plus state << 16
// The level of detail comes from the zoom through the row nModelLODOffset of the LOD table; the
// rotation variant is (orientation - rotation) mod 4, or -rotation mod 4 when the occupant ignores
// its orientation.
//
// Every read is checked against the array's length: a position past the end answers 0 (no model),
// so a short or malformed list from a plug-in exemplar gives fewer models, never a read outside.
//
// Safe on the loader's worker: nothing here writes shared state except nModelLODOffset, which the
// main thread sets (an atomic).
#pragma once

#include <atomic>
#include <vector>

#include "render/animation/vx9_animatable_occupant_filter.h" // kVX9ModelClassAnimated
#include "ground/types.h"

class cIVX9Occupant;
class cIY3DModelInstance;
class cIVXPropertyHolder;

inline constexpr uint32 kVX9ModelKeySingle = 0x27812820;
inline constexpr uint32 kVX9ModelKeyBase = 0x27812821;
inline constexpr uint32 kVX9ModelKeyTable = 0x27812822;
inline constexpr uint32 kVX9ModelKeyPerLevel = 0x27812823;
inline constexpr uint32 kVX9ModelKeyRecords = 0x27812824;
inline constexpr uint32 kVX9ModelKeyStateBase = 0x27812825;
inline constexpr uint32 kVX9ModelKeyAlternateOffset = 0x100;

inline constexpr uint32 kVX9PropertyModelZoomMask = 0x0ABFC024;
inline constexpr uint32 kVX9PropertyIgnoreOrientation = 0xE83A081D;
inline constexpr uint32 kVX9PropertyModelClasses = 0xEA123CEF;
inline constexpr uint32 kVX9PropertyProceduralModel = 0xE9822D62;
inline constexpr uint32 kVX9PropertyFoundationTextures1 = 0x68FCFF37;
inline constexpr uint32 kVX9PropertyStatesInOneModel = 0x4A70D491;

// The model resources: type, and the group of the place-holders and missing models.
inline constexpr uint32 kVX9ModelResourceType = 0x5AD0E817;
inline constexpr uint32 kVX9FallbackModelGroup = 0xBADB57F1;

inline constexpr uint32 kVX9ModelClassDefault = 0xEA123C65;
inline constexpr uint32 kVX9ModelClassAnimatedFree = 0xAA123BF9;

// Zoom and rotation masks of a model set made for every zoom and every rotation.
inline constexpr uint32 kVX9AllZoomsMask = 31;
inline constexpr uint32 kVX9AllRotationsMask = 15;

class cVX9ModelMakerUtility {
public:
    // Row of nModelLODFromZoom in use, 0 to 2.
    static std::atomic<int32> nModelLODOffset;
    static const int32 nModelLODFromZoom[3][5];

    // The level of detail for a zoom (0 to 4) in the current row; out-of-range zooms are clamped.
    static int32 LevelForZoom(int32 zoom);
    // (3 * rotation + orientation) mod 4, or (3 * rotation) mod 4 when the orientation is ignored.
    static int32 RotationVariant(int32 rotation, int32 orientation, bool ignoreOrientation);

    static uint32 GetModelProperty1Instance(uint32 base, int32 level, int32 variant) {
        return base + (static_cast<uint32>(level) << 8) + (static_cast<uint32>(variant) << 4);
    }
    // One layout read at `start` of `values`; type and group (when not null) get the layout's words.
    // 0 for the record list, an unknown id, or any word beyond the values.
    static uint32 GetModelInstanceID(const std::vector<uint32>& values, uint32 propertyId, uint32 start, int32 zoom,
                                     int32 rotation, int32 orientation, bool ignoreOrientation, uint32* type,
                                     uint32* group);
    // Every model of the holder at this zoom and rotation, in order, with three offsets each when
    // `offsets` is not null. Both vectors are emptied first.
    static void GetAllModelInstanceIDs(std::vector<uint32>& ids, std::vector<float>* offsets,
                                       const cIVXPropertyHolder* holder, bool alternate, int32 zoom, int32 rotation,
                                       int32 orientation, bool ignoreOrientation, uint32 stateKey, uint32* type,
                                       uint32* group);
    // The same for the occupant's property holder, alternate ids when it has flag 0x80.
    static void GetAllModelInstanceIDs(std::vector<uint32>& ids, std::vector<float>* offsets,
                                       cIVX9Occupant* occupant, int32 zoom, int32 rotation, int32 orientation,
                                       bool ignoreOrientation, uint32 stateKey, uint32* type, uint32* group);
    // The first id for state 0, or 0.
    static uint32 GetModelInstanceID(cIVX9Occupant* occupant, int32 zoom, int32 rotation, int32 orientation,
                                     bool ignoreOrientation, uint32* type, uint32* group);

    // Orientation and state by the first kind the occupant answers (building, prop, flora, landfill,
    // foundation); both 0 otherwise.
    static void GetOccupantOrientationAndState(cIVX9Occupant* occupant, uint32& state, int32& orientation);
    // The occupant's model class (0 without property 0xEA123CEF, or none for a prop's state).
    static uint32 GetOccupantModelClass(cIVX9Occupant* occupant);
    static bool HasOccupantModelClass(cIVX9Occupant* occupant, const uint32* classes, uint32 count);
    static bool OccupantUsesBuildingStyleModels(cIVX9Occupant* occupant);
    static bool FoundationOccupantUsesBuildingStyleModels(cIVX9Occupant* occupant);
    // Whether the occupant's properties hold the id (false without a holder).
    static bool HasProperty(cIVX9Occupant* occupant, uint32 id);
    // One instance (frame 0) of the model resource, fetched through the city's resource manager,
    // with one reference for the caller; null when it cannot be had.
    static cIY3DModelInstance* MakeModelInstance(uint32 type, uint32 group, uint32 instance);
};
