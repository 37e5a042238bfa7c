#include "gdriver/driver/device_stub.h"

namespace nKGLDX7 {
namespace {

class cKGLDX7Direct3DDevice7Stub final : public IDirect3DDevice7 {
public:
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }
    uint32 GetCaps(sD3DDeviceDesc7*) override { return kD3DOk; }
    uint32 EnumTextureFormats(tD3DTextureFormatCallback, void*) override { return kD3DOk; }
    uint32 BeginScene() override { return kD3DOk; }
    uint32 EndScene() override { return kD3DOk; }
    uint32 GetRenderTarget(IDirectDrawSurface7** out) override {
        if (out)
            *out = nullptr;
        return kD3DOk;
    }
    uint32 Clear(uint32, const sGDRect*, uint32, uint32, float, uint32) override { return kD3DOk; }
    uint32 SetTransform(uint32, const float*) override { return kD3DOk; }
    uint32 SetViewport(const sD3DViewport7*) override { return kD3DOk; }
    uint32 GetViewport(sD3DViewport7*) override { return kD3DOk; }
    uint32 SetMaterial(const sD3DMaterial7*) override { return kD3DOk; }
    uint32 GetMaterial(sD3DMaterial7*) override { return kENotImplemented; }
    uint32 SetLight(uint32, const sD3DLight7*) override { return kD3DOk; }
    uint32 GetLight(uint32, sD3DLight7*) override { return kENotImplemented; }
    uint32 LightEnable(uint32, bool) override { return kD3DOk; }
    uint32 SetRenderState(uint32, uint32) override { return kD3DOk; }
    uint32 GetRenderState(uint32, uint32*) override { return kENotImplemented; }
    uint32 DrawPrimitiveVB(uint32, IDirect3DVertexBuffer7*, uint32, uint32, uint32) override { return kD3DOk; }
    uint32 DrawIndexedPrimitiveVB(uint32, IDirect3DVertexBuffer7*, uint32, uint32, const uint16*, uint32,
                                  uint32) override {
        return kD3DOk;
    }
    uint32 SetTexture(uint32, IDirectDrawSurface7*) override { return kD3DOk; }
    uint32 GetTexture(uint32, IDirectDrawSurface7**) override { return kENotImplemented; }
    uint32 SetTextureStageState(uint32, uint32, uint32) override { return kD3DOk; }
    uint32 GetTextureStageState(uint32, uint32, uint32*) override { return kENotImplemented; }

private:
    ~cKGLDX7Direct3DDevice7Stub() = default;
    uint32 mRefCount = 1;
};

} // namespace

IDirect3DDevice7* CreateDeviceStub() {
    return new cKGLDX7Direct3DDevice7Stub;
}

} // namespace nKGLDX7
