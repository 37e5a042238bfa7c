#include "render/views/vx9_path_view.h"

#include <algorithm>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"

namespace {

constexpr int32 kPathDepthOffset = 15;
// Squared horizontal distance below which a new point counts as the last one again.
constexpr float kPathMinStepSquared = 0.00001f;
// Below this squared half-sum of the two normals a joint counts as turning back.
constexpr float kPathTurnBackSquared = 0.0001f;

// The normalised horizontal normal of the segment from a to b.
cY3DVector3 PathNormal(const cY3DVector3& a, const cY3DVector3& b) {
    cY3DVector3 n = cVX9PathView::Rotate90(cVX9PathView::VecDiffHorizontalOnly(a, b));
    n.Normalize();
    return n;
}

} // namespace

cVX9PathView::PathInfo::PathInfo(const PathInfo& other)
    : colour(other.colour), flags(other.flags), order(other.order), vertices(other.vertices),
      texture(other.texture), textureRepeat(other.textureRepeat) {
    if (texture != nullptr)
        texture->AddRef();
}

cVX9PathView::PathInfo& cVX9PathView::PathInfo::operator=(const PathInfo& other) {
    if (this == &other)
        return *this;
    if (other.texture != nullptr)
        other.texture->AddRef();
    if (texture != nullptr)
        texture->Release();
    colour = other.colour;
    flags = other.flags;
    order = other.order;
    vertices = other.vertices;
    texture = other.texture;
    textureRepeat = other.textureRepeat;
    return *this;
}

cVX9PathView::PathInfo::~PathInfo() {
    if (texture != nullptr)
        texture->Release();
}

cVX9PathView::~cVX9PathView() {
    ClearPaths();
}

bool cVX9PathView::Init() {
    if (mInitialized)
        return true;
    const cIVX9RenderProperties* properties = QP::spRenderProperties;
    const bool blend = properties == nullptr || !properties->BoolValue(kRPPreferOpaque);
    for (int textured = 0; textured < 2; ++textured) {
        cVX9PackedRenderState& state = textured != 0 ? mTexturedState : mPlainState;
        state.PackRenderState(true, false, false, false, blend, textured, true, -1, kGDBlendSrcAlpha,
                              kGDBlendOneMinusSrcAlpha, -1, kVX9PackedRenderStateAlphaRefDontCare, 1, -1);
    }
    mInitialized = true;
    return true;
}

void cVX9PathView::ClearPaths() {
    mPaths.clear();
    mCurrent = mPaths.end();
}

void cVX9PathView::NewPath(cJNColor colour, float order, uint32 flags) {
    auto before = std::find_if(mPaths.begin(), mPaths.end(), [&](const PathInfo& p) { return p.order >= order; });
    mCurrent = mPaths.emplace(before);
    mCurrent->colour = colour;
    mCurrent->order = order;
    mCurrent->flags = flags;
}

void cVX9PathView::AddPathVertex(const cY3DVector3& v) {
    if (mCurrent == mPaths.end())
        return;
    std::deque<cY3DVector3>& vertices = mCurrent->vertices;
    if (!vertices.empty()) {
        const cY3DVector3 d = VecDiffHorizontalOnly(vertices.back(), v);
        if (d.x * d.x + d.z * d.z < kPathMinStepSquared)
            return;
    }
    vertices.push_back(v);
}

bool cVX9PathView::SetPathTexture(uint32 textureId, float repeat) {
    if (mCurrent == mPaths.end())
        return false;
    if (mCurrent->texture != nullptr)
        mCurrent->texture->Release();
    mCurrent->texture = nullptr;
    mCurrent->textureRepeat = repeat;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    cY3DTextureBinding* binding = nullptr;
    if (factory == nullptr || !factory->GetBinding(textureId, &binding)) // the shared texture group
        return false;
    mCurrent->texture = binding;
    return binding != nullptr;
}

uint32 cVX9PathView::VertexColor(cJNColor colour) {
    const uint32 c = colour.value;
    const uint32 a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r | g << 8 | b << 16 | a << 24;
}

bool cVX9PathView::Update(VX9DrawContext* context) {
    if (mPaths.empty() || context == nullptr)
        return true;
    const int32 saved = context->GetDepthOffset();
    context->SetDepthOffset(kPathDepthOffset);
    context->ResetModelViewTransform();
    context->SetModelTransform(cY3DTransform());
    for (const PathInfo& path : mPaths)
        DrawPath(context, path);
    context->SetDepthOffset(saved);
    return true;
}

