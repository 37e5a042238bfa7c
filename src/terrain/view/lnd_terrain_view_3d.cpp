#include "terrain/view/lnd_terrain_view_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app_interface/vx9_preferences.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/terrain_images.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_number_text.h"

namespace {

// The messages the view listens to.
constexpr uint32 kViewMsgToggleGrid = 0x277A9364;
constexpr uint32 kViewMsgCameraChanged = 0xA6B79601;
constexpr uint32 kViewMsgCameraChanged2 = 0xA6B79611;
constexpr uint32 kViewMsgLightingChanged = 0xC9DA96EA;
constexpr uint32 kViewSubscriptions[] = {kViewMsgToggleGrid,      kLNDMessageTerrainHeightChanged,
                                         kLNDMessageTerrainWaterChanged, kViewMsgCameraChanged,
                                         kViewMsgCameraChanged2,  kViewMsgLightingChanged};

const cKWPersistResourceKey kViewTuningKey(kLNDTerrainTuningType, kLNDTerrainTuningGroup, kLNDTerrainTuningInstance);

// The renderer as the game's host of view objects.
class cLNDRendererHost final : public cILNDViewObjectHost {
public:
    bool AddViewObject(cIVX9ViewObject3D* object, int32 stage, uint32 priority) override {
        cVX93DRender* renderer = VX9CityRenderer();
        return renderer != nullptr && renderer->AddViewObject(object, stage, priority);
    }
    bool RemoveViewObject(cIVX9ViewObject3D* object) override {
        cVX93DRender* renderer = VX9CityRenderer();
        return renderer != nullptr && renderer->RemoveViewObject(object);
    }
};

cLNDRendererHost gRendererHost;
cILNDViewObjectHost* gViewHost = nullptr;

// The rectangle of a height or water message, clipped to the grid (empty when it misses it).
LNDRect MessageRect(cIKWMessage2Standard* m, int32 cellsX, int32 cellsZ) {
    const uint32 d1 = m->GetData1(), d2 = m->GetData2();
    LNDRect r(int32(d1 >> 16), int32(d2 >> 16), int32(d1 & 0xFFFF), int32(d2 & 0xFFFF));
    r.x0 = std::max(r.x0, 0);
    r.z0 = std::max(r.z0, 0);
    r.x1 = std::min(r.x1, cellsX);
    r.z1 = std::min(r.z1, cellsZ);
    return r;
}

// Parses a whole integer or float argument as C text; false for anything else.
bool ViewParseInt(const char* text, int32& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32(v);
    return true;
}
// The utility library's reader of C numbers, which reads "." as the point whatever the C
// library's locale (std::strtof would take a decimal comma there), for a whole word: a sign, digits
// with a point, an exponent with its digits, and nothing before or after; no "inf" or "nan". A
// value that rounds past the float range is refused; one too small for a float is 0.
bool ViewParseFloat(const char* text, float& out) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char first = text[0];
    if (!digit(first) && first != '.' && first != '+' && first != '-')
        return false; // the reader would pass over white space
    char* end = nullptr;
    const double value = JNStrtodEnglishA(text, &end);
    if (*end != '\0')
        return false;
    // The reader takes a sign, a point or an "e" without digits as read.
    const char* exponent = std::strpbrk(text, "eE");
    const char* mantissaEnd = exponent != nullptr ? exponent : end;
    if (std::none_of(text, mantissaEnd, digit) || (exponent != nullptr && !digit(end[-1])))
        return false;
    // Half a unit in the last place above the largest float: from there on it rounds to infinity.
    constexpr double kFloatOverflow = 0x1.ffffffp127;
    if (!(std::fabs(value) < kFloatOverflow))
        return false;
    out = static_cast<float>(value);
    return true;
}

} // namespace

void LNDSetViewObjectHost(cILNDViewObjectHost* host) {
    gViewHost = host;
}

cILNDViewObjectHost* LNDGetViewObjectHost() {
    return gViewHost ? gViewHost : &gRendererHost;
}

