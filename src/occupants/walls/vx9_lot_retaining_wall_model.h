// The model of one retaining wall edge: which edge of the lot it stands on, the wall's texture
// data, the posts along the edge (one per terrain vertex) between the ground and the lot's level,
// and the wall's triangles (retaining_wall_triangles.h), which it draws through the city renderer.
//
// Only the walls that face the camera are drawn: with view rotation r, those on edges (r + 3) mod 4
// and r mod 4. The texture is bound for the zoom drawn at (the wall type's id for that zoom, else
// kVX9WallFallbackTexture + zoom, which then takes the id's place), and the triangles are lit again
// whenever the view rotation changes. A wall is never picked.
#pragma once

#include <vector>

#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "occupants/walls/retaining_wall_triangles.h"
#include "util/data/jn_fast_allocator.h"

class cIVX9Occupant;
class cY3DTextureBinding;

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
    // The bound texture's id with the low bits 0x2A86; 0xC9862A86 with none bound.
    void GetSortValue(uint32& value) const override;
    bool Draw(VX9DrawContext* context, bool highlightPass) override;
    // Whether the wall on `edge` faces the camera at view rotation `rotation`.
    static bool FacesCamera(int32 edge, int32 rotation);
    // The triangles built (three vertices each) and the texture bound (0: none).
    const VX9WallBuild& GetTriangles() const { return mTriangles; }
    uint32 GetBoundTexture() const { return mBoundTexture; }

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    ~cVX9LotRetainingWallModel();
    void BuildTriangles(const float boxMin[3], const float boxMax[3], int32 edge);
    void BindTexture(int32 zoom);
    void Light(int32 rotation);

    static cJNFastAllocator<cVX9LotRetainingWallModel> sAllocator;

    uint32 mRefCount = 0;
    uint32 mTextureIds[kTextureCount] = {};
    float mRepeatLength = 0.0f;
    WallModel mWall;
    float mMin[3] = {1.0f, 1.0f, 1.0f};
    float mMax[3] = {0.0f, 0.0f, 0.0f};
    cIVX9Occupant* mWallOccupant = nullptr;
    VX9WallBuild mTriangles;
    int32 mZoom = -1;
    int32 mRotation = -1;
    cY3DTextureBinding* mTexture = nullptr; // one reference
    uint32 mBoundTexture = 0;
    std::vector<uint16> mIndices;
};

// The interface its id answers is the class itself.
using cIVX9LotRetainingWallModel = cVX9LotRetainingWallModel;
