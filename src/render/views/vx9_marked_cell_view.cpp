#include "render/views/vx9_marked_cell_view.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/filters/view_occupant_filters.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/properties/vx9_render_properties.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kMarkedBatchVertices = 1024;
constexpr uint32 kMarkedBatchIndices = 1536;
constexpr int32 kMarkedDepthOffset = 4;
// A piece with this flag shows no mark unless it has active edges.
constexpr uint32 kMarkedPieceNeedsActiveEdges = 0x100000;
// Pieces raised above the ground: their marks float this far over the surface.
constexpr uint32 kMarkedPieceRaised = 0x304;
constexpr float kMarkedRaisedLift = 15.5f;

} // namespace

struct VX9MarkedCellView::sBatch {
    sVF_V3F_C4UB vertices[kMarkedBatchVertices + 4];
    uint16 indices[kMarkedBatchIndices + 6];
    uint32 vertexCount = 0;
    uint32 indexCount = 0;

    void Flush(VX9DrawContext* context) {
        if (vertexCount == 0)
            return;
        context->SetVertexBuffer(kGDVertexFormatV3F_C4UB, vertexCount, vertices);
        context->DrawPrimsIndexed(kGDPrimTriangleList, static_cast<int32>(indexCount), indices);
        vertexCount = 0;
        indexCount = 0;
    }
    // Appends the quad's four corners and its two triangles (the corners named by `order`).
    void Add(VX9DrawContext* context, const sVF_V3F_C4UB (&quad)[4], const uint16 (&order)[6]) {
        const uint16 base = static_cast<uint16>(vertexCount);
        for (const sVF_V3F_C4UB& v : quad)
            vertices[vertexCount++] = v;
        for (uint16 i : order)
            indices[indexCount++] = static_cast<uint16>(base + i);
        if (vertexCount >= kMarkedBatchVertices)
            Flush(context);
    }
};

VX9MarkedCellView::~VX9MarkedCellView() {
    if (mNetworkFilter != nullptr)
        mNetworkFilter->Release();
}

bool VX9MarkedCellView::Init() {
    if (mInitialized)
        return true;
    mState.PackRenderState(true, false, !mIgnoreDepth, false, true, 0, true, mIgnoreDepth ? -1 : kGDTestLessEqual,
                           kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha, -1, kVX9PackedRenderStateAlphaRefDontCare, 1,
                           -1);
    mNetworkFilter = new cVX9NetworkOccupantFilter;
    mNetworkFilter->AddRef();
    mNetworkFilter->mNetworkMask = kNetworkMask;
    mInitialized = true;
    return true;
}

void VX9MarkedCellView::Shutdown() {
    if (!mInitialized)
        return;
    if (mNetworkFilter != nullptr)
        mNetworkFilter->Release();
    mNetworkFilter = nullptr;
    mInitialized = false;
}

uint8 VX9MarkedCellView::ColorByte(float real) {
    const float r = std::isnan(real) ? 0.0f : std::clamp(real, 0.0f, 1.0f);
    const int32 n = static_cast<int32>(std::lround(r * 256.0f));
    return static_cast<uint8>(n - n / 256);
}

uint32 VX9MarkedCellView::PackColor(const float* rgba) {
    return uint32(ColorByte(rgba[0])) | uint32(ColorByte(rgba[1])) << 8 | uint32(ColorByte(rgba[2])) << 16 |
           uint32(ColorByte(rgba[3])) << 24;
}

void VX9MarkedCellView::SetCellColor(const float* rgba) {
    mCellColor = PackColor(rgba);
    mCellColors.clear();
}

void VX9MarkedCellView::SetCellColorDepthInvert(const float* rgba) {
    mHiddenColor = PackColor(rgba);
    mHasHiddenColor = true;
}

void VX9MarkedCellView::SetCellSize(float x, float z) {
    mCellSizeX = x;
    mCellSizeZ = z;
    mInvCellSizeX = 1.0f / x;
    mInvCellSizeZ = 1.0f / z;
}

uint32 VX9MarkedCellView::ColorOf(size_t cell, bool hiddenPass) const {
    if (hiddenPass)
        return mHiddenColor;
    if (!mCellColors.empty() && cell < mCellColors.size())
        return mCellColors[cell];
    return mCellColor;
}

bool VX9MarkedCellView::Update(VX9DrawContext* context) {
    if (mCells.empty() || context == nullptr)
        return true;
    cIKWUnknown* terrainObject = context->terrain != nullptr ? static_cast<cIKWUnknown*>(context->terrain)
                                                             : static_cast<cIKWUnknown*>(QP::spTerrain);
    cIVX9TerrainGrid* terrain = VX9QueryTerrainGrid(terrainObject);
    if (terrain == nullptr)
        return true;
    if (!terrain->IsInitialized() || terrain->CellCountX() == 0 || terrain->CellCountZ() == 0) {
        terrain->Release();
        return true;
    }
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(kMarkedDepthOffset);
    context->ResetModelViewTransform();
    context->SetRenderState(mState);
    context->SetModelTransform(cY3DTransform());
    DrawCells(context, terrain, false);
    const cIVX9RenderProperties* properties = context->renderProperties;
    const bool preferOpaque = properties != nullptr && properties->BoolValue(kRPPreferOpaque);
    if (mHasHiddenColor && !preferOpaque) {
        context->EnableDepthTestFlag(true);
        context->SetDepthFunc(kGDTestGreater);
        context->EnableBlendStateFlag(true);
        context->SetBlendFunc(kGDBlendOne, kGDBlendOne);
        DrawCells(context, terrain, true);
    }
    context->SetDepthOffset(savedOffset);
    terrain->Release();
    return true;
}

