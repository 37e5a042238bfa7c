// A small world for the renderer's tests: the recording driver with buffer regions of its own, a
// camera and camera control on a message server that reaches the renderer, the render properties,
// and box-shaped models that count their draws.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "render/camera/vx9_camera_control.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"
#include "render/renderer/vx9_3d_render.h"

namespace rendertest {

// The recording driver with a colour and a depth buffer region; region copies are written down as
// "ReadRegion(id,x,y,w,h,sx,sy)" and "DrawRegion(...)". Regions can be made to fail.
class RegionDriver final : public RecordingGDriver, public cIKWGBufferRegionExtension {
public:
    bool regionsWork = true;
    bool offerRegions = true;
    uint32 nextRegion = 1;

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWGBufferRegionExtensionIID && offerRegions) {
            *out = static_cast<cIKWGBufferRegionExtension*>(this);
            AddRef();
            return true;
        }
        return RecordingGDriver::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return RecordingGDriver::AddRef(); }
    uint32 Release() override { return RecordingGDriver::Release(); }

    bool BufferRegionEnabled() override { return true; }
    uint32 NewBufferRegion(eGDBufferRegionType) override { return nextRegion++; }
    bool DeleteBufferRegion(uint32 id) override {
        calls.push_back("DeleteRegion(" + std::to_string(id) + ")");
        return true;
    }
    bool ReadBufferRegion(uint32 id, int32 x, int32 y, int32 w, int32 h, int32 sx, int32 sy) override {
        calls.push_back(Copy("ReadRegion", id, x, y, w, h, sx, sy));
        return regionsWork;
    }
    bool DrawBufferRegion(uint32 id, int32 x, int32 y, int32 w, int32 h, int32 sx, int32 sy) override {
        calls.push_back(Copy("DrawRegion", id, x, y, w, h, sx, sy));
        return regionsWork;
    }
    bool IsBufferRegion(uint32 id) const override { return id != 0 && id < nextRegion; }
    bool CanDoPartialRegionWrites() const override { return true; }
    bool CanDoOffsetReads() const override { return true; }

    // Calls whose text starts with the prefix.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    static std::string Copy(const char* name, uint32 id, int32 x, int32 y, int32 w, int32 h, int32 sx,
                            int32 sy) {
        return std::string(name) + "(" + std::to_string(id) + "," + std::to_string(x) + "," +
               std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + "," +
               std::to_string(sx) + "," + std::to_string(sy) + ")";
    }
};

// A model instance that is a box in the world; it counts its draws and can ask for more rounds.
class BoxModel final : public cIY3DModelInstance, public cJNRefCount {
public:
    BoxModel(cY3DBoundingBox box, int32 properties) : bounds(box), properties(properties) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIY3DModelInstanceIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    cIKWUnknown* GetOwner() const override { return owner; }
    void SetOwner(cIKWUnknown*) override {}
    void* GetCustomData() const override { return data; }
    void SetCustomData(void* d) override { data = d; }
    void GetBounds(cY3DBoundingBox& box) const override { box = bounds; }
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = bounds; }
    void GetTransform(cY3DTransform&) const override {}
    void SetTransform(const cY3DTransform&) override {}
    bool Pick(cVX9PickContext* context) override {
        ++picks;
        float distance = pickDistance;
        if (pickByRay && !RayDistance(context->origin, context->direction, distance))
            return false;
        if (distance >= context->nearest)
            return false;
        context->nearest = distance;
        return true;
    }
    // The distance along the ray to where it enters the box (slab test), when it meets it.
    bool RayDistance(const cY3DVector3& o, const cY3DVector3& d, float& distance) const {
        float lo = 0.0f, hi = 3.4028235e38f;
        const float origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
        const float mn[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
        const float mx[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
        for (int i = 0; i < 3; ++i) {
            if (dir[i] == 0.0f) {
                if (origin[i] < mn[i] || origin[i] > mx[i])
                    return false;
                continue;
            }
            float a = (mn[i] - origin[i]) / dir[i], b = (mx[i] - origin[i]) / dir[i];
            if (a > b)
                std::swap(a, b);
            lo = a > lo ? a : lo;
            hi = b < hi ? b : hi;
            if (lo > hi)
                return false;
        }
        distance = lo * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return true;
    }
    bool Draw(VX9DrawContext* context, bool highlightPass) override {
        ++draws;
        if (onDraw) {
            auto hook = std::move(onDraw); // once: the hook may change the renderer
            hook();
        }
        if (highlightPass)
            ++highlightDraws;
        if (rounds.size() < 64) // bounded for the benchmarks
            rounds.push_back(context->redrawRound);
        if (extraRounds > 0) {
            --extraRounds;
            context->drawAgain = true;
        }
        if (drawQuad) {
            const sVF_V3F_C4UB quad[4] = {{bounds.min.x, bounds.max.y, bounds.min.z, 0xFF808080u},
                                          {bounds.max.x, bounds.max.y, bounds.min.z, 0xFF808080u},
                                          {bounds.min.x, bounds.max.y, bounds.max.z, 0xFF808080u},
                                          {bounds.max.x, bounds.max.y, bounds.max.z, 0xFF808080u}};
            context->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_C4UB, 4, quad);
        }
        if (colour.w > 0.0f) {
            context->ResetModelViewTransform();
            context->DrawBoundingBox(bounds, colour);
        }
        return true;
    }
    int32 GetProperties() const override { return properties; }
    void SetProperties(int32 p) override { properties = p; }
    VX9DrawAttributes GetDrawAttributes() const override { return attributes; }
    void SetDrawAttributes(const VX9DrawAttributes& a) override { attributes = a; }
    void GetSortValue(uint32& value) const override { value = sortValue; }
    cIY3DResModel* GetResModel() const override { return nullptr; }

    cY3DBoundingBox bounds;
    int32 properties;
    VX9DrawAttributes attributes;
    uint32 sortValue = 0;
    void* data = nullptr;
    cIKWUnknown* owner = nullptr; // not held
    int draws = 0;
    int highlightDraws = 0;
    int picks = 0;
    int extraRounds = 0;
    float pickDistance = 3.4028235e38f;
    // Picked only where the ray meets the box, at the distance it enters it (else at pickDistance).
    bool pickByRay = false;
    std::vector<int32> rounds;
    // Drawn as a shaded box when the alpha is above 0 (the drawing tests); otherwise only counted.
    cY3DVector4 colour{0.0f, 0.0f, 0.0f, 0.0f};
    // Draws its top as one quad through the draw context (the benchmarks' model of a draw).
    bool drawQuad = false;
    // Called once, at the next draw.
    std::function<void()> onDraw;
};

