// How a network piece draws itself through the city renderer: the network textures shared by all
// pieces by zoom, the render states, the quad with its under-texture, the one-way arrow, the add-on
// parts, the light baked into the vertex colours, and the piece as the renderer's model.
#include <cmath>
#include <unordered_map>

#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_transform.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_piece_textures.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint16 kPieceTriangles[6] = {0, 1, 2, 0, 2, 3};        // split along corner 0 - corner 2
constexpr uint16 kPieceFlippedTriangles[6] = {0, 1, 3, 3, 1, 2}; // split along corner 1 - corner 3
constexpr uint16 kPartTriangle[3] = {0, 1, 2};
constexpr float kHighlightShade[3] = {1.0f, 0.94f, 0.55f};
constexpr uint32 kOneWayRoad = 10;

// The shared textures: zoom-adjusted key to binding (null: missing), and the zoom they are for.
struct tPieceTextureCache {
    std::unordered_map<uint32, cY3DTextureBinding*> bindings;
    int32 zoom = 5;
    // Advanced whenever bindings are let go: a piece's remembered bindings of an older generation
    // are looked up again.
    uint32 generation = 1;
    bool shutdownRegistered = false;
};

bool ReleasePieceTexturesAtShutdown(void*) {
    cVX9NetworkOccupant::ReleaseTextures();
    return true;
}

tPieceTextureCache& PieceTextures() {
    static tPieceTextureCache cache;
    return cache;
}

// The three states, packed by the renderer the first time they are wanted.
struct tPieceStates {
    uint64 blended = 0, opaque = 0, highlight = 0;
    bool made = false;
};

const tPieceStates& PieceStates(cIVX93DRender* renderer) {
    static tPieceStates states;
    if (!states.made) {
        // Colour writes, depth writes, depth test, alpha test, blending, texturing, culling, depth
        // function, source and destination factors, alpha function, (reference), environments.
        constexpr int32 blended[14] = {1, 1, 1, 1, 1, 1, 1, 3, 4, 5, 4, 0, 1, -1};
        constexpr int32 opaque[14] = {1, 1, 1, 0, 0, 1, 1, 3, -1, -1, -1, 0, 1, -1};
        constexpr int32 highlight[14] = {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 4, 0, 1, -1};
        states.made = renderer->PackRenderState(blended, 0.1f, states.blended) &&
                      renderer->PackRenderState(opaque, -1.0f, states.opaque) &&
                      renderer->PackRenderState(highlight, 0.1f, states.highlight);
    }
    return states;
}

// A single diagonal edge end, or a diagonal turning between two neighbouring edges: pieces whose
// texture has clear parts even in a tunnel.
bool IsDiagonalShape(uint32 word) {
    switch (word) {
    case 0x00000001: case 0x00000100: case 0x00010000: case 0x01000000:
    case 0x00000003: case 0x00000300: case 0x00030000: case 0x03000000:
    case 0x00000301: case 0x00030100: case 0x03010000: case 0x01000003:
        return true;
    default:
        return false;
    }
}

cY3DTextureBinding* LookUpPieceTexture(uint32 id, bool& found) {
    tPieceTextureCache& cache = PieceTextures();
    const uint32 key = VX9NetworkTextureKey(id, uint32(cache.zoom));
    auto it = cache.bindings.find(key);
    if (it != cache.bindings.end()) {
        found = it->second != nullptr;
        return it->second;
    }
    // The bindings are let go before the application's services close.
    if (!cache.shutdownRegistered && QP::spVX9 != nullptr)
        cache.shutdownRegistered = QP::spVX9->RegisterShutdownCallbackFunction(&ReleasePieceTexturesAtShutdown, nullptr);
    cY3DTextureBinding* binding = nullptr;
    found = false;
    if (cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory) {
        found = factory->GetBinding(cKWPersistResourceKey(kVX9NetworkTextureType, kVX9NetworkTextureGroup, key),
                                    &binding) &&
                binding != nullptr;
        if (!found && binding) {
            binding->Release();
            binding = nullptr;
        }
    }
    cache.bindings.emplace(key, binding);
    return binding;
}

} // namespace

// ---- Shared textures ----