void VX9MarkedCellView::DrawCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, bool hiddenPass) {
    sBatch batch;
    if (mCellSizeX == 16.0f && mCellSizeZ == 16.0f)
        DrawTerrainCells(context, terrain, batch, hiddenPass);
    else
        DrawSizedCells(context, terrain, batch, hiddenPass);
    batch.Flush(context);
}

namespace {

bool MarkedCornerInView(const cIVX9ViewUtilities* view, const sVF_V3F_C4UB& v) {
    const float p[3] = {v.x, v.y, v.z};
    return view != nullptr && view->IsPointInViewFrustum(p);
}

} // namespace

void VX9MarkedCellView::DrawTerrainCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, sBatch& batch,
                                         bool hiddenPass) {
    static constexpr int32 kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr uint16 kPlain[6] = {0, 1, 2, 0, 2, 3};
    static constexpr uint16 kFlipped[6] = {0, 1, 3, 3, 1, 2};
    const cIVX9ViewUtilities* view = context->viewUtilities != nullptr ? context->viewUtilities : QP::spViewUtilities;
    const int32 w = static_cast<int32>(terrain->CellCountX()), h = static_cast<int32>(terrain->CellCountZ());
    for (size_t i = 0; i < mCells.size(); ++i) {
        const int32 x = mCells[i].x, z = mCells[i].z;
        if (x < 0 || x >= w || z < 0 || z >= h)
            continue;
        const uint32 colour = ColorOf(i, hiddenPass);
        sVF_V3F_C4UB quad[4];
        for (int c = 0; c < 4; ++c) {
            const int32 vx = x + kCorners[c][0], vz = z + kCorners[c][1];
            const int32 index = vx + vz * (w + 1);
            float y = terrain->GetAltitude(index);
            if (mUseWaterAltitude)
                y = std::max(y, terrain->GetWaterLevel(index));
            quad[c] = {float(vx) * 16.0f, y, float(vz) * 16.0f, colour};
        }
        if (!MarkedCornerInView(view, quad[0]) && !MarkedCornerInView(view, quad[2]))
            continue;
        if (mUseNetworkAltitude && QP::spOccupantManager != nullptr) {
            cIVX9Occupant* occupant = nullptr;
            if (QP::spOccupantManager->GetFirstOccupantByStandardCityCell(occupant, x, z, mNetworkFilter) &&
                occupant != nullptr) {
                void* face = nullptr;
                bool skip = false;
                if (occupant->QueryInterface(kIVX9NetworkOccupantIID, &face)) {
                    auto* piece = static_cast<cIVX9NetworkOccupant*>(face);
                    skip = !LiftOntoPiece(*piece, quad);
                    piece->Release();
                }
                occupant->Release();
                if (skip)
                    continue;
            }
        }
        batch.Add(context, quad, terrain->IsTriangulationFlipped(uint32(x), uint32(z)) ? kFlipped : kPlain);
    }
}

bool VX9MarkedCellView::LiftOntoPiece(const cIVX9NetworkOccupant& piece, sVF_V3F_C4UB (&quad)[4]) {
    if (piece.HasNetworkPieceFlag(kMarkedPieceNeedsActiveEdges) && piece.GetActiveEdges() == 0)
        return false;
    const float lift = piece.HasNetworkPieceFlag(kMarkedPieceRaised) ? kMarkedRaisedLift : 0.0f;
    for (sVF_V3F_C4UB& v : quad) {
        float surface = v.y;
        piece.GetAltitude(v.x, v.z, surface); // the ground where the piece cannot tell
        v.y = surface + lift;
    }
    return true;
}

void VX9MarkedCellView::DrawSizedCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, sBatch& batch,
                                       bool hiddenPass) {
    static constexpr int32 kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr uint16 kPlain[6] = {0, 1, 2, 0, 2, 3};
    const cIVX9ViewUtilities* view = context->viewUtilities != nullptr ? context->viewUtilities : QP::spViewUtilities;
    const int32 w = static_cast<int32>(terrain->CellCountX()), h = static_cast<int32>(terrain->CellCountZ());
    for (size_t i = 0; i < mCells.size(); ++i) {
        const uint32 colour = ColorOf(i, hiddenPass);
        sVF_V3F_C4UB quad[4];
        for (int c = 0; c < 4; ++c) {
            const int64 gx = std::clamp<int64>(int64(mCells[i].x) + kCorners[c][0], 0, w);
            const int64 gz = std::clamp<int64>(int64(mCells[i].z) + kCorners[c][1], 0, h);
            const float wx = float(gx) * mCellSizeX, wz = float(gz) * mCellSizeZ;
            // The terrain vertex at or below the corner, kept on the terrain whatever the caller's
            // cells reach.
            const float fx = std::floor(wx / 16.0f), fz = std::floor(wz / 16.0f);
            const int32 tx = std::isnan(fx) ? 0 : int32(std::clamp(fx, 0.0f, float(w)));
            const int32 tz = std::isnan(fz) ? 0 : int32(std::clamp(fz, 0.0f, float(h)));
            const int32 index = tx + tz * (w + 1);
            float y = terrain->GetAltitude(index);
            if (mUseWaterAltitude)
                y = std::max(y, terrain->GetWaterLevel(index));
            quad[c] = {wx, y, wz, colour};
        }
        if (!MarkedCornerInView(view, quad[0]) && !MarkedCornerInView(view, quad[2]))
            continue;
        batch.Add(context, quad, kPlain);
    }
}
