// The lighting manager of a 3D city view (cIVX9LightingManager): daylight for the time of day and
// the month, the tint, the haze ("scatter") over the far side of the map, the light directions for
// the view rotation, the hill shadows terrain casts on terrain, and the parameters of model shadows.
//
// Each 3D render object owns one (made with new, one reference, Init and Shutdown with its own);
// the city view's is QP::spLightingManager. It hears of changes by message:
//   0xC53D10AA tuning reloaded        -> reads the tuning again;
//   0xC9F775BB render properties      -> update delta and hill-shadow setting ("kShadowQuality" >= 2);
//   0x2B96B3EA city initialised       -> takes the terrain, sizes the grids, sets up the view;
//   0xA6B79601 zoom or rotation       -> sets up the view (light directions, haze, grids);
//   0xEA3B0AF1 / 0x6A3B0AFD           -> a long terrain operation begins / ends (edits are batched);
//   0x278E6003 altitudes changed      -> hill shadows of the edit.
// and tells of its own: 0xC9DA96EA after every light change that counts (sent at once), 0xC9DA96E8
// when night ends and 0xC9DA96E9 when it begins (posted).
//
// The sun is fixed to the screen: when the view turns, the shadow direction and the hill-shadow
// grids turn with it. The hill-shadow grids hold, per terrain vertex, the altitude and the height of
// the shadow surface the sun leaves above it; they are laid out so that their rows run along the
// light for the current rotation, so one sweep row after row serves every rotation (maps that are
// not square are swept with each layout's own row length).
//
// The shading queries are in vx9_lighting_shading.cpp, the hill shadows in vx9_hill_shadows.cpp,
// the shadow parameters and the texture projection in vx9_shadow_projection.cpp.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "model3d/math/y3d_image.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;

class cIVX9TerrainGrid;

inline constexpr uint32 kVX9MsgTuningReloaded = 0xC53D10AA;
inline constexpr uint32 kVX9MsgCityInitialized = 0x2B96B3EA;

// The colour-map images: instances of the image type 0x856DDBAC in group 0xA9179251.
inline constexpr uint32 kVX9EnvironmentMapInstance = 0x0917660C;
inline constexpr uint32 kVX9ModelEnvironmentMapInstance = 0x0917660D;
inline constexpr uint32 kVX9LightMapInstance = 0x0917660E;
inline constexpr uint32 kVX9ScatterMapInstance = 0x0917660F;

// A colour map of 8-bit red, green, blue, alpha pixels, row after row.
struct cVX9ColorMap {
    uint32 width = 0;
    uint32 height = 0;
    cImageARGB8 image;
    // Red, green and blue of pixel (x, y) divided by 255; x and y inside the map.
    cY3DVector3 Color(uint32 x, uint32 y) const;
};

// The image resource as a colour map (its 32-bit ARGB pixels as red, green, blue, alpha bytes);
// null when it does not load.
std::unique_ptr<cVX9ColorMap> CreateColorMap(uint32 instance);
// The buffer's pixels into the image, as a colour map holds them (row length = the buffer's width);
// false, and the image untouched, when either is missing or the buffer has no pixels.
bool ExtractImageFromBuffer(cIKWBuffer* buffer, cImageARGB8* image);
// A 64 x 64 map: red where x > 32, green where y > 32 (black, red, green and yellow quadrants).
std::unique_ptr<cVX9ColorMap> MakeTestPattern();

// Converts a rectangle of hill-shadow grid columns and rows (for the rotation) into terrain vertices.
void HillToTerrainRect(int32 rotation, int32 vx, int32 vz, const VX9Rect<int32>& grid, VX9Rect<int32>& terrain);

class cVX9LightingManager final : public cIVX9LightingManager, public cIKWMessageTarget2 {
public:
    cVX9LightingManager();
    cVX9LightingManager(const cVX9LightingManager&) = delete;
    cVX9LightingManager& operator=(const cVX9LightingManager&) = delete;

    // 0x681BD52A and 1 answer the manager, 0x452294AA its message-target face.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    bool DoMessage(cIKWMessage2* message) override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const { return mInitialized; }