cY3DTextureBinding* cVX9NetworkOccupant::GetTexture(uint32 id, uint32 fallbackId) {
    bool found = false;
    cY3DTextureBinding* binding = LookUpPieceTexture(id, found);
    if (found || fallbackId == 0 || fallbackId == id)
        return binding;
    return LookUpPieceTexture(fallbackId, found);
}

void cVX9NetworkOccupant::ChangeZoomLevel(int32 zoom) {
    ReleaseTextures();
    PieceTextures().zoom = zoom;
}

int32 cVX9NetworkOccupant::GetTextureZoom() {
    return PieceTextures().zoom;
}

void cVX9NetworkOccupant::ReleaseTextures() {
    tPieceTextureCache& cache = PieceTextures();
    for (auto& [key, binding] : cache.bindings)
        if (binding)
            binding->Release();
    cache.bindings.clear();
    if (++cache.generation == 0)
        cache.generation = 1;
}

// ---- Drawing ----

void cVX9NetworkOccupant::GetModelInstances(int32, int32, cIY3DModelInstance** out, int32 capacity, int32& count) {
    count = 0;
    if (out == nullptr || capacity < 1)
        return;
    mModel.AddRef();
    out[0] = &mModel;
    count = 1;
}

void cVX9NetworkOccupant::DrawQuad(cIVX93DRender* renderer, VX9DrawContext* context, cY3DTextureBinding* texture,
                                   uint64 state, bool highlight) {
    const uint16* indices = HasNetworkFlag(kVX9NetworkPieceOtherDiagonal) ? kPieceFlippedTriangles : kPieceTriangles;
    const bool first = HasNetworkFlag(kVX9NetworkPieceFirstTriangle);
    const bool second = HasNetworkFlag(kVX9NetworkPieceSecondTriangle);
    // Both triangles in one call where both are drawn.
    const uint16* from = first ? indices : indices + 3;
    const uint32 n = (first && second) ? 6 : (first || second) ? 3 : 0;
    if (n == 0)
        return;
    renderer->DrawTriangles(context, texture, mCorners, 4, from, n, kVX9WrapClamp);
    if (highlight) {
        renderer->SetRenderState(context, PieceStates(renderer).highlight);
        renderer->DrawTriangles(context, texture, mCorners, 4, from, n, kVX9WrapClamp);
        renderer->SetRenderState(context, state);
    }
}

bool cVX9NetworkOccupant::Draw(VX9DrawContext* context, bool highlight) {
    cIVX93DRender* renderer = QP::spRenderer;
    if (renderer == nullptr)
        return true;
    const int32 zoom = renderer->GetZoomLevel(context);
    if (zoom != GetTextureZoom())
        ChangeZoomLevel(zoom);
    if (!HasNetworkFlag(kVX9NetworkPieceLightingDone))
        UpdateLighting(QP::spLightingManager);

    const tPieceStates& states = PieceStates(renderer);
    uint64 state = states.blended;
    // A tunnel piece, or a piece with a support pylon while opaque, is drawn without blending
    // unless its texture is one of the diagonal shapes, which have clear parts.
    if (HasNetworkFlag(kVX9NetworkPieceTunnel) || (HasNetworkFlag(kVX9NetworkPieceSupportPylon) && mCorners[0].a == 255))
        if (!IsDiagonalShape(mEdges.GetEdgeTypeConfig()))
            state = states.opaque;
    renderer->SetRenderState(context, state);

    if (highlight) {
        if (GetHighlight() == 0)
            return true;
        renderer->SetSelfLitShade(context, kHighlightShade);
    } else {
        renderer->ResetShade(context);
    }

    if (HasAnyNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle)) {
        // The piece remembers its two bindings until the shared ones are let go or it changes.
        if (mTextureGeneration != PieceTextures().generation) {
            mUnderBinding = mUnderTexture != 0 ? GetTexture(mUnderTexture, 0) : nullptr;
            mOwnBinding = GetTexture(VX9NetworkPieceTexture(mPieceId, mVariation), mPieceId);
            mTextureGeneration = PieceTextures().generation;
        }
        cY3DTextureBinding* under = mUnderBinding;
        cY3DTextureBinding* own = mOwnBinding;
        if (own != nullptr) {
            if (under != nullptr)
                DrawQuad(renderer, context, under, state, highlight);
            DrawQuad(renderer, context, own, state, highlight);
            // Only a piece of the one-way road has directions: the property is looked up for none else.
            if (GetEdgeTypesFlag(kOneWayRoad) != 0)
                if (const uint8 directions = GetOneWayDirections())
                    DrawOneWayArrow(renderer, context, highlight, state, directions);
        }
    }

    if (!mParts.empty()) {
        const cILNDTerrain* terrain = QP::spTerrain;
        const bool water = terrain != nullptr && terrain->GetWaterSurfaceDisplayState();
        for (tAddOnPart& part : mParts) {
            const tVertex& v = part.vertices[0];
            if (water && v.y < terrain->GetWaterLevel(v.x, v.z))
                continue;
            cY3DTextureBinding* texture = GetTexture(part.texture, 0);
            if (texture == nullptr)
                continue;
            renderer->DrawTriangles(context, texture, part.vertices, 3, kPartTriangle, 3, kVX9WrapRepeat);
            if (highlight) {
                renderer->SetRenderState(context, states.highlight);
                renderer->DrawTriangles(context, texture, part.vertices, 3, kPartTriangle, 3, kVX9WrapRepeat);
                renderer->SetRenderState(context, state);
            }
        }
    }
    if (highlight)
        renderer->ResetShade(context);
    return true;
}

