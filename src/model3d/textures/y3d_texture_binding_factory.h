// The texture binding factory: the one owner of the driver textures that models, materials and the
// renderer draw with. Texture resources are bound by key, one binding per texture shared by every
// user; images are bound as they come. A binding whose users have all let go waits in a free pool
// (its driver textures and its key kept) until the same texture is asked for again or a new image
// of the same shape takes its textures over; the pool is kept under a byte budget by destroying the
// longest-waiting bindings first. After the driver restores a lost device the resource textures are
// uploaded again.
//
// Bindings let go of the factory when it flushes them while users still hold them: such a binding
// forgets its driver textures (drawing it binds none) and is freed by its last Release, so a user
// never touches freed memory.
#pragma once

#include <list>
#include <unordered_map>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "util/data/open_hash_map.h"

class cIKWGDriver;
class cIKWPersistResourceManager;
class cIKWString;

// The factory's debug face: a texture-density display switch, which draws nothing in this build.
inline constexpr uint32 kIY3DTextureDensityDebugIID = 0x088CEB67;

class cIY3DTextureDensityDebug : public cIKWUnknown {
public:
    virtual void TextureDensityDebug(bool on) = 0;

protected:
    ~cIY3DTextureDensityDebug() = default;
};

class cY3DTextureBindingFactory final : public cIY3DTextureBindingFactory,
                                        public cJNSystemService,
                                        public cIKWMessageTarget2,
                                        public cIY3DTextureDensityDebug {
public:
    static constexpr int32 kPriority = 1249000;
    static constexpr uint32 kDefaultFreePoolMax = 2000000;

    // The binding handed to users: one driver texture per frame.
    class cBinding;

    cY3DTextureBindingFactory();
    ~cY3DTextureBindingFactory() override;

    // 0xFAC0E219, the message target, the debug face, and the rest as a system service.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Takes the resource manager, the graphic system's driver and the message server from the
    // framework (each only when not set already); false without a resource manager or a driver.
    bool Init() override;
    // Destroys every binding and lets go of the services.
    bool Shutdown() override;
    // 0x8ACAA95F (the device is back): every resource texture is uploaded again.
    bool DoMessage(cIKWMessage2* message) override;
    void TextureDensityDebug(bool) override {}

    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override;
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override;
    bool BindInto(const cKWPersistResourceKey& key, cY3DTextureBinding** held) override;
    bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) override;
    bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const override;
    uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const override;
    uint32 GetBindingFrameTexture(const cY3DTextureBinding* binding, uint32 frame) const override;
    void FreeBinding(cY3DTextureBinding* binding) override;

    // A new driver flushes every binding; false when it is the driver held already.
    bool SetGDriver(cIKWGDriver* driver);
    void SetResourceManager(cIKWPersistResourceManager* manager);
    // Uploads the image into the binding's textures (nothing for a binding of another factory).
    void SetBindingImageData(cY3DTextureBinding* binding, const cY3DTextureBufferInfo* image) override;
    // Levels to drop from the top of images with more levels than this (later bindings only).
    void SetLodOffset(uint32 levels) { mLodOffset = levels; }
    void SetInternalTextureBitDepth(uint32 bits) { mBitDepth = bits; }
    uint32 GetResGroup() const override { return mResGroup; }
    // Another group forgets every key (the bindings live on).
    void SetResGroup(uint32 group);
    uint32 GetFreePoolMax() const { return mFreePoolMax; }
    // Stores the budget and destroys waiting bindings down to it.
    void SetFreePoolMax(uint32 bytes);
    void FlushFreePool();
    void FlushAll();
    // "Textures: 3 (1.0 MB) in use, 0 (0.0 MB) awaiting reuse, 3 (1.0 MB) total\n".
    bool GetStatsString(cIKWString& text) const;

    uint32 InUseCount() const { return mInUseCount; }
    uint32 FreeCount() const { return mFreeCount; }
    uint64 InUseBytes() const { return mInUseBytes; }
    uint64 FreeBytes() const { return mFreeBytes; }

    // The driver textures' shape for an image: power-of-two sides, the level offset's levels
    // dropped (all but one of an image with no more levels than the offset), and then, while a side
    // is larger than `largestSide` (0: no limit) and a level is left to spare, one level more.
    struct cParams {
        uint32 levels = 0;
        uint32 width = 0;
        uint32 height = 0;
        uint32 dropped = 0;
    };
    static cParams FindBindingParams(uint32 lodOffset, uint32 levels, uint32 width, uint32 height,
                                     uint32 largestSide = 0);
    static eGDInternalTextureFormat ChooseInternalFormat(uint32 format, uint32 alphaBits, uint32 bitDepth);
    static uint32 InternalFormatBits(eGDInternalTextureFormat format);

