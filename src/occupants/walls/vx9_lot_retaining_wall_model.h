// The model of one retaining wall edge, data side: which edge of the lot it stands on, the wall's
// texture data, and the posts along the edge (one per terrain vertex) between the ground and the
// lot's level, from which the renderer draws the wall's faces.
#pragma once

#include <vector>

#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "util/data/jn_fast_allocator.h"

class cIVX9Occupant;

inline constexpr uint32 kIVX9LotRetainingWallModelIID = 0xA9E2831E;

class cVX9LotRetainingWallModel final : public cY3DModelInstanceBasic {
public:
    static constexpr uint32 kTextureCount = 5;
    // A vertex closer than this to the lot's level needs no wall.
    static constexpr float kMinimumWallHeight = 0.01f;

    struct Post {
        int32 x, z;   // terrain vertex
        float bottom; // the lower of the ground and the lot's level
        float top;    // the higher of the two
    };
    struct WallModel {
        int32 edge = -1;
        std::vector<Post> posts;
    };

    cVX9LotRetainingWallModel() = default;
    cVX9LotRetainingWallModel(const cVX9LotRetainingWallModel&) = delete;
    cVX9LotRetainingWallModel& operator=(const cVX9LotRetainingWallModel&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    void SetTextureData(const uint32 textureIds[kTextureCount], float repeatLength);
    // Builds the wall of `edge` (0-3) for the wall occupant's box: the lot spans the box in x and z
    // and is levelled to its top. `ok` tells whether the arguments could be used; the result
    // whether the edge yields a wall (some vertex along it lies off the lot's level).
    bool Init(const float boxMin[3], const float boxMax[3], int32 edge, bool& ok);
    const WallModel& GetWallModel() const { return mWall; }
    // The wall occupant the model stands for; not held (the occupant holds the model).
    void SetWallOccupant(cIVX9Occupant* owner) { mWallOccupant = owner; }
    cIVX9Occupant* GetWallOccupant() const { return mWallOccupant; }
    const uint32* GetTextureIds() const { return mTextureIds; }
    float GetRepeatLength() const { return mRepeatLength; }

    void GetWorldBounds(cY3DBoundingBox& box) const override;
    void GetWorldBounds(float min[3], float max[3]) const;
    void GetSortValue(uint32& value) const override { value = mTextureIds[0]; }

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    ~cVX9LotRetainingWallModel() = default;

    static cJNFastAllocator<cVX9LotRetainingWallModel> sAllocator;

    uint32 mRefCount = 0;
    uint32 mTextureIds[kTextureCount] = {};
    float mRepeatLength = 0.0f;
    WallModel mWall;
    float mMin[3] = {1.0f, 1.0f, 1.0f};
    float mMax[3] = {0.0f, 0.0f, 0.0f};
    cIVX9Occupant* mWallOccupant = nullptr;
};

// The interface its id answers is the class itself.
using cIVX9LotRetainingWallModel = cVX9LotRetainingWallModel;