cIKWUnknown* KWCOM_CreatecLNDTerrainView3D() {
    return static_cast<cILNDTerrainView*>(new cLNDTerrainView3D);
}

cLNDTerrainView3D::cLNDTerrainView3D() {
    mFrame.view = this;
    mLightingRect = LNDRect::Empty();
    mWaterColorRect = LNDRect::Empty();
    ReadTuning();
}

cLNDTerrainView3D::~cLNDTerrainView3D() {
    if (mInitialized)
        Shutdown();
    ReleaseLoadedTerrainTextures();
    if (mGridTexture) {
        mGridTexture->Release();
        mGridTexture = nullptr;
    }
}

bool cLNDTerrainView3D::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kLNDTerrainView3DIID:
    case kIKWUnknownIID:
    case kIVX9ViewObject3DIID:
        *out = static_cast<cIVX9ViewObject3D*>(this);
        break;
    case kILNDTerrainViewIID:
        *out = static_cast<cILNDTerrainView*>(this);
        break;
    case kIKWMessageTarget2IID:
        *out = static_cast<cIKWMessageTarget2*>(this);
        break;
    case kIKWSerializableIID:
        *out = static_cast<cIKWSerializable*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

// ---- Life ----

bool cLNDTerrainView3D::Init(cILNDTerrain* terrain) {
    if (mInitialized || terrain == nullptr)
        return false;
    mInitialized = true;
    if (!mLoadedFromSave && QP::spPreferences)
        mDisplayGrid = QP::spPreferences->view.terrainGridShown != 0;
    mTerrain = terrain;
    mTerrain->AddRef();
    void* impl = nullptr;
    if (terrain->QueryInterface(kLNDTerrainImplIID, &impl) && impl) {
        mTerrainImpl = static_cast<cLNDTerrain*>(impl);
        mTerrainImpl->Release(); // the reference above is the one kept
    }
    mFrame.terrain = mTerrainImpl;
    mBindings = QP::spTextureBindingFactory;
    InitializeCityEdgeLayerHeights();

    SetTerrainSize(terrain->CellCountX(), terrain->CellCountZ());
    ChangeTerrainType(terrain->TerrainType());
    mCurRotation = 4;
    mCurZoom = 5;
    StartParts();

    const LNDRect all(0, 0, mCellsX, mCellsZ);
    ObtainHeightFieldInfo(all);
    ObtainWaterSurfaceInfo(all);
    SetLightingUpdateRectForCity();
    MarkTextureSpanInfoDirty(0, mCellsZ - 1);
    SetTriangleIndicesForAllRows();
    for (auto& row : mLevelCellQuads)
        row.clear();
    for (auto& row : mLevelCellInfos)
        row.clear();
    std::fill(mLevelCellCounters.begin(), mLevelCellCounters.end(), uint16(0));

    Subscribe(true);
    RegisterWithHost(true);
    for (tLNDSurfaceItem& w : mWaterPoints)
        w.a = 0;
    if (mBindings && !mGridTexture)
        mBindings->GetBinding(kGridTextureInstance, &mGridTexture);
    return true;
}

bool cLNDTerrainView3D::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    RegisterWithHost(false);
    Subscribe(false);
    StopParts();
    if (QP::spPreferences)
        QP::spPreferences->view.terrainGridShown = mDisplayGrid ? 1 : 0;
    if (mGridTexture) {
        mGridTexture->Release();
        mGridTexture = nullptr;
    }
    ReleaseLoadedTerrainTextures();
    if (mTerrain) {
        cILNDTerrain* terrain = mTerrain;
        mTerrain = nullptr;
        mTerrainImpl = nullptr;
        mFrame.terrain = nullptr;
        terrain->Release();
    }
    return true;
}