private:
    struct cRecord;
    using tFreeList = std::list<cRecord*>;

    cRecord* Find(const cY3DTextureBinding* binding) const;
    // The largest texture side the driver says it makes; 0 without a driver or an answer.
    uint32 DriverLargestSide() const;
    cRecord* CreateNewBinding(const cY3DTextureBufferInfo& image);
    cRecord* GetFreeBinding(const cY3DTextureBufferInfo& image);
    // A key met for the first time (or again after its binding went): its texture resource bound
    // and kept under the key; null when the texture does not exist or cannot be loaded.
    [[gnu::noinline]] cRecord* BindFromResource(const cKWPersistResourceKey& key);
    // GetBinding of a key with no record: bound from its resource and handed out.
    [[gnu::noinline]] bool BindNew(const cKWPersistResourceKey& key, cY3DTextureBinding** out);
    // The caller's reference to the record's binding; false, and null, for none.
    bool HandOut(cRecord* record, cY3DTextureBinding** out);
    // BindInto for a place that does not hold the key's binding with its textures.
    [[gnu::noinline]] bool Rebind(const cKWPersistResourceKey& key, cY3DTextureBinding** held);
    // A keyed record asked for again: back from the free pool, its lost textures made again, and
    // handed out.
    [[gnu::noinline]] bool Revive(cRecord& record, cY3DTextureBinding** out);
    void TakeFromFreeList(cRecord* record);
    void AdjustFreePoolSize(uint64 maximum);
    void DestroyBinding(cRecord* record);
    static bool LostTextures(const cRecord& record);
    bool MakeLostTextures(cRecord& record);
    bool CreateFrameTextures(const cRecord& record, std::vector<uint32>& ids);
    void DeleteHeldTextures(std::vector<uint32>& ids);
    // False when the driver refused a level while its device was there (a binding that would draw
    // a texture never filled, or another image's texels).
    bool Upload(cRecord& record, const cY3DTextureBufferInfo& image);
    // Lets go of an in-use record that is handed to no one.
    void DiscardInUse(cRecord* record);
    // Fills a keyed record from its texture resource; false when the driver refused its texels.
    bool UploadFromResources(cRecord& record);
    // Makes the textures a display-mode change took and fills those of a resource again.
    void RemakeLostTextures(cRecord& record);
    void ForgetTextures();
    void RemakeTextures();

    std::unordered_map<const cY3DTextureBinding*, cRecord*> mByBinding;
    cJNOpenHashMap<uint64, cRecord*> mByKey;     // instance << 32 | group
    tFreeList mFreeList;                         // front: freed last
    uint64 mFreeBytes = 0;
    uint64 mInUseBytes = 0;
    uint32 mInUseCount = 0;
    uint32 mFreeCount = 0;
    uint32 mFreePoolMax = kDefaultFreePoolMax;
    uint32 mBitDepth = 32;
    uint32 mLodOffset = 0;
    uint32 mResGroup = 0x1ABE787D;
    cIKWGDriver* mDriver = nullptr;                   // one reference
    cIKWPersistResourceManager* mResources = nullptr; // one reference
    cIKWMessageServer2* mMessages = nullptr;          // one reference
};

cIKWUnknown* KWCOM_CreatecY3DTextureBindingFactory();
uint32 KWCOM_cY3DTextureBindingFactoryCLSID();