void cVX9NetworkOccupant::DrawOneWayArrow(cIVX93DRender* renderer, VX9DrawContext* context, bool highlight,
                                          uint64 restoreState, uint8 directions) {
    tVX9OneWayArrow arrow;
    if (!VX9NetworkOneWayArrow(GetEdgeTypesFlag(kOneWayRoad), directions, arrow))
        return;
    cY3DTextureBinding* texture = GetTexture(arrow.texture, 0);
    if (texture == nullptr)
        return;
    renderer->SetRenderState(context, PieceStates(renderer).blended);
    SetTextureCoordinates(arrow.rotationAndFlip);
    DrawQuad(renderer, context, texture, restoreState, highlight);
    renderer->SetRenderState(context, restoreState);
    SetTextureCoordinates(mRotationFlip);
}

void cVX9NetworkOccupant::UpdateLighting(cIVX9LightingManager* lighting) {
    if (lighting != nullptr) {
        for (tVertex& c : mCorners)
            lighting->GetTerrainLighting(cY3DVector3(c.x, c.y, c.z), c.r, c.g, c.b);
        for (tAddOnPart& part : mParts) {
            const tVertex* v = part.vertices;
            const cY3DVector3 a(v[0].x, v[0].y, v[0].z), b(v[1].x, v[1].y, v[1].z), c(v[2].x, v[2].y, v[2].z);
            cY3DVector3 n = cross(b - a, c - a);
            const float length = n.GetLength();
            n = length > 0.0f && std::isfinite(length) ? n * (1.0f / length) : cY3DVector3(0.0f, 1.0f, 0.0f);
            uint8 r = 255, g = 255, bl = 255;
            lighting->GetColor(a, n, r, g, bl);
            for (tVertex& w : part.vertices) {
                w.r = r;
                w.g = g;
                w.b = bl;
            }
        }
    }
    // Without a light the colours stay as they are, and nothing asks again until a change.
    mFlags32 |= kVX9NetworkPieceLightingDone;
}

bool cVX9NetworkOccupant::Pick(cVX9PickContext* context) {
    cIVX93DRender* renderer = QP::spRenderer;
    if (renderer == nullptr)
        return false;
    const float max[3] = {mBoxMax[0], mBoxMax[1] + 0.1f, mBoxMax[2]};
    return renderer->PickBox(context, mBoxMin, max);
}

// ---- The model face ----

bool cVX9NetworkOccupant::cPieceModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DModelInstanceIID) {
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    return mPiece->QueryInterface(iid, out);
}

void cVX9NetworkOccupant::cPieceModel::GetWorldBounds(cY3DBoundingBox& box) const {
    float min[3], max[3];
    mPiece->GetBoundingBox(min, max);
    box.min = cY3DVector3(min[0], min[1], min[2]);
    box.max = cY3DVector3(max[0], max[1], max[2]);
}

void cVX9NetworkOccupant::cPieceModel::GetTransform(cY3DTransform& t) const {
    // The quad and parts are in world space.
    t.MakeIdentity();
}