void cLNDTerrainView3D::StartParts() {
    for (int32 k = 0; k < kLNDPartCount; ++k) {
        const auto kind = eLNDTerrainViewPart(k);
        cIKWUnknown* made = LNDMakeTerrainViewPart(kind);
        if (made == nullptr)
            continue;
        cJNAutoRefCount<cILNDTerrainViewPart> part;
        if (!made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) || !part || !part->Init(this, kind)) {
            made->Release(); // a part that cannot start is left out; the land is drawn without it
            continue;
        }
        mParts[k] = made;
    }
}

void cLNDTerrainView3D::StopParts() {
    for (cIKWUnknown*& made : mParts) {
        if (made == nullptr)
            continue;
        cJNAutoRefCount<cILNDTerrainViewPart> part;
        if (made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) && part)
            part->Shutdown();
        made->Release();
        made = nullptr;
    }
}

void cLNDTerrainView3D::Subscribe(bool on) {
    cIKWMessageServer2* server = QP::spMS2;
    if (on == mSubscribed || server == nullptr)
        return;
    for (uint32 type : kViewSubscriptions) {
        if (on)
            server->AddNotification(this, type);
        else
            server->RemoveNotification(this, type);
    }
    mSubscribed = on;
}

void cLNDTerrainView3D::RegisterWithHost(bool on) {
    cILNDViewObjectHost* host = LNDGetViewObjectHost();
    if (on == mRegistered)
        return;
    mRegistered = on;
    auto object = [](cIKWUnknown* made) -> cIVX9ViewObject3D* {
        void* found = nullptr;
        if (made == nullptr || !made->QueryInterface(kIVX9ViewObject3DIID, &found) || found == nullptr)
            return nullptr;
        made->Release(); // the part's own reference keeps it
        return static_cast<cIVX9ViewObject3D*>(found);
    };
    if (on) {
        host->AddViewObject(this, 0, 0);
        host->AddViewObject(this, 2, 1000);
    } else {
        host->RemoveViewObject(this);
    }
    for (int32 k = 0; k < kLNDPartCount; ++k) {
        if (kLNDPartStages[k].stage < 0)
            continue;
        if (cIVX9ViewObject3D* v = object(mParts[k])) {
            if (on)
                host->AddViewObject(v, kLNDPartStages[k].stage, kLNDPartStages[k].priority);
            else
                host->RemoveViewObject(v);
        }
    }
}

// ---- Sizes ----

void cLNDTerrainView3D::SetTerrainSize(int32 cellsX, int32 cellsZ) {
    cellsX = std::clamp(cellsX, 0, 256);
    cellsZ = std::clamp(cellsZ, 0, 256);
    if (cellsX == mCellsX && cellsZ == mCellsZ && !mPoints.empty())
        return;
    mCellsX = cellsX;
    mCellsZ = cellsZ;
    mVertsX = cellsX + 1;
    mVertsZ = cellsZ + 1;
    mCityWidth = 16.0f * float(cellsX);
    mCityDepth = 16.0f * float(cellsZ);
    // The sides, walked in their fixed directions.
    mVertStart[0] = cellsZ * mVertsX;
    mVertIncrement[0] = 1;
    mSideCount[0] = mVertsX;
    mVertStart[1] = mVertsX * mVertsZ - 1;
    mVertIncrement[1] = -mVertsX;
    mSideCount[1] = mVertsZ;
    mVertStart[2] = cellsX;
    mVertIncrement[2] = -1;
    mSideCount[2] = mVertsX;
    mVertStart[3] = 0;
    mVertIncrement[3] = mVertsX;
    mSideCount[3] = mVertsZ;
    CreateSizeSpecificStructures();
}