    float GetTimeOfDay() const override { return mTimeOfDay; }
    bool SetTimeOfDay(float hours) override;
    void SetLightingTint(const cY3DVector3& colour, float amount) override;
    void ResetLightingTint() override;
    bool IsNight() const override { return mNight; }
    void GetGlobalLight(cY3DVector3* out) override { *out = mGlobalLight; }

    bool GetModelLight(cIY3DModelInstance* instance, cY3DVector3* out) override;
    void GetTerrainLighting(const cY3DVector3& position, uint8& r, uint8& g, uint8& b) override;

    cY3DVector3 GetShadowDirection() override { return mShadowDirection; }
    void GetShadowParams(float* strength, float* threshold, cY3DVector3* colour) override;
    float GetShadowStrengthFromLocation(const cY3DVector2& point) override;
    void GetDecalShadowParams(cIVXPropertyHolder* holder, uint32* textureId, float* strength, float* threshold,
                              float* size, cY3DVector2* offset, cY3DVector3* colour) override;
    bool CalcShadowProjection(int32 count, const cY3DVector3* points, const cY3DVector2* uvs,
                              const cY3DTransform& modelTransform, cY3DMatrix4* out) override;
    bool CalcShadowTerrainRect(int32 count, const cY3DVector3* points, const cY3DBoundingBox& box,
                               cJNRect* out) override;

    cY3DVector3 GetColor() override { return GetColor(cY3DVector3(0, 1, 0)); }
    cY3DVector3 GetColor(const cY3DVector3& normal) override;
    cY3DVector3 GetColor(const cY3DVector3& normal, const cY3DVector3& position) override;
    void GetColor(uint8& r, uint8& g, uint8& b) override;
    void GetColor(const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) override;
    void GetColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) override;
    void GetTerrainColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g,
                         uint8& b) override;
    void GetTerrainColorFloor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g,
                              uint8& b) override;
    void GetVertexColors(int32 count, const cY3DVector3* normals, int32 normalStride, cY3DColorARGB8* out,
                         int32 outStride, const cY3DMatrix3& m) override;
    void GetTerrainVertexColors(int32 z, int32 x, int32 count, const cY3DVector3* normals, int32 normalStride,
                                uint8* out, int32 outStride) override;

    // ---- Also used by the renderer and by tests ----
    cY3DVector3 GetModelColor(const cY3DVector3& normal);
    void GetTerrainNormalClamped(float x, float z, cY3DVector3& out);
    // The per-view set-up: light directions, view turn, haze gradient, grid layout, hill shadows and
    // the six axis colours.
    void DoZoomAndRotationChange(int32 zoom, int32 rotation);
    // Recomputes the shadow heights from the altitudes and sets the hill change rectangle.
    void FindHillShadows();
    // The terrain is relit where the hill shadows of an edit of the vertex rectangle changed.
    void UpdateHillShadows(const VX9Rect<int32>& edited);

    float GetDaylightRed() const { return mDaylight.x; }
    const cY3DVector3& GetDaylight() const { return mDaylight; }
    const cY3DVector3& GetScatterColor() const { return mScatterColor; }
    float GetScatterStrength() const { return mScatterStrength; }
    const cY3DVector3& GetFloorColor() const { return mFloorColor; }
    const cY3DVector3& GetBaseSunDirection() const { return mBaseSunDirection; }
    const cY3DVector3& GetSunlightDirection() const { return mSunlightDirection; }
    const cY3DVector3& GetSkylightDirection() const { return mSkylightDirection; }
    float GetDayShadowFactor() const { return mDayShadowFactor; }
    float GetNightFactor() const { return mNightFactor; }
    int32 GetMonth() const { return mMonth; }
    bool HillShadowsOn() const { return mHillShadowsOn; }
    const VX9Rect<int32>& GetHillChangeRect() const { return mHillChangeRect; }
    // The shadow height and altitude of terrain vertex (x, z); false off the map.
    bool GetHillShadowAt(int32 x, int32 z, float& shadowHeight, float& altitude) const;
    // Installs a colour map in place of what Init loaded (tests and tools). `which`: one of the four
    // instances above.
    void SetColorMap(uint32 which, std::unique_ptr<cVX9ColorMap> map);

