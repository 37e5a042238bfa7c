// The selection highlight's marks and their drawing. See lnd_selected_terrain_area.h.
//
// A cell outside the terrain takes no mark: its key would name a cell of the next row (or none)
// and its corners would lie off the grid.
#include "terrain/view/selection/lnd_selected_terrain_area.h"

#include <cmath>
#include <cstring>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_color.h"
#include "props/rules/vx9_render_properties.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/view/overlays/lnd_view_overlay_surface.h"

namespace {

const cY3DVector3 kSelectionColor[5] = {nY3D::kColorRed, nY3D::kColorGreen, nY3D::kColorBlue,
                                        nY3D::kColorYellow, nY3D::kColorBlack};
constexpr float kSelectionAlpha[5] = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kSelectionAddOn[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.4f, 0.3f, 0}, {0, 0, 0}};
constexpr float kSelectionU[4] = {0, 0, 1, 1};
constexpr float kSelectionV[4] = {0, 1, 1, 0};
constexpr uint16 kSelectionIndices[6] = {0, 3, 2, 0, 2, 1};
constexpr uint16 kSelectionIndicesFlipped[6] = {0, 3, 1, 1, 3, 2};
constexpr int32 kSelectionDepthOffset = 4;

struct tSelectionStates {
    bool made = false;
    bool preferOpaque = false;
    cVX9PackedRenderState untextured;
    cVX9PackedRenderState textured;
    // Initially modulate-like bytes 1, 0, 3, 1, 1, 0, 3, 1, 0, 0.
    cGDCombiner combiner;
};

tSelectionStates& SelectionStates() {
    static tSelectionStates s;
    return s;
}

bool PreferOpaque() {
    return QP::spRenderProperties != nullptr && QP::spRenderProperties->BoolValue(kRPPreferOpaque);
}

void MakeSelectionStates(bool opaque) {
    tSelectionStates& s = SelectionStates();
    if (opaque) {
        s.untextured =
            VX9PackRenderState(true, true, true, false, false, 0, false, 3, -1, -1, -1, -1.0f, -1, -1);
        s.textured =
            VX9PackRenderState(true, true, true, false, false, 1, false, 3, -1, -1, -1, -1.0f, 1, -1);
        const uint8 bytes[6] = {2, 0, 2, 0x20, 0, 3};
        std::memcpy(&s.combiner, bytes, sizeof bytes);
    } else {
        s.untextured =
            VX9PackRenderState(true, true, true, false, true, 0, false, 3, 4, 5, -1, -1.0f, -1, -1);
        s.textured = VX9PackRenderState(true, true, true, false, true, 1, false, 3, 4, 5, -1, -1.0f, 1, -1);
        const uint8 bytes[7] = {2, 0, 2, 0x20, 1, 0, 3};
        std::memcpy(&s.combiner, bytes, sizeof bytes);
    }
    s.preferOpaque = opaque;
    s.made = true;
}

} // namespace

cLNDSelectedTerrainArea::~cLNDSelectedTerrainArea() = default;

bool cLNDSelectedTerrainArea::Init(cILNDTerrain* terrain) {
    const bool opaque = PreferOpaque();
    if (!SelectionStates().made || SelectionStates().preferOpaque != opaque)
        MakeSelectionStates(opaque);
    mTerrain = terrain;
    mCellsX = terrain != nullptr ? std::max(terrain->CellCountX(), 0) : 0;
    mCellsZ = terrain != nullptr ? std::max(terrain->CellCountZ(), 0) : 0;
    mVertsPerRow = mCellsX + 1;
    return true;
}

void cLNDSelectedTerrainArea::Shutdown() {
    mTerrain = nullptr;
    mTextured.clear();
    mUntextured.clear();
}

bool cLNDSelectedTerrainArea::QueryInterface(uint32 iid, void** out) {
    if (iid == kILNDTerrainViewPartIID) {
        *out = static_cast<cILNDTerrainViewPart*>(this);
        AddRef();
        return true;
    }
    if (iid == kILNDSelectionAreaIID) {
        *out = static_cast<cILNDSelectionArea*>(this);
        AddRef();
        return true;
    }
    return cVX9ViewObject3D::QueryInterface(iid, out);
}

bool cLNDSelectedTerrainArea::Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) {
    cILNDTerrain* terrain = LNDViewTerrain(view);
    return kind == kLNDPartSelection && terrain != nullptr && Init(terrain);
}

bool cLNDSelectedTerrainArea::MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType,
                                           bool clear) {
    if (clear)
        ClearCurrentSelections();
    if (colorType < 0 || colorType >= kHilightColorCount)
        return true;
    for (const auto& [x, z] : cells)
        AddUntexturedSelection(x, z, {eHilightColorType(colorType)});
    return true;
}