void cLNDTerrainView3D::CreateSizeSpecificStructures() {
    const size_t vertices = size_t(mVertsX) * size_t(mVertsZ);
    mPoints.assign(vertices, tLNDSurfaceItem());
    mWaterPoints.assign(vertices, tLNDSurfaceItem());
    for (size_t i = 0; i < vertices; ++i) {
        const float x = 16.0f * float(i % size_t(mVertsX));
        const float z = 16.0f * float(i / size_t(mVertsX));
        tLNDSurfaceItem& p = mPoints[i];
        p.x = x;
        p.z = z;
        p.a = 255;
        tLNDSurfaceItem& w = mWaterPoints[i];
        w.x = x;
        w.z = z;
        w.r = 0, w.g = 0, w.b = 255, w.a = 0;
        w.u = 0.0125f * x;
        w.v = 0.0125f * z;
    }
    const int32 perRow = 6 * mCellsX;
    mTriangleIndices.assign(size_t(perRow), 0);
    mFlippedTriangleIndices.assign(size_t(perRow), 0);
    mLevelCellQuadTriIndices.assign(size_t(perRow), 0);
    for (int32 x = 0; x < mCellsX; ++x) {
        uint16* n = &mTriangleIndices[size_t(6 * x)];
        const uint16 a = uint16(x), b = uint16(x + 1), c = uint16(x + mVertsX), d = uint16(x + mVertsX + 1);
        n[0] = a, n[1] = c, n[2] = d, n[3] = a, n[4] = d, n[5] = b;
        uint16* f = &mFlippedTriangleIndices[size_t(6 * x)];
        f[0] = a, f[1] = c, f[2] = b, f[3] = b, f[4] = c, f[5] = d;
        uint16* q = &mLevelCellQuadTriIndices[size_t(6 * x)];
        const uint16 v = uint16(4 * x);
        q[0] = v, q[1] = uint16(v + 1), q[2] = uint16(v + 2), q[3] = uint16(v + 2), q[4] = uint16(v + 3), q[5] = v;
    }
    mAllTriangleIndices.assign(size_t(perRow) * size_t(mCellsZ), 0);
    mLevelCellCounters.assign(size_t(mCellsX + 1) * size_t(mCellsZ), 0);
    mLevelCellQuads.assign(size_t(mCellsZ), {});
    mLevelCellInfos.assign(size_t(mCellsZ), {});
    InitBorderPoints();
    for (tLNDCullingRecord* r : {&mDraw, &mView}) {
        *r = tLNDCullingRecord();
        r->colStart.assign(size_t(mVertsZ), 0);
        r->colEnd.assign(size_t(mVertsZ), 0);
        r->drawTerrain.assign(size_t(mVertsZ), 0);
        r->drawWater.assign(size_t(mVertsZ), 0);
    }
    // Spans for at least the 256 rows of the largest city.
    mTextureSpans.assign(size_t(std::max(mCellsZ, 256)), {});
    mTexSpanDirty.assign(size_t(std::max(mCellsZ, 256)), false);
    mTextureZoom = 5;
    mTextureRotation = 4;
    mViewChanged = true;
    FillFrame(nullptr, nullptr);
}

void cLNDTerrainView3D::InitBorderPoints() {
    static constexpr float kXStart[4] = {0, 1, 1, 0}, kZStart[4] = {1, 1, 0, 0};
    static constexpr float kXStep[4] = {16, 0, -16, 0}, kZStep[4] = {0, -16, 0, 16};
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        const int32 count = mSideCount[s];
        for (int32 l = 0; l < kLNDEdgeLayerCount; ++l)
            mBorderPoints[s][l].assign(size_t(2 * count), tLNDBorderPoint());
        mWaterBoxPoints[s].assign(size_t(2 * count), tLNDColorPoint());
        // A side's bottom points start `count` after its top points, which on the sides along z is
        // not the row length: each side has its own cell template.
        mSideTriangleIndices[s].assign(size_t(6 * std::max(count - 1, 0)), 0);
        for (int32 i = 0; i + 1 < count; ++i) {
            uint16* t = &mSideTriangleIndices[s][size_t(6 * i)];
            const uint16 a = uint16(i), b = uint16(i + 1), c = uint16(i + count), d = uint16(i + count + 1);
            t[0] = a, t[1] = c, t[2] = d, t[3] = a, t[4] = d, t[5] = b;
        }
        for (int32 i = 0; i < count; ++i) {
            const float x = kXStart[s] * mCityWidth + kXStep[s] * float(i);
            const float z = kZStart[s] * mCityDepth + kZStep[s] * float(i);
            const float along = (s == 0 || s == 2) ? x : z;
            for (int32 l = 0; l < kLNDEdgeLayerCount; ++l) {
                for (int32 half = 0; half < 2; ++half) {
                    tLNDBorderPoint& p = mBorderPoints[s][l][size_t(i + half * count)];
                    p.x = x;
                    p.z = z;
                    p.a = 255;
                    p.u = along * mEdgeTexTilingFactors[l];
                    p.v = (l < 2 && half == 1) ? 1.0f : 0.0f;
                }
            }
            for (int32 half = 0; half < 2; ++half) {
                tLNDColorPoint& w = mWaterBoxPoints[s][size_t(i + half * count)];
                w.x = x;
                w.z = z;
                w.a = 255;
            }
        }
    }
}