private:
    ~cVX9LightingManager();

    void ReadProperties();
    void SetTimeDependentLightingValues();
    void ReadSeasonMonth();
    void TakeTerrain();
    void SetGridLayout(int32 rotation);
    void CurrentView(int32& zoom, int32& rotation) const;
    void SendLightingChanged();
    void PostNightChange(bool nightBegan);
    void ForceFullRedraw();
    void EndLongOperation();
    // One console line naming the tuning exemplar and colour maps Init did not find (none when all
    // were there).
    void ReportMissingContent(bool tuningFound) const;

    // Grid entry of terrain vertex (x, z), or -1 off the map.
    int32 GridIndex(int32 x, int32 z) const;
    // The depth in the hill shadow at a map point of the given height: shadow height minus height.
    bool HillDepthAt(float x, float z, float height, float& depth) const;
    bool HillDepthAtVertex(int32 x, int32 z, float& depth) const;
    // The same at the vertex of the cell holding map point (x, z); false off the map, also for a
    // point beyond any cell number or not a number at all.
    bool HillDepthAtCellOf(float x, float z, float& depth) const;
    cY3DVector3 Bent(const cY3DVector3& n, float depth) const;
    cY3DVector3 EnvironmentLookup(const cVX9ColorMap& map, float a, float b) const;
    float HazeSquared(const cY3DVector3& position) const;

    bool mInitialized = false;
    uint32 mRefCount = 0;
    cIVXPropertyHolder* mTuningHolder = nullptr; // the exemplar's property holder, one reference
    cIVX9TerrainGrid* mTerrainMap = nullptr; // one reference
    cIVX9TerrainGrid* mTerrain = nullptr;    // one reference
    float mTimeOfDay = 12.0f;
    int32 mMonth = 0;
    bool mNight = false;
    std::vector<cY3DVector3> mLightKeys;
    std::vector<float> mScatterStrengthKeys;
    std::vector<cY3DVector3> mScatterColorKeys;
    cY3DVector3 mSkylightDirection;
    cY3DVector3 mSunlightDirection;
    cY3DVector3 mShadowDirection;
    cY3DVector3 mFloorColor;
    float mViewTurn[2][2] = {{0, 0}, {0, 0}};
    cY3DVector3 mGlobalLight{1, 1, 1};
    cY3DVector3 mDaylight{1, 1, 1};
    cY3DVector3 mNotifiedGlobalLight{0, 0, 0};
    cY3DVector3 mNotifiedDaylight{0, 0, 0};
    float mDayShadowFactor = 1.0f;
    float mNightFactor = 0.0f;
    std::unique_ptr<cVX9ColorMap> mEnvironmentMap;
    std::unique_ptr<cVX9ColorMap> mModelEnvironmentMap;
    std::unique_ptr<cVX9ColorMap> mLightMap;
    std::unique_ptr<cVX9ColorMap> mScatterMap;
    float mDarkestLight = 0.0f;
    cY3DVector3 mBaseSunDirection{1, -1, -1};
    cY3DVector3 mAxisColors[6];
    float mCellCountX = 0, mCellCountZ = 0;
    float mVertexCountX = 0, mVertexCountZ = 0;
    float mWorldSizeX = 0, mWorldSizeZ = 0;
    float mCellWidth = 0, mInverseCellWidth = 0;
    cY3DVector3 mScatterOrigin;
    cY3DVector3 mScatterGradient;
    float mScatterStrength = 0.0f;
    cY3DVector3 mScatterColor;
    bool mTintOn = false;
    cY3DVector3 mTintColor{1, 1, 1};
    float mTintAmount = 0.0f;
    std::vector<float> mAltitudeGrid;
    std::vector<float> mShadowHeightGrid;
    bool mBatching = false;
    VX9Rect<int32> mPendingRect;
    VX9Rect<int32> mHillChangeRect{-1, -1, 0, 0};
    int32 mGridStrideX = 0, mGridStrideZ = 0, mGridOffset = 0;
    int32 mGridRotation = 0;
    bool mHillShadowsOn = false;
    std::vector<float> mCrest;
};
