#include "occupants/construction/scaffold_drawing.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_vector.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/scaffold_model.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"

namespace {

constexpr int32 kDrawOrderByRotation[4][4] = {{0, 3, 1, 2}, {2, 0, 3, 1}, {1, 2, 0, 3}, {3, 1, 2, 0}};
// The light directions: the low-z, high-z, high-x and low-x sides, and up.
constexpr float kScaffoldNormals[5][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
// Crane-tower face k takes the light of this direction.
constexpr int32 kCraneFaceToColor[4] = {0, 2, 1, 3};
constexpr int32 kPlankGroup = 4, kRoofGroup = 5;
// The texture of each group: the far walls' (drawing positions 1 and 3 share one), the near walls',
// the planks' and the roof's.
constexpr uint32 kScaffoldTextureResId[kVX9ScaffoldTextureGroups] = {0x696F3000, 0x696F2000, 0x696F1000,
                                                                     0x696F2000, 0x696F4000, 0x696F5000};
// A repeat every 16 units where the tuning gives no scale.
constexpr float kDefaultScaffoldScale = 1.0f / 16.0f;

// Two triangles a quad, for up to twenty quads (the posts).
struct tScaffoldQuadIndices {
    uint16 indices[120];
    constexpr tScaffoldQuadIndices() : indices() {
        for (uint16 q = 0; q < 20; ++q) {
            const uint16 b = static_cast<uint16>(4 * q);
            const uint16 six[6] = {b, uint16(b + 1), uint16(b + 2), b, uint16(b + 2), uint16(b + 3)};
            for (int k = 0; k < 6; ++k)
                indices[6 * q + k] = six[k];
        }
    }
};
constexpr tScaffoldQuadIndices kScaffoldQuads;

float ScaleOr(float scale) {
    return scale > 0.0f ? scale : kDefaultScaffoldScale;
}

// The state of every part: blended and alpha-tested (the wall's net has open meshes), both sides
// drawn, depth "less or equal".
uint64 ScaffoldState(cIVX93DRender* renderer) {
    static uint64 state = 0;
    static bool made = false;
    if (!made) {
        // Colour writes, depth writes, depth test, alpha test, blending, texturing, culling, depth
        // function, source and destination factors, alpha function, (reference), environments.
        constexpr int32 blended[14] = {1, 1, 1, 1, 1, 1, 0, 3, 4, 5, 4, 0, 1, -1};
        made = renderer->PackRenderState(blended, 0.1f, state);
    }
    return state;
}

void SetColour(VX9ColouredVertex& v, const uint8 rgb[3]) {
    v.r = rgb[0], v.g = rgb[1], v.b = rgb[2], v.a = 0xFF;
}

} // namespace

uint32 VX9ScaffoldTexture(int32 group, int32 zoom) {
    return kScaffoldTextureResId[group] + static_cast<uint32>(zoom);
}

int32 VX9ScaffoldFaceForDrawing(int32 rotation, int32 position) {
    return kDrawOrderByRotation[rotation & 3][position & 3];
}

cVX9ScaffoldDrawing::~cVX9ScaffoldDrawing() {
    ReleaseTextures();
}

void cVX9ScaffoldDrawing::ReleaseTextures() {
    for (cY3DTextureBinding*& b : mBindings) {
        if (b)
            b->Release();
        b = nullptr;
    }
    std::fill(std::begin(mTextureIds), std::end(mTextureIds), 0u);
    mZoom = -1;
}

void cVX9ScaffoldDrawing::BindTextures(int32 zoom) {
    ReleaseTextures();
    mZoom = zoom;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (!factory)
        return;
    for (int32 g = 0; g < kVX9ScaffoldTextureGroups; ++g) {
        const uint32 id = kScaffoldTextureResId[g] + static_cast<uint32>(zoom);
        cY3DTextureBinding* binding = nullptr;
        if (factory->GetBinding(id, &binding) && binding) {
            mBindings[g] = binding;
            mTextureIds[g] = id;
        } else if (binding) {
            binding->Release();
        }
    }
}

void cVX9ScaffoldDrawing::Light(int32 rotation, cIVX9LightingManager* lighting) {
    mLitRotation = rotation;
    for (int32 n = 0; n < 5; ++n) {
        uint8 r = 0xFF, g = 0xFF, b = 0xFF;
        if (lighting)
            lighting->GetColor(cY3DVector3(kScaffoldNormals[n][0], kScaffoldNormals[n][1], kScaffoldNormals[n][2]), r, g, b);
        mLight[n][0] = r, mLight[n][1] = g, mLight[n][2] = b;
    }
    // The tower's sides, at half the light.
    for (int32 k = 0; k < 4; ++k) {
        const uint8* light = mLight[kCraneFaceToColor[k]];
        const uint8 half[3] = {uint8(light[0] / 2), uint8(light[1] / 2), uint8(light[2] / 2)};
        for (int32 v = 0; v < 4; ++v)
            SetColour(mTower[4 * k + v], half);
    }
}

void cVX9ScaffoldDrawing::SetTower(float x, float z, float width, float ground, float top) {
    const float h = width * 0.5f;
    const float corner[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int32 k = 0; k < 4; ++k) {
        const float* a = corner[k];
        const float* b = corner[(k + 1) % 4];
        VX9ColouredVertex* q = mTower + 4 * k;
        q[0].x = x + a[0], q[0].z = z + a[1], q[0].y = ground;
        q[1].x = x + a[0], q[1].z = z + a[1], q[1].y = top;
        q[2].x = x + b[0], q[2].z = z + b[1], q[2].y = top;
        q[3].x = x + b[0], q[3].z = z + b[1], q[3].y = ground;
        for (int32 v = 0; v < 4; ++v) {
            q[v].r = q[v].g = q[v].b = 0x80, q[v].a = 0xFF;
            q[v].u = (v == 1 || v == 2) ? 1.0f : 0.0f;
            q[v].v = (v == 1 || v == 2) ? 0.0f : 1.0f;
        }
    }
    mHasTower = true;
    mLitRotation = -1;
}

void cVX9ScaffoldDrawing::SetTowerTop(float top) {
    if (!mHasTower)
        return;
    for (int32 k = 0; k < 4; ++k)
        mTower[4 * k + 1].y = mTower[4 * k + 2].y = top;
}

uint32 cVX9ScaffoldDrawing::SortValue() const {
    const cY3DTextureBinding* binding = mBindings[0] ? mBindings[0] : mBindings[kRoofGroup];
    return binding && QP::spTextureBindingFactory ? QP::spTextureBindingFactory->GetBindingSortValue(binding) : 0;
}

uint32 cVX9ScaffoldDrawing::Draw(VX9DrawContext* context, bool highlightPass, const cVX9ScaffoldModel& scaffold,
                                 const VX9ConstructionTuning& tuning, bool withTower) {
    cIVX93DRender* renderer = QP::spRenderer;
    if (!renderer || highlightPass || !scaffold.IsBuilt())
        return 0;
    const int32 zoom = std::clamp(renderer->GetZoomLevel(context), 0, 4);
    const int32 rotation = renderer->GetRotationLevel(context) & 3;
    if (zoom != mZoom)
        BindTextures(zoom);
    if (rotation != mLitRotation)
        Light(rotation, QP::spLightingManager);
    renderer->SetRenderState(context, ScaffoldState(renderer));
    renderer->ResetShade(context);
    uint32 calls = 0;
    const auto draw = [&](int32 group, const VX9ColouredVertex* vertices, uint32 count) {
        if (cY3DTextureBinding* binding = mBindings[group])
            calls += renderer->DrawTriangles(context, binding, vertices, count, kScaffoldQuads.indices, count / 4 * 6,
                                             kVX9WrapRepeat)
                         ? 1
                         : 0;
    };
    const auto copy = [&](const VX9ScaffoldVertex* from, int32 count, const uint8 light[3], float su, float sv,
                          bool facesAlongZ, bool ownUV) {
        for (int32 i = 0; i < count; ++i) {
            VX9ColouredVertex& v = mScratch[i];
            v.x = from[i].x, v.y = from[i].y, v.z = from[i].z;
            SetColour(v, light);
            if (ownUV) {
                v.u = from[i].u, v.v = from[i].v;
            } else if (sv == 0.0f) { // a horizontal layer: x and z
                v.u = from[i].x * su, v.v = from[i].z * su;
            } else { // a wall: along it and up
                v.u = (facesAlongZ ? from[i].z : from[i].x) * su, v.v = -from[i].y * sv;
            }
        }
    };

    // The walls, far ones first; each wall is lit as the side it stands on.
    const float wallScale = ScaleOr(tuning.scaffoldTextureScale);
    for (int32 position = 0; position < 4; ++position) {
        const int32 face = VX9ScaffoldFaceForDrawing(rotation, position);
        copy(scaffold.Face(face), 4, mLight[face], wallScale, wallScale, face >= 2, false);
        draw(position, mScratch, 4);
    }
    copy(scaffold.Roof(), cVX9ScaffoldModel::kRoofVertices, mLight[4], ScaleOr(tuning.girderTextureScale), 0.0f, false,
         false);
    draw(kRoofGroup, mScratch, cVX9ScaffoldModel::kRoofVertices);
    const bool plankUV = tuning.plankTextureScale > 0.0f;
    copy(scaffold.Planks(), cVX9ScaffoldModel::kPlankVertices, mLight[4], kDefaultScaffoldScale, 0.0f, false, plankUV);
    draw(kPlankGroup, mScratch, cVX9ScaffoldModel::kPlankVertices);

    // The posts: four sides and a top each, lit as their sides at half the light.
    const VX9ScaffoldColorVertex* posts = scaffold.Posts();
    for (int32 i = 0; i < cVX9ScaffoldModel::kPostVertices; ++i) {
        VX9ColouredVertex& v = mScratch[i];
        v.x = posts[i].x, v.y = posts[i].y, v.z = posts[i].z;
        const uint8* light = mLight[(i / 4) % 5];
        v.r = uint8(light[0] / 2), v.g = uint8(light[1] / 2), v.b = uint8(light[2] / 2), v.a = 0xFF;
        v.u = (i % 4 == 1 || i % 4 == 2) ? 1.0f : 0.0f;
        v.v = (i % 4 >= 2) ? 1.0f : 0.0f;
    }
    draw(kPlankGroup, mScratch, cVX9ScaffoldModel::kPostVertices);
    if (withTower && mHasTower)
        draw(kRoofGroup, mTower, kTowerVertices);
    return calls;
}