// ---- Heights and water ----

void cLNDTerrainView3D::ObtainHeightFieldInfo(const LNDRect& in) {
    if (mTerrain == nullptr || mPoints.empty())
        return;
    LNDRect r(std::max(in.x0, 0), std::max(in.z0, 0), std::min(in.x1, mCellsX), std::min(in.z1, mCellsZ));
    if (r.IsEmpty())
        return;
    for (int32 z = r.z0; z <= r.z1; ++z) {
        for (int32 x = r.x0; x <= r.x1; ++x) {
            const float h = mTerrain->GetAltitudeAtVertex(x, z);
            mPoints[size_t(x + z * mVertsX)].y = h;
            const float water = mWaterPoints.empty() ? h : mWaterPoints[size_t(x + z * mVertsX)].y;
            if (z == mCellsZ)
                UpdateBorderHeight(0, x, h, water);
            if (x == mCellsX)
                UpdateBorderHeight(1, mCellsZ - z, h, water);
            if (z == 0)
                UpdateBorderHeight(2, mCellsX - x, h, water);
            if (x == 0)
                UpdateBorderHeight(3, z, h, water);
        }
    }
    // The cliff layers are shaded by their heights. The terrain asks for the light when it edits, but
    // the heights come with its message: a frame drawn in between shaded the layers for the old ones
    // and left them so, darker or lighter than any redrawn part of the edge.
    if (r.x0 == 0 || r.z0 == 0 || r.x1 == mCellsX || r.z1 == mCellsZ)
        LightBorderCliffs();
    // Levelled cells keep their own height but follow the ground's other values.
    for (int32 z = std::max(r.z0 - 1, 0); z <= std::min(r.z1, mCellsZ - 1); ++z)
        if (!mLevelCellQuads[size_t(z)].empty())
            UpdateLevelCellsFromTerrain(z, 0, mLevelCellQuads[size_t(z)].size());
    for (cIKWUnknown* made : mParts) {
        cJNAutoRefCount<cILNDTerrainViewPart> part;
        if (made && made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) && part)
            part->HeightsChanged(r);
    }
}

void cLNDTerrainView3D::ObtainWaterSurfaceInfo(const LNDRect& in) {
    if (mTerrain == nullptr || mWaterPoints.empty())
        return;
    LNDRect r(std::max(in.x0, 0), std::max(in.z0, 0), std::min(in.x1, mCellsX), std::min(in.z1, mCellsZ));
    if (r.IsEmpty())
        return;
    // Standing water is drawn at its level; dry ground keeps the sea's level under it.
    const float sea = mTerrain->GetSeaLevel();
    for (int32 z = r.z0; z <= r.z1; ++z) {
        for (int32 x = r.x0; x <= r.x1; ++x) {
            const float depth = mTerrain->GetWaterDepthAtVertex(x, z);
            mWaterPoints[size_t(x + z * mVertsX)].y = depth > 0.0f ? mTerrain->GetAltitudeAtVertex(x, z) + depth : sea;
        }
    }
    SetWaterColorUpdateRect(&r);
    for (cIKWUnknown* made : mParts) {
        cJNAutoRefCount<cILNDTerrainViewPart> part;
        if (made && made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) && part)
            part->WaterChanged(r);
    }
}