void cLNDSelectedTerrainArea::ClearCurrentSelections() {
    mTextured.clear();
    mUntextured.clear();
    const bool opaque = PreferOpaque();
    if (SelectionStates().preferOpaque != opaque)
        MakeSelectionStates(opaque);
}

void cLNDSelectedTerrainArea::AddUntexturedSelection(int32 x, int32 z, const tUntexturedSelectionInfo& mark) {
    if (!CellInGrid(x, z) || mark.color < 0 || mark.color >= kHilightColorCount)
        return;
    mTextured.erase(Key(x, z));
    mUntextured[Key(x, z)] = mark;
}

void cLNDSelectedTerrainArea::AddTexturedSelection(int32 x, int32 z, const tTexturedSelectionInfo& mark) {
    if (!CellInGrid(x, z))
        return;
    mUntextured.erase(Key(x, z));
    mTextured[Key(x, z)] = mark;
}

bool cLNDSelectedTerrainArea::MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                                           bool clear) {
    if (clear)
        ClearCurrentSelections();
    for (const VX9Point<int32>& c : cells)
        AddUntexturedSelection(c.x, c.y, {color});
    return true;
}

bool cLNDSelectedTerrainArea::MarkSelected(const VX9Rect<int32>& r, eHilightColorType color, bool clear) {
    if (clear)
        ClearCurrentSelections();
    // Only the part inside the terrain can hold marks.
    for (int32 z = std::max(r.top, 0); z <= std::min(r.bottom, mCellsZ - 1); ++z)
        for (int32 x = std::max(r.left, 0); x <= std::min(r.right, mCellsX - 1); ++x)
            AddUntexturedSelection(x, z, {color});
    return true;
}

bool cLNDSelectedTerrainArea::MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) {
    if (clear)
        ClearCurrentSelections();
    AddUntexturedSelection(cell.x, cell.y, {color});
    return true;
}

bool cLNDSelectedTerrainArea::MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                                           uint8 rotation, bool mirror, eHilightColorType color,
                                           uint8 opacity, bool clear) {
    if (clear)
        ClearCurrentSelections();
    if (color < 0 || color >= kHilightColorCount)
        return true;
    tTexturedSelectionInfo mark;
    mark.key = texture;
    mark.rotation = rotation;
    mark.mirror = mirror;
    mark.opacity = opacity;
    mark.tint[0] = kSelectionAddOn[color][0];
    mark.tint[1] = kSelectionAddOn[color][1];
    mark.tint[2] = kSelectionAddOn[color][2];
    mark.tint[3] = 1.0f;
    mark.op = cGDCombiner::kAdd;
    AddTexturedSelection(cell.x, cell.y, mark);
    return true;
}

bool cLNDSelectedTerrainArea::MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                                           uint8 rotation, bool mirror, uint32 colour, uint32 op,
                                           bool clear) {
    if (clear)
        ClearCurrentSelections();
    tTexturedSelectionInfo mark;
    mark.key = texture;
    mark.rotation = rotation;
    mark.mirror = mirror;
    mark.tint[0] = float((colour >> 24) & 0xFF) / 255.0f;
    mark.tint[1] = float((colour >> 16) & 0xFF) / 255.0f;
    mark.tint[2] = float((colour >> 8) & 0xFF) / 255.0f;
    mark.tint[3] = 1.0f;
    mark.opacity = uint8(colour & 0xFF);
    mark.op = op;
    if (op == cGDCombiner::kAddSigned && QP::spRenderProperties != nullptr &&
        QP::spRenderProperties->BoolValue(kRPNoAddSigned)) {
        mark.op = cGDCombiner::kModulate;
        mark.tint[3] = 0.5f;
    }
    AddTexturedSelection(cell.x, cell.y, mark);
    return true;
}

uint8 cLNDSelectedTerrainArea::ColorByte(float c) {
    const long v = std::lround(256.0f * std::clamp(c, 0.0f, 1.0f));
    return uint8(v >= 256 ? 255 : v);
}

void cLNDSelectedTerrainArea::AssignTextureCoordinates(uint8 rotation, bool mirror, float u[4], float v[4]) {
    for (int i = 0; i < 4; ++i) {
        u[i] = kSelectionU[(rotation + i) % 4];
        v[i] = kSelectionV[(rotation + i) % 4];
    }
    if (!mirror)
        return;
    float* w = rotation % 2 == 0 ? u : v;
    std::swap(w[0], w[3]);
    std::swap(w[1], w[2]);
}