void cVX9PathView::ButtEnds(const cY3DVector3& a, const cY3DVector3& b, cY3DVector3& left, cY3DVector3& right) const {
    const cY3DVector3 n = PathNormal(a, b);
    left = a + n * mThickness;
    right = a - n * mThickness;
}

void cVX9PathView::Miter(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c, cY3DVector3& left,
                         cY3DVector3& right) const {
    const cY3DVector3 p = PathNormal(a, b), q = PathNormal(b, c);
    const cY3DVector3 m = (p + q) * 0.5f;
    const float m2 = dot(m, m);
    if (m2 < kPathTurnBackSquared) {
        left = b + q;
        right = b - q;
        return;
    }
    const cY3DVector3 offset = m * (mThickness / m2);
    left = b + offset;
    right = b - offset;
}

bool cVX9PathView::DrawArrowhead(VX9DrawContext* context, cY3DVector3& tip, const cY3DVector3& toward,
                                 uint32 colour) {
    const cY3DVector3 d = toward - tip;
    const float len = d.GetLength();
    const float s = std::min(len - mThickness, 4.5f * mThickness);
    if (!(s >= mThickness) || len <= 0.0f)
        return false;
    const cY3DVector3 base = tip + d * (s / len);
    const cY3DVector3 n = PathNormal(tip, toward) * (2.0f * mThickness);
    const cY3DVector3 b0 = base - n, b1 = base + n;
    sVF_V3F_C4UB_T2F triangle[3] = {{tip.x, tip.y, tip.z, colour, 0, 0},
                                    {b0.x, b0.y, b0.z, colour, 0, 0},
                                    {b1.x, b1.y, b1.z, colour, 0, 0}};
    context->DrawPrims(kGDPrimTriangleList, kGDVertexFormatV3F_C4UB_T2F, 3, triangle);
    tip = base;
    return true;
}

void cVX9PathView::DrawPath(VX9DrawContext* context, const PathInfo& path) {
    const size_t n = path.vertices.size();
    if (n < 2)
        return;
    // The arrowheads move the ribbon's ends; the stored path stays as it was.
    std::vector<cY3DVector3> p(path.vertices.begin(), path.vertices.end());
    std::vector<sVF_V3F_C4UB_T2F> ribbon;
    ribbon.reserve(2 * n);
    context->SetRenderState(mPlainState);
    const uint32 colour = VertexColor(path.colour);
    const float width = 2.0f * mThickness;
    const float k = width > 0.0f ? path.textureRepeat / width : 0.0f;
    float length = 0.0f;
    auto emit = [&](const cY3DVector3& left, const cY3DVector3& right, const cY3DVector3& from,
                    const cY3DVector3& s, float at) {
        ribbon.push_back({left.x, left.y, left.z, colour, at + dot(left - from, s), 0.0f});
        ribbon.push_back({right.x, right.y, right.z, colour, at + dot(right - from, s), 1.0f});
    };
    cY3DVector3 left, right, s;
    float segmentStart = 0.0f;
    for (size_t i = 1; i < n; ++i) {
        if (i == 1) {
            if ((path.flags & kArrowAtStart) != 0)
                DrawArrowhead(context, p[0], p[1], colour);
            ButtEnds(p[0], p[1], left, right);
        } else {
            Miter(p[i - 2], p[i - 1], p[i], left, right);
        }
        const cY3DVector3 d = p[i] - p[i - 1];
        const float len = d.GetLength();
        s = len > 0.0f ? d * (k / len) : cY3DVector3();
        emit(left, right, p[i - 1], s, length);
        segmentStart = length;
        length += k * len;
    }
    if ((path.flags & kArrowAtEnd) != 0)
        DrawArrowhead(context, p[n - 1], p[n - 2], colour);
    ButtEnds(p[n - 1], p[n - 2], right, left); // seen from the end: left and right exchanged
    emit(left, right, p[n - 2], s, segmentStart);

    const bool textured = path.texture != nullptr && QP::spTextureBindingFactory != nullptr;
    if (textured) {
        context->SetRenderState(mTexturedState);
        context->SetTexture(QP::spTextureBindingFactory->GetBindingSortValue(path.texture), 0);
        context->SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
    }
    context->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_C4UB_T2F, static_cast<uint32>(ribbon.size()),
                       ribbon.data());
    if (textured)
        context->SetRenderState(mPlainState);
}