float cLNDTerrainView3D::GetHighestDrawnAltitude() const {
    float h = -3.4028235e38f;
    for (const tLNDSurfaceItem& p : mPoints)
        h = std::max(h, p.y);
    for (const tLNDSurfaceItem& p : mWaterPoints)
        h = std::max(h, p.y);
    return h;
}

float cLNDTerrainView3D::GetHighestDrawnAltitudeIn(const LNDRect& rect) const {
    float h = -3.4028235e38f;
    if (mPoints.empty())
        return h;
    const int32 x0 = std::max(rect.x0, 0), x1 = std::min(rect.x1, mCellsX);
    const int32 z0 = std::max(rect.z0, 0), z1 = std::min(rect.z1, mCellsZ);
    for (int32 z = z0; z <= z1; ++z)
        for (int32 x = x0; x <= x1; ++x) {
            const size_t i = size_t(x + z * mVertsX);
            h = std::max(h, mPoints[i].y);
            if (i < mWaterPoints.size())
                h = std::max(h, mWaterPoints[i].y);
        }
    return h;
}

float cLNDTerrainView3D::GetLowestDrawnAltitude() const {
    // The cliff layers reach down to 0 along the edges.
    return mPoints.empty() ? 3.4028235e38f : 0.0f;
}

// ---- Update rectangles and switches ----

void cLNDTerrainView3D::SetLightingUpdateRect(const LNDRect& rect) {
    if (mLightingValid) {
        mLightingValid = false;
        mLightingRect = rect;
    } else {
        mLightingRect.x0 = std::min(mLightingRect.x0, rect.x0);
        mLightingRect.z0 = std::min(mLightingRect.z0, rect.z0);
        mLightingRect.x1 = std::max(mLightingRect.x1, rect.x1);
        mLightingRect.z1 = std::max(mLightingRect.z1, rect.z1);
    }
}

void cLNDTerrainView3D::SetLightingUpdateRectForCity() {
    SetLightingUpdateRect(LNDRect(0, 0, mCellsX, mCellsZ));
}

void cLNDTerrainView3D::SetWaterColorUpdateRect(const LNDRect* rect) {
    const LNDRect r = rect ? *rect : LNDRect(0, 0, mCellsX, mCellsZ);
    if (mWaterColorValid) {
        mWaterColorValid = false;
        mWaterColorRect = r;
    } else {
        mWaterColorRect.x0 = std::min(mWaterColorRect.x0, r.x0);
        mWaterColorRect.z0 = std::min(mWaterColorRect.z0, r.z0);
        mWaterColorRect.x1 = std::max(mWaterColorRect.x1, r.x1);
        mWaterColorRect.z1 = std::max(mWaterColorRect.z1, r.z1);
    }
}

LNDRect cLNDTerrainView3D::TakeWaterColorUpdateRect() {
    mWaterColorValid = true;
    return mWaterColorRect;
}

bool cLNDTerrainView3D::SetAutomaticCellCursorUpdateStatus(bool on) {
    const bool was = mAutoCellCursor;
    mAutoCellCursor = on;
    return was;
}

void cLNDTerrainView3D::SetWaterGlareStatus(bool on) {
    if (on == mWaterGlare)
        return;
    mWaterGlare = on;
    mFrame.waterGlare = on;
    SetWaterColorUpdateRect(nullptr);
}

void cLNDTerrainView3D::SetDisplayGridFlag(bool on) {
    if (on == mDisplayGrid)
        return;
    mDisplayGrid = on;
    if (mTerrain)
        mTerrain->RedisplayTerrain(false, false, LNDRect(0, 0, mCellsX, mCellsZ), 0);
}

// ---- The overlay managers and the selection ----

cILNDOverlayManager* cLNDTerrainView3D::GetOverlayManager(tOverlayManagerType type) const {
    return GetOverlayManager(int32(type));
}