float cLNDSelectedTerrainArea::CornerHeight(int32 x, int32 z) const {
    const int32 i = x + z * mVertsPerRow;
    return std::max(mTerrain->GetAltitude(i), mTerrain->GetWaterLevel(i));
}

bool cLNDSelectedTerrainArea::Flipped(uint32 key) const {
    return mTerrain->IsTriangulationFlipped(key % uint32(mVertsPerRow), key / uint32(mVertsPerRow));
}

bool cLNDSelectedTerrainArea::Update(VX9DrawContext* context) {
    if (context == nullptr || mTerrain == nullptr || (mTextured.empty() && mUntextured.empty()))
        return true;
    const tSelectionStates& states = SelectionStates();
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(kSelectionDepthOffset);
    const float w = mTerrain->CellWidth();

    if (!mUntextured.empty()) {
        context->SetSelfLitShade(cY3DVector3(1, 1, 1));
        context->SetTransparency(1.0f);
        context->ResetModelViewTransform();
        context->SetRenderState(states.untextured);
        for (const auto& [key, mark] : mUntextured) {
            const int32 x = int32(key % uint32(mVertsPerRow)), z = int32(key / uint32(mVertsPerRow));
            const cY3DVector3 c = kSelectionColor[mark.color];
            const uint8 bytes[4] = {ColorByte(c.x), ColorByte(c.y), ColorByte(c.z),
                                    ColorByte(kSelectionAlpha[mark.color])};
            uint32 colour = 0;
            std::memcpy(&colour, bytes, 4);
            const int32 cx[4] = {x, x + 1, x + 1, x}, cz[4] = {z, z, z + 1, z + 1};
            sVF_V3F_C4UB corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = {float(cx[i]) * w, CornerHeight(cx[i], cz[i]), float(cz[i]) * w, colour};
            context->SetVertexBuffer(kGDVertexFormatV3F_C4UB, 4, corners);
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6,
                                      Flipped(key) ? kSelectionIndicesFlipped : kSelectionIndices);
        }
        context->ResetShade();
        context->ResetTransparency();
    }

    if (!mTextured.empty()) {
        context->ResetModelViewTransform();
        context->SetRenderState(states.textured);
        cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
        cKWPersistResourceKey lastKey;
        bool haveKey = false;
        cY3DTextureBinding* binding = nullptr;
        float lastTint[4] = {-1, -1, -1, -1};
        uint32 lastOp = 0xFFFFFFFFu;
        cGDCombiner combiner = states.combiner;
        const bool combiners = context->driver != nullptr;
        for (const auto& [key, mark] : mTextured) {
            const int32 x = int32(key % uint32(mVertsPerRow)), z = int32(key / uint32(mVertsPerRow));
            const int32 cx[4] = {x, x, x + 1, x + 1}, cz[4] = {z, z + 1, z + 1, z};
            float u[4], v[4];
            AssignTextureCoordinates(mark.rotation, mark.mirror, u, v);
            sVF_V3F_T2F corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = {float(cx[i]) * w, CornerHeight(cx[i], cz[i]), float(cz[i]) * w, u[i], v[i]};
            context->SetTransparency(float(mark.opacity) / 255.0f);
            if (!haveKey || !(mark.key == lastKey)) {
                if (binding != nullptr)
                    binding->Release();
                binding = nullptr;
                haveKey = true;
                lastKey = mark.key;
                if (factory == nullptr || !factory->GetBinding(mark.key, &binding))
                    binding = nullptr;
            }
            if (binding == nullptr)
                continue;
            context->SetTexture(factory->GetBindingSortValue(binding), 0);
            context->SetTexWrapModes(kGDTexClamp, kGDTexClamp, 0);
            context->SetTexFiltering(1, 1, 0);
            if (combiners) {
                bool differs = false;
                for (int i = 0; i < 4; ++i)
                    differs = differs || std::fabs(mark.tint[i] - lastTint[i]) >= 0.0001f;
                if (differs) {
                    context->SetTexColor(cY3DVector4(mark.tint[0], mark.tint[1], mark.tint[2], mark.tint[3]),
                                         0);
                    std::memcpy(lastTint, mark.tint, sizeof lastTint);
                }
                if (mark.op != lastOp) {
                    combiner.colorOp = uint8(mark.op);
                    context->SetTexCombiner(combiner, 0);
                    lastOp = mark.op;
                }
            }
            context->SetVertexBuffer(kGDVertexFormatV3F_T2F, 4, corners);
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6,
                                      Flipped(key) ? kSelectionIndicesFlipped : kSelectionIndices);
        }
        if (binding != nullptr)
            binding->Release();
        context->ResetTransparency();
    }
    context->SetDepthOffset(savedOffset);
    return true;
}