// Properties of a model that may live in the backing store (a building) and of one drawn every
// frame.
inline constexpr int32 kStaticBuilding = 0x02 | 0x20;
inline constexpr int32 kDynamicModel = 0x04;

// The renderer set up as the city view sets it up: 320 x 240 pixels, the city 4096 units square,
// the view's target in the middle.
class RenderWorld {
public:
    static constexpr int32 kWidth = 320;
    static constexpr int32 kHeight = 240;

    // On the recording driver, or on `realDriver` (a driver with a mode set) with its own size.
    // `beforeStart`, when given, sets the world up further just before the renderer starts.
    explicit RenderWorld(cIKWGDriver* realDriver = nullptr, int32 width = kWidth, int32 height = kHeight,
                         const std::function<void(RenderWorld&)>& beforeStart = nullptr) {
        server->Init();
        QP::spMS2 = server;
        QP::spRenderProperties = properties;
        renderer->AddRef();
        QP::spRenderer = renderer;
        QP::spViewUtilities = renderer->GetViewUtilities();
        renderer->SetViewportSize(uint32(width), uint32(height));
        cVX93DRender::StaticSetGDriver(nullptr);
        renderer->SetGDriver(realDriver != nullptr ? realDriver : static_cast<cIKWGDriver*>(driver.get()));
        renderer->SetCamera(camera);
        control->SetMessageServer(server);
        control->SetViewportSize(width, height);
        control->Init(cY3DVector3(2048, 0, 2048), camera);
        renderer->SetCameraControl(control);
        if (beforeStart)
            beforeStart(*this);
        renderer->Init();
        control->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
    }
    ~RenderWorld() {
        renderer->Shutdown();
        renderer->Release();
        cVX93DRender::StaticSetGDriver(nullptr);
        control->Shutdown();
        QP::spRenderer = nullptr;
        QP::spViewUtilities = nullptr;
        QP::spRenderProperties = nullptr;
        QP::spMS2 = nullptr;
        server->Shutdown();
    }
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    // A box on the ground around (x, z), `size` units wide and `height` high.
    cJNAutoRefCount<BoxModel> Box(float x, float z, float size, float height, int32 props) {
        return cJNAutoRefCount<BoxModel>(new BoxModel(
            cY3DBoundingBox(x - size / 2, 0, z - size / 2, x + size / 2, height, z + size / 2), props));
    }

    cJNAutoRefCount<cKWMessageServer2> server{new cKWMessageServer2};
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<RegionDriver> driver{new RegionDriver};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    cJNAutoRefCount<cVX9CameraControl> control{new cVX9CameraControl};
    cVX93DRender* renderer = new cVX93DRender();
};

} // namespace rendertest