cILNDOverlayManager* cLNDTerrainView3D::GetOverlayManager(int32 index) const {
    if (index < 0 || index > 3)
        return nullptr;
    cIKWUnknown* made = mParts[kLNDPartOverlayStaticTerrain + index];
    void* found = nullptr;
    if (made == nullptr || !made->QueryInterface(kILNDOverlayManagerIID, &found) || found == nullptr)
        return nullptr;
    made->Release(); // not counted for the caller
    return static_cast<cILNDOverlayManager*>(found);
}

cILNDSelectionArea* cLNDTerrainView3D::Selection() const {
    cIKWUnknown* made = mParts[kLNDPartSelection];
    void* found = nullptr;
    if (made == nullptr || !made->QueryInterface(kILNDSelectionAreaIID, &found) || found == nullptr)
        return nullptr;
    made->Release();
    return static_cast<cILNDSelectionArea*>(found);
}

bool cLNDTerrainView3D::MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType,
                                     bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr && selection->MarkSelected(cells, colorType, clear);
}

bool cLNDTerrainView3D::MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                                     bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr && selection->MarkSelected(cells, color, clear);
}

bool cLNDTerrainView3D::MarkSelected(const VX9Rect<int32>& rect, eHilightColorType color, bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr && selection->MarkSelected(rect, color, clear);
}

bool cLNDTerrainView3D::MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr && selection->MarkSelected(cell, color, clear);
}

bool cLNDTerrainView3D::MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                                     uint8 rotation, bool mirror, eHilightColorType color, uint8 opacity,
                                     bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr &&
           selection->MarkSelected(cell, texture, rotation, mirror, color, opacity, clear);
}

bool cLNDTerrainView3D::MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                                     uint8 rotation, bool mirror, uint32 colour, uint32 op, bool clear) {
    cILNDSelectionArea* selection = Selection();
    return selection != nullptr &&
           selection->MarkSelected(cell, texture, rotation, mirror, colour, op, clear);
}

void cLNDTerrainView3D::ClearCurrentSelections() {
    if (cILNDSelectionArea* selection = Selection())
        selection->ClearCurrentSelections();
}

uint32 cLNDTerrainView3D::GetTextureVariantCount(uint32 baseTexture, uint32 zoom) const {
    // Each loaded texture is one variant: its binding's first driver texture is what is drawn.
    if (zoom >= uint32(kZoomCount) || baseTexture >= kMaxTextureId || mTerrainTextures[zoom].empty())
        return 0;
    return mTerrainTextures[zoom][baseTexture] != nullptr ? 1 : 0;
}

// ---- Messages ----

bool cLNDTerrainView3D::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return true;
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kViewMsgToggleGrid:
        SetDisplayGridFlag(!mDisplayGrid);
        break;
    case kLNDMessageTerrainHeightChanged:
        ObtainHeightFieldInfo(MessageRect(m, mCellsX, mCellsZ));
        mViewChanged = true;
        break;
    case kLNDMessageTerrainWaterChanged:
        ObtainWaterSurfaceInfo(MessageRect(m, mCellsX, mCellsZ));
        mViewChanged = true;
        break;
    case kViewMsgCameraChanged:
    case kViewMsgCameraChanged2:
        mViewChanged = true;
        break;
    case kViewMsgLightingChanged: {
        SetLightingUpdateRectForCity();
        SetWaterColorUpdateRect(nullptr);
        const uint32 word = m->GetData2();
        float night = 0.0f;
        std::memcpy(&night, &word, sizeof night);
        mNightAmount = std::isfinite(night) ? night : 0.0f;
        mFrame.nightAmount = mNightAmount;
        break;
    }
    default:
        break;
    }
    return true;
}

// ---- The saved record ----

bool cLNDTerrainView3D::Write(cIKWOStream& stream) const {
    stream.SetUint16(kRecordVersion);
    stream.SetUint8(mDisplayGrid ? 1 : 0);
    return !stream.GetError();
}

