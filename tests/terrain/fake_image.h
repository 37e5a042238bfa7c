// A grey-scale picture for the terrain made from an image, without the image library: a pixel buffer
// whose pixels come from a function, and an image factory (registered under the image factory's
// class id) that hands it out for one path. Everything a terrain does not ask answers failure.
#pragma once

#include <functional>
#include <string>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "util/text/jn_string.h"

namespace terraintest {

class GreyPicture final : public cIKWBuffer {
public:
    GreyPicture(uint32 w, uint32 h, std::function<uint8(uint32, uint32)> grey)
        : mWidth(w), mHeight(h), mGrey(std::move(grey)) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (--mRefs == 0) {
            delete this;
            return 0;
        }
        return mRefs;
    }
    bool Init(uint32, uint32, cKWBufferColorType) override { return false; }
    bool Shutdown() override { return true; }
    bool Uninitialize() override { return true; }
    bool Lock(uint32) override { return false; }
    bool Unlock(uint32) override { return false; }
    bool IsLocked() override { return false; }
    uint32 Width() override { return mWidth; }
    uint32 Height() override { return mHeight; }
    const cJNRect* GetBufferArea() override { return nullptr; }
    void GetBufferArea(cJNRect&) override {}
    uint32 GetMemoryUsage() override { return 0; }
    cKWBufferColorType GetColorType() override { return {cKWBufferColorType::kColorType8Bit, 8}; }
    void GetColorType(cKWBufferColorType& t) override { t = GetColorType(); }
    uint32 GetBitsPerPixel() override { return 8; }
    uint32 GetBytesPerPixel() override { return 1; }
    bool Fill(uint32, const cJNRect&, const cJNRect*) override { return false; }
    bool Fill(uint32, int32, int32, int32, int32, const cJNRect*) override { return false; }
    bool Fill(uint32, const cJNRect*) override { return false; }
    uint32 GetPixel(int32 x, int32 y) override {
        if (x < 0 || y < 0 || uint32(x) >= mWidth || uint32(y) >= mHeight)
            return 0;
        ++reads;
        // Bits above the low byte must not reach the altitude.
        return 0xABCD0000u | mGrey(uint32(x), uint32(y));
    }
    void SetPixel(int32, int32, uint32) override {}
    bool SetTransparency(uint32) override { return false; }
    bool GetTransparency() override { return false; }
    bool IsPixelTransparent(int32, int32) override { return false; }
    bool GetTransparentColor(uint32&) override { return false; }
    bool RemoveTransparency() override { return false; }
    bool DrawLine(int32, int32, int32, int32, int32, uint32) override { return false; }
    bool Blt(cIKWBuffer*, const cJNRect&, const cJNRect&, const cJNRect*) override { return false; }
    uint32 ConvertRGBValueToNative(uint8, uint8, uint8) override { return 0; }
    bool ConvertNativeValueToRGB(uint32, uint8&, uint8&, uint8&) override { return false; }
    uint32 ConvertRGBAValueToNative(uint8, uint8, uint8, uint8) override { return 0; }
    bool ConvertNativeValueToRGBA(uint32, uint8&, uint8&, uint8&, uint8&) override { return false; }
    uint8* GetColorSurfaceBits() override { return nullptr; }
    int32 GetColorSurfaceStride() override { return 0; }
    uint32 GetChangeCounter() override { return 0; }
    cIKWBufferHardwareCache* GetHardwareCache() override { return nullptr; }
    bool SetHardwareCache(cIKWBufferHardwareCache*) override { return false; }
    bool IsReady() override { return true; }
    uint32 reads = 0;

private:
    uint32 mRefs = 0;
    uint32 mWidth, mHeight;
    std::function<uint8(uint32, uint32)> mGrey;
};

// The picture a path names, as the image factory would load it; any other path fails.
struct PictureFiles {
    std::string path;
    uint32 width = 0, height = 0;
    std::function<uint8(uint32, uint32)> grey;
    int32 colorTypeAsked = -1;
};

inline PictureFiles& Pictures() {
    static PictureFiles files;
    return files;
}

class FakeImageFactory final : public cIKWDravoFactory {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWDravoFactoryIID)
            return false;
        *out = static_cast<cIKWDravoFactory*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (--mRefs == 0) {
            delete this;
            return 0;
        }
        return mRefs;
    }
    bool LoadFromFile(const cIKWString&, cIKWBuffer*, int32) override { return false; }
    bool LoadFromFile(const cIKWString& path, cIKWBuffer** out, int32 colorType) override {
        *out = nullptr;
        PictureFiles& files = Pictures();
        files.colorTypeAsked = colorType;
        if (files.path != path.ToChar())
            return false;
        *out = new GreyPicture(files.width, files.height, files.grey);
        (*out)->AddRef();
        return true;
    }
    bool SaveToFile(const cIKWString&, cIKWBuffer*, const cJNRect&, uint32) override { return false; }
    bool SaveToFile(const cIKWString&, cIKWBuffer*, uint32) override { return false; }
    bool LoadFromFile(cIKWFile*, uint32, cIKWBuffer*, int32) override { return false; }
    bool CreateFromFile(cIKWFile*, uint32, cIKWBuffer**, int32) override { return false; }
    bool LoadFromResource(const cKWPersistResourceKey&, uint32, cIKWBuffer*, int32) override { return false; }
    bool CreateFromResource(const cKWPersistResourceKey&, uint32, cIKWBuffer**, int32) override { return false; }
    bool LoadFromSerialRecord(cIKWPersistDBSerialRecord*, uint32, cIKWBuffer*, int32) override { return false; }
    bool CreateFromSerialRecord(cIKWPersistDBSerialRecord*, uint32, cIKWBuffer**, int32) override { return false; }
    bool SaveToFile(cIKWFile*, uint32, cIKWBuffer*, const cJNRect&, uint32) override { return false; }
    bool SaveToFile(cIKWFile*, uint32, cIKWBuffer*, uint32) override { return false; }
    bool SaveToResource(const cKWPersistResourceKey&, cIKWPersistDBSegment*, uint32, cIKWBuffer*, const cJNRect&,
                        uint32) override {
        return false;
    }
    bool SaveToResource(const cKWPersistResourceKey&, cIKWPersistDBSegment*, uint32, cIKWBuffer*, uint32) override {
        return false;
    }
    bool SaveToSerialRecord(cIKWPersistDBSerialRecord*, uint32, cIKWBuffer*, const cJNRect&, uint32) override {
        return false;
    }
    bool SaveToSerialRecord(cIKWPersistDBSerialRecord*, uint32, cIKWBuffer*, uint32) override { return false; }

private:
    uint32 mRefs = 0;
};

inline cIKWUnknown* MakeFakeImageFactory() { return static_cast<cIKWDravoFactory*>(new FakeImageFactory); }

// Puts the fake factory under the image factory's class id, in the image library's director.
inline void RegisterFakeImageFactory() {
    JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
    GetDravoCOMDllDirector()->ReplaceCls(0xA2FFB5D3, &MakeFakeImageFactory);
}

} // namespace terraintest