bool cLNDTerrainView3D::Read(cIKWIStream& stream) {
    mLoadedFromSave = true;
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kRecordVersion)
        return false;
    uint8 grid = 0;
    if (!stream.GetUint8(grid))
        return false;
    mDisplayGrid = grid != 0;
    return !stream.GetError();
}

// ---- Debug commands ----

namespace {

// The debug command in words[0] with its arguments after it.
bool RunViewCheat(cLNDTerrainView3D& view, const std::vector<std::string>& words) {
    if (words.empty())
        return false;
    int32 x = 0, z = 0;
    float height = 0.0f;
    if (words[0] == "level" && words.size() == 4) {
        if (!ViewParseInt(words[1].c_str(), x) || !ViewParseInt(words[2].c_str(), z) ||
            !ViewParseFloat(words[3].c_str(), height))
            return false;
        view.LevelCell(x, z, height);
        return true;
    }
    if (words[0] == "unlevel" && words.size() == 3) {
        if (!ViewParseInt(words[1].c_str(), x) || !ViewParseInt(words[2].c_str(), z))
            return false;
        view.RemoveCellLevelling(x, z);
        return true;
    }
    return false;
}

} // namespace

bool cLNDTerrainView3D::HandleCheatCommand(const char* commandLine) {
    if (commandLine == nullptr)
        return false;
    std::vector<std::string> words;
    const char* p = commandLine;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (p > start)
            words.emplace_back(start, p);
    }
    return RunViewCheat(*this, words);
}

bool cLNDTerrainView3D::HandleCheatCommand(cJNCmdLine& commandLine) {
    if (commandLine.argc() == 0)
        return false;
    std::vector<std::string> words;
    for (int32 i = 0; i < commandLine.argc(); ++i)
        words.emplace_back(commandLine.argv(i));
    commandLine.EraseArgument(0);
    return RunViewCheat(*this, words);
}

// ---- Tuning ----

void cLNDTerrainView3D::ReadTuning() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!rm || !rm->GetResource(kViewTuningKey, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    float f = 0.0f;
    // The stored tiling is in hundredths; the built-in value is already the real one.
    if (cVXPropertyHelp::GetPropertyValue(h, 0x89A312C0, f) && std::isfinite(f) && f > 0.0f)
        mTexTilingFactor = f / 100.0f;
    bool b = false;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C3, b))
        mDisplayWaterSurface = b;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C4, b))
        mDisplayTerrainSurface = b;
    std::vector<float> means;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C6, means) && means.size() >= 2) {
        for (int32 l = 0; l < 2; ++l) {
            if (std::isfinite(means[size_t(l)]) && means[size_t(l)] > 0.0f) {
                mMeanEdgeLayerHeights[l] = means[size_t(l)];
                mEdgeTexTilingFactors[l] = 1.0f / means[size_t(l)];
            }
        }
    }
    // A brightness below 0 is none: the cliffs' greys would all be below black.
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C7, f) && std::isfinite(f) && f >= 0.0f)
        mEdgeBrightnessFactor = f;
}

void cLNDTerrainView3D::InitializeCityEdgeLayerHeights() {
    for (int32 l = 0; l < 2; ++l) {
        cIKWBuffer* image = GetBuffer(0xCA5CC9C0 + uint32(l), 2);
        if (image == nullptr)
            continue;
        // A missing image leaves the layer as it was; a narrower one leaves the rest of the table.
        const uint32 width = std::min<uint32>(image->Width(), 257);
        if (image->Height() > 0)
            for (uint32 x = 0; x < width; ++x)
                mEdgeLayerHeights[l][x] =
                    (float(image->GetPixel(int32(x), 0) & 0xFF) - 127.0f) * 0.5f + mMeanEdgeLayerHeights[l];
        image->Release();
    }
}

cIKWBuffer* cLNDTerrainView3D::GetBuffer(uint32 instance, uint32 colorType) {
    return LNDTerrainImage(instance, colorType);
}
