#include "model3d/textures/y3d_texture_binding_factory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "gfx2d/texture/korgl_texture_format.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_from_buffer.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "util/text/jn_string.h"

class cY3DTextureBindingFactory::cBinding final : public cY3DTextureBinding {
public:
    cBinding(cY3DTextureBindingFactory* factory, std::vector<uint32> ids)
        : mIds(std::move(ids)), mFactory(factory) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID) {
            *out = static_cast<cIKWUnknown*>(this);
            AddRef();
            return true;
        }
        *out = nullptr;
        return false;
    }
    uint32 AddRef() override { return ++mRefCount; }
    // With only the factory's reference left the binding goes back to the factory's free pool.
    uint32 Release() override {
        const uint32 left = --mRefCount;
        if (left > 1) [[likely]]
            return left;
        return LastReleases(left);
    }

    // The factory lets go: without users the binding is deleted, else it forgets its textures and
    // its last user's Release deletes it.
    void Detach() {
        mFactory = nullptr;
        std::fill(mIds.begin(), mIds.end(), 0u);
        Release();
    }

    const std::vector<uint32>& Ids() const { return mIds; }
    std::vector<uint32>& Ids() { return mIds; }

private:
    ~cBinding() = default;

    [[gnu::noinline]] uint32 LastReleases(uint32 left) {
        if (left == 1 && mFactory) {
            mFactory->FreeBinding(this);
            return 1;
        }
        if (left == 0)
            delete this;
        return left;
    }

    std::vector<uint32> mIds; // one driver texture per frame
    cY3DTextureBindingFactory* mFactory;
    uint32 mRefCount = 0;
};

struct cY3DTextureBindingFactory::cRecord {
    cBinding* binding = nullptr; // the factory's reference
    bool inUse = false;
    // In use and holding its textures, as a look-up by key last found it: a hit hands the binding
    // out as it is, with no look at its textures (which are behind two more pointers). Cleared by
    // whatever may end either (FreeBinding, a mode change, a refill let go); only GetBinding's
    // slow path sets it, after it has seen to both.
    bool ready = false;
    bool keyed = false;
    uint32 group = 0;
    uint32 instance = 0;
    uint32 frames = 0;
    uint32 levels = 0;
    uint32 width = 0;
    uint32 height = 0;
    uint64 bytes = 0;
    uint8 red = 0, green = 0, blue = 0, alpha = 0;
    uint8 bitsPerTexel = 0;
    eGDInternalTextureFormat internal = kGDInternalRGBA8;
    tFreeList::iterator freeAt;
    bool inFreeList = false;
};

namespace {

// The instance high and the group low, as a key's two words lie side by side in memory, so that a
// look-up reads them with one load.
uint64 KeyOf(uint32 group, uint32 instance) {
    return uint64(instance) << 32 | group;
}

bool IsDxt(uint32 format) {
    return format == kGDTexFormatDXT1 || format == kGDTexFormatDXT1A || format == kGDTexFormatDXT3 ||
           format == kGDTexFormatDXT5;
}

// An image the driver can load into a texture of the binding's power-of-two size. Plain texels go
// into part of a larger level; DXT blocks go only into a whole level, so an image of blocks whose
// sides are not powers of two would leave its texture blank.
bool FitsItsTexture(const cY3DTextureBufferInfo& image) {
    return !IsDxt(image.format) || (std::has_single_bit(image.width) && std::has_single_bit(image.height));
}

} // namespace

cY3DTextureBindingFactory::cY3DTextureBindingFactory()
    : cJNSystemService(kY3DTextureBindingFactoryServiceID, kPriority) {}

cY3DTextureBindingFactory::~cY3DTextureBindingFactory() {
    Shutdown();
}

bool cY3DTextureBindingFactory::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DTextureBindingFactoryIID) {
        *out = static_cast<cIY3DTextureBindingFactory*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    if (iid == kIY3DTextureDensityDebugIID) {
        *out = static_cast<cIY3DTextureDensityDebug*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cY3DTextureBindingFactory::Init() {
    cIKWFrameWork* fw = JNGetFramework();
    if (fw && !mResources)
        fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                             reinterpret_cast<void**>(&mResources));
    if (fw && !mDriver) {
        cJNAutoRefCount<cIKWGraphicSystem2> gs;
        fw->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID, gs.AsPPVoidParam());
        if (gs && gs->GetGDriver())
            SetGDriver(gs->GetGDriver());
    }
    if (fw && !mMessages &&
        fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID,
                             reinterpret_cast<void**>(&mMessages))) {
        mMessages->AddNotification(this, kGDMessageDeviceRecreateTextures);
        // The canvas announces there when the display mode goes and comes back.
        mMessages->AddNotification(this, kKWCanvasMessageType);
    }
    return mResources && mDriver;
}

bool cY3DTextureBindingFactory::Shutdown() {
    FlushAll();
    if (mMessages) {
        mMessages->RemoveNotification(this, kGDMessageDeviceRecreateTextures);
        mMessages->RemoveNotification(this, kKWCanvasMessageType);
        mMessages->Release();
        mMessages = nullptr;
    }
    if (mDriver) {
        mDriver->Release();
        mDriver = nullptr;
    }
    SetResourceManager(nullptr);
    return true;
}

bool cY3DTextureBindingFactory::SetGDriver(cIKWGDriver* driver) {
    if (driver == mDriver)
        return false;
    FlushAll();
    if (driver)
        driver->AddRef();
    if (mDriver)
        mDriver->Release();
    mDriver = driver;
    return true;
}

void cY3DTextureBindingFactory::SetResourceManager(cIKWPersistResourceManager* manager) {
    if (manager)
        manager->AddRef();
    if (mResources)
        mResources->Release();
    mResources = manager;
}

cY3DTextureBindingFactory::cParams cY3DTextureBindingFactory::FindBindingParams(uint32 lodOffset,
                                                                                uint32 levels, uint32 width,
                                                                                uint32 height,
                                                                                uint32 largestSide) {
    cParams p;
    if (levels == 0)
        levels = 1;
    p.width = nY3D::CeilPow2(static_cast<int32>(std::min<uint32>(width, 1u << 30)));
    p.height = nY3D::CeilPow2(static_cast<int32>(std::min<uint32>(height, 1u << 30)));
    p.dropped = levels > lodOffset ? lodOffset : levels - 1;
    p.levels = levels - p.dropped;
    p.width = std::max(1u, p.width >> p.dropped);
    p.height = std::max(1u, p.height >> p.dropped);
    // Too large for the driver: its own smaller levels, where it has them, rather than no texture.
    while (largestSide != 0 && p.levels > 1 && (p.width > largestSide || p.height > largestSide)) {
        ++p.dropped;
        --p.levels;
        p.width = std::max(1u, p.width >> 1);
        p.height = std::max(1u, p.height >> 1);
    }
    return p;
}

uint32 cY3DTextureBindingFactory::DriverLargestSide() const {
    int32 largest = 0;
    if (mDriver)
        mDriver->GetInteger(kGDMaxTextureSize, &largest);
    return largest > 0 ? uint32(largest) : 0;
}

eGDInternalTextureFormat cY3DTextureBindingFactory::ChooseInternalFormat(uint32 format, uint32 alphaBits,
                                                                         uint32 bitDepth) {
    switch (format) {
    case kGDTexFormatDXT1:
    case kGDTexFormatDXT1A:
        return kGDInternalDXT1;
    case kGDTexFormatDXT3:
        return kGDInternalDXT3;
    case kGDTexFormatDXT5:
        return kGDInternalDXT5;
    default:
        break;
    }
    if (bitDepth >= 24)
        return alphaBits ? kGDInternalRGBA8 : kGDInternalRGB24;
    return alphaBits == 0 ? kGDInternalRGB16 : alphaBits == 1 ? kGDInternalRGB5A1 : kGDInternalRGBA4;
}

uint32 cY3DTextureBindingFactory::InternalFormatBits(eGDInternalTextureFormat format) {
    static constexpr uint32 kBits[kGDInternalFormatCount] = {16, 24, 16, 16, 32, 4, 8, 8};
    return format < kGDInternalFormatCount ? kBits[format] : 0;
}

cY3DTextureBindingFactory::cRecord* cY3DTextureBindingFactory::Find(const cY3DTextureBinding* binding) const {
    auto it = mByBinding.find(binding);
    return it == mByBinding.end() ? nullptr : it->second;
}

cY3DTextureBindingFactory::cRecord*
cY3DTextureBindingFactory::CreateNewBinding(const cY3DTextureBufferInfo& image) {
    uint32 r = 0, g = 0, b = 0, a = 0;
    if (!mDriver || image.frameCount == 0 || !FitsItsTexture(image) ||
        !nJNKorGL::FindBitCounts(image.format, image.dataType, r, g, b, a))
        return nullptr;
    auto record = std::make_unique<cRecord>();
    const cParams p =
        FindBindingParams(mLodOffset, image.levelCount, image.width, image.height, DriverLargestSide());
    record->frames = image.frameCount;
    record->levels = p.levels;
    record->width = p.width;
    record->height = p.height;
    record->red = static_cast<uint8>(r);
    record->green = static_cast<uint8>(g);
    record->blue = static_cast<uint8>(b);
    record->alpha = static_cast<uint8>(a);
    record->internal = ChooseInternalFormat(image.format, a, mBitDepth);
    record->bitsPerTexel = static_cast<uint8>(InternalFormatBits(record->internal));

    std::vector<uint32> ids(image.frameCount, 0);
    if (!CreateFrameTextures(*record, ids))
        return nullptr;
    uint64 texels = 0;
    for (uint32 l = 0; l < p.levels; ++l)
        texels += uint64(p.width >> l) * (p.height >> l);
    record->bytes = uint64(record->bitsPerTexel) * image.frameCount * texels / 8;

    record->binding = new cBinding(this, std::move(ids));
    record->binding->AddRef();
    mByBinding[record->binding] = record.get();
    mInUseBytes += record->bytes;
    ++mInUseCount;
    return record.release();
}

void cY3DTextureBindingFactory::TakeFromFreeList(cRecord* record) {
    if (!record->inFreeList)
        return;
    mFreeList.erase(record->freeAt);
    record->inFreeList = false;
    mFreeBytes -= std::min(mFreeBytes, record->bytes);
    mInUseBytes += record->bytes;
    --mFreeCount;
    ++mInUseCount;
}

cY3DTextureBindingFactory::cRecord*
cY3DTextureBindingFactory::GetFreeBinding(const cY3DTextureBufferInfo& image) {
    uint32 r = 0, g = 0, b = 0, a = 0;
    if (image.frameCount == 0 || !FitsItsTexture(image) ||
        !nJNKorGL::FindBitCounts(image.format, image.dataType, r, g, b, a))
        return nullptr;
    const eGDInternalTextureFormat internal = ChooseInternalFormat(image.format, a, mBitDepth);
    const cParams p =
        FindBindingParams(mLodOffset, image.levelCount, image.width, image.height, DriverLargestSide());
    for (;;) {
        const auto it = std::find_if(mFreeList.rbegin(), mFreeList.rend(), [&](const cRecord* record) {
            return record->frames == image.frameCount && record->levels == p.levels &&
                   record->width == p.width && record->height == p.height && record->internal == internal;
        });
        if (it == mFreeList.rend())
            return nullptr;
        cRecord* record = *it;
        TakeFromFreeList(record);
        if (!MakeLostTextures(*record)) {
            // Its textures went with the display mode and the driver cannot make them yet: the
            // image would show nothing. The binding goes, and the search goes on.
            DiscardInUse(record);
            continue;
        }
        record->red = static_cast<uint8>(r);
        record->green = static_cast<uint8>(g);
        record->blue = static_cast<uint8>(b);
        record->alpha = static_cast<uint8>(a);
        if (record->keyed) {
            mByKey.erase(KeyOf(record->group, record->instance));
            record->keyed = false;
            record->group = record->instance = 0;
        }
        return record;
    }
}

bool cY3DTextureBindingFactory::Upload(cRecord& record, const cY3DTextureBufferInfo& image) {
    if (!mDriver || !image.pixels || image.levelCount < record.levels)
        return true; // nothing to load
    bool loaded = true;
    const uint32 dropped = image.levelCount - record.levels;
    const uint32 smallest = IsDxt(image.format) ? 4 : 1;
    for (uint32 f = 0; f < record.frames && f < image.frameCount; ++f) {
        for (uint32 l = 0; l < record.levels; ++l) {
            const uint32 k = l + dropped;
            const uint8* pixels = image.pixels[size_t(f) * image.levelCount + k];
            if (!pixels)
                continue;
            // The image's own level: no more texels are read than it has, whatever the driver
            // texture's power-of-two size.
            const uint32 sourceWidth = std::max(smallest, image.width >> k);
            const uint32 sourceHeight = std::max(smallest, image.height >> k);
            const uint32 levelWidth = std::max(1u, record.width >> l);
            const uint32 levelHeight = std::max(1u, record.height >> l);
            const uint32 rowLength = k == 0 && image.rowLength != 0 ? image.rowLength : sourceWidth;
            if (record.binding->Ids()[f] == 0)
                continue; // gone with the display mode, not made again yet
            loaded &= mDriver->LoadTextureLevel(
                record.binding->Ids()[f], l, 0, 0, std::min(levelWidth, sourceWidth),
                std::min(levelHeight, sourceHeight), static_cast<eGDTextureFormat>(image.format),
                static_cast<eGDType>(image.dataType), rowLength, pixels);
        }
    }
    // While the device is lost every upload fails; the textures are filled again when it is back.
    return loaded || !mDriver->IsDeviceReady();
}

void cY3DTextureBindingFactory::SetBindingImageData(cY3DTextureBinding* binding,
                                                    const cY3DTextureBufferInfo* image) {
    cRecord* record = Find(binding);
    if (record && image && MakeLostTextures(*record))
        Upload(*record, *image);
}

bool cY3DTextureBindingFactory::GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) {
    *out = nullptr;
    if (!image)
        return false;
    cRecord* record = GetFreeBinding(*image);
    if (!record)
        record = CreateNewBinding(*image);
    if (!record)
        return false;
    record->inUse = true;
    if (!Upload(*record, *image)) {
        DiscardInUse(record);
        return false;
    }
    record->binding->AddRef();
    *out = record->binding;
    return true;
}

// The hit (a key bound already, the call every model frame makes for its textures) is kept to the
// look-up, a test and the reference; everything else is out of its way, in calls that end the
// function, so that the hit has fewer registers to save.
bool cY3DTextureBindingFactory::GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) {
    cRecord* const* found = mByKey.find(KeyOf(key.mGroup, key.mInstance));
    if (!found) [[unlikely]]
        return BindNew(key, out);
    cRecord* record = *found;
    if (!record->ready) [[unlikely]]
        return Revive(*record, out);
    record->binding->AddRef();
    *out = record->binding;
    return true;
}

// The place's reference is the one the record's binding would be handed: while the place holds it
// the binding is in use, so a hit needs neither a reference nor a Release. Its textures are read
// through the place's pointer, which is at hand before the look-up ends.
bool cY3DTextureBindingFactory::BindInto(const cKWPersistResourceKey& key, cY3DTextureBinding** held) {
    cY3DTextureBinding* const holding = *held;
    cRecord* const* found = mByKey.find(KeyOf(key.mGroup, key.mInstance));
    if (found && holding && (*found)->binding == holding && (*found)->inUse) [[likely]] {
        const std::vector<uint32>& ids = static_cast<const cBinding*>(holding)->Ids();
        if (ids.empty() || ids[0] != 0) [[likely]]
            return true;
    }
    return Rebind(key, held);
}

bool cY3DTextureBindingFactory::Rebind(const cKWPersistResourceKey& key, cY3DTextureBinding** held) {
    return cIY3DTextureBindingFactory::BindInto(key, held);
}

bool cY3DTextureBindingFactory::BindNew(const cKWPersistResourceKey& key, cY3DTextureBinding** out) {
    return HandOut(BindFromResource(key), out);
}

bool cY3DTextureBindingFactory::HandOut(cRecord* record, cY3DTextureBinding** out) {
    *out = nullptr;
    if (!record)
        return false;
    record->binding->AddRef();
    *out = record->binding;
    return true;
}

bool cY3DTextureBindingFactory::Revive(cRecord& record, cY3DTextureBinding** out) {
    if (!record.inUse) {
        TakeFromFreeList(&record);
        record.inUse = true;
    }
    // Textures the new display mode could not have yet are made now, and filled from the resource;
    // until the driver can make and fill them the binding draws nothing, as before.
    RemakeLostTextures(record);
    record.ready = !LostTextures(record);
    return HandOut(&record, out);
}

cY3DTextureBindingFactory::cRecord*
cY3DTextureBindingFactory::BindFromResource(const cKWPersistResourceKey& key) {
    if (!mResources)
        return nullptr;
    cJNAutoRefCount<cIY3DResTexture> texture;
    const cKWPersistResourceKey textureKey(kY3DFSHTextureType, key.mGroup, key.mInstance);
    if (!mResources->GetResource(textureKey, kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr) ||
        !texture)
        return nullptr;
    const cY3DTextureBufferInfo* image = texture->GetBufInfo();
    if (!image || !image->pixels)
        return nullptr;
    cRecord* record = GetFreeBinding(*image);
    if (!record)
        record = CreateNewBinding(*image);
    if (!record)
        return nullptr;
    record->inUse = true;
    record->keyed = true;
    record->group = key.mGroup;
    record->instance = key.mInstance;
    *mByKey.insert(KeyOf(key.mGroup, key.mInstance), record).first = record;
    if (!Upload(*record, *image)) {
        // Not kept under its key either: a later look-up tries the resource again.
        DiscardInUse(record);
        return nullptr;
    }
    return record;
}

bool cY3DTextureBindingFactory::GetBinding(uint32 instance, cY3DTextureBinding** out) {
    return GetBinding(cKWPersistResourceKey(kY3DFSHTextureType, 0x1ABE787D, instance), out);
}

bool cY3DTextureBindingFactory::GetBindingInfo(const cY3DTextureBinding* binding,
                                               cY3DTextureBindingInfo* out) const {
    const cRecord* record = Find(binding);
    if (!record || !out)
        return false;
    out->frameCount = record->frames;
    out->hasAlpha = record->alpha != 0;
    out->group = record->group;
    out->instance = record->instance;
    out->levelCount = record->levels;
    out->width = record->width;
    out->height = record->height;
    out->redBits = record->red;
    out->greenBits = record->green;
    out->blueBits = record->blue;
    out->alphaBits = record->alpha;
    out->bitsPerTexel = record->bitsPerTexel;
    return true;
}

uint32 cY3DTextureBindingFactory::GetBindingSortValue(const cY3DTextureBinding* binding) const {
    const cRecord* record = Find(binding);
    return record && !record->binding->Ids().empty() ? record->binding->Ids()[0] : 0;
}

uint32 cY3DTextureBindingFactory::GetBindingFrameTexture(const cY3DTextureBinding* binding, uint32 frame) const {
    const cRecord* record = Find(binding);
    return record && frame < record->binding->Ids().size() ? record->binding->Ids()[frame] : 0;
}

void cY3DTextureBindingFactory::FreeBinding(cY3DTextureBinding* binding) {
    cRecord* record = Find(binding);
    if (!record || !record->inUse)
        return;
    mInUseBytes -= std::min(mInUseBytes, record->bytes);
    mFreeBytes += record->bytes;
    --mInUseCount;
    ++mFreeCount;
    record->inUse = false;
    record->ready = false;
    mFreeList.push_front(record);
    record->freeAt = mFreeList.begin();
    record->inFreeList = true;
    AdjustFreePoolSize(mFreePoolMax);
}

void cY3DTextureBindingFactory::AdjustFreePoolSize(uint64 maximum) {
    while (mFreeBytes > maximum && !mFreeList.empty()) {
        cRecord* record = mFreeList.back();
        mFreeList.pop_back();
        record->inFreeList = false;
        mFreeBytes -= std::min(mFreeBytes, record->bytes);
        --mFreeCount;
        DestroyBinding(record);
    }
}

// A texture of the record's shape for each frame; when the driver fails one, those made go again
// and none is kept.
bool cY3DTextureBindingFactory::CreateFrameTextures(const cRecord& record, std::vector<uint32>& ids) {
    mDriver->GetError();
    for (uint32& id : ids) {
        id = mDriver->CreateTexture(record.internal, record.width, record.height, record.levels,
                                    static_cast<eGDTextureHintFlags>(2));
        if (mDriver->GetError() != 0) {
            DeleteHeldTextures(ids);
            return false;
        }
    }
    return true;
}

// Frees the textures still held and forgets them. A handle of 0 is held no more: textures that
// went with the display mode are not the driver's to free, since their handles may name textures
// made after it.
void cY3DTextureBindingFactory::DeleteHeldTextures(std::vector<uint32>& ids) {
    std::vector<uint32> held;
    for (uint32 id : ids)
        if (id != 0)
            held.push_back(id);
    if (mDriver && !held.empty())
        mDriver->DeleteTextures(static_cast<int32>(held.size()), held.data());
    std::fill(ids.begin(), ids.end(), 0u);
}

// True when the record's textures went with a display mode and were not made again.
bool cY3DTextureBindingFactory::LostTextures(const cRecord& record) {
    const std::vector<uint32>& ids = record.binding->Ids();
    return !ids.empty() && ids[0] == 0;
}

// Makes the textures of a record that lost them; true when it has its textures.
bool cY3DTextureBindingFactory::MakeLostTextures(cRecord& record) {
    if (!LostTextures(record))
        return true;
    return mDriver && CreateFrameTextures(record, record.binding->Ids());
}

void cY3DTextureBindingFactory::DiscardInUse(cRecord* record) {
    mInUseBytes -= std::min(mInUseBytes, record->bytes);
    --mInUseCount;
    DestroyBinding(record);
}

void cY3DTextureBindingFactory::DestroyBinding(cRecord* record) {
    if (record->keyed)
        mByKey.erase(KeyOf(record->group, record->instance));
    mByBinding.erase(record->binding);
    DeleteHeldTextures(record->binding->Ids());
    record->binding->Detach();
    delete record;
}

void cY3DTextureBindingFactory::SetFreePoolMax(uint32 bytes) {
    mFreePoolMax = bytes;
    AdjustFreePoolSize(bytes);
}

void cY3DTextureBindingFactory::FlushFreePool() {
    AdjustFreePoolSize(0);
}

void cY3DTextureBindingFactory::FlushAll() {
    mFreeList.clear();
    std::vector<cRecord*> records;
    records.reserve(mByBinding.size());
    for (auto& [binding, record] : mByBinding)
        records.push_back(record);
    for (cRecord* record : records) {
        record->inFreeList = false;
        DestroyBinding(record);
    }
    mByBinding.clear();
    mByKey.clear();
    mInUseBytes = mFreeBytes = 0;
    mInUseCount = mFreeCount = 0;
}

void cY3DTextureBindingFactory::SetResGroup(uint32 group) {
    if (group != mResGroup) {
        mByKey.ForEach([](uint64, cRecord* record) {
            record->keyed = false;
            record->group = record->instance = 0;
        });
        mByKey.clear();
    }
    mResGroup = group;
}

bool cY3DTextureBindingFactory::UploadFromResources(cRecord& record) {
    if (!mResources || !record.keyed)
        return true;
    cJNAutoRefCount<cIY3DResTexture> texture;
    const cKWPersistResourceKey textureKey(kY3DFSHTextureType, record.group, record.instance);
    if (mResources->GetResource(textureKey, kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr) && texture &&
        texture->GetBufInfo() && texture->GetBufInfo()->pixels)
        return Upload(record, *texture->GetBufInfo());
    return true;
}

// Textures made again whose texels the driver refused would draw a texture never filled: they go
// again, and the binding stays without textures, drawing nothing, until it is handed out next.
void cY3DTextureBindingFactory::RemakeLostTextures(cRecord& record) {
    if (LostTextures(record) && MakeLostTextures(record) && !UploadFromResources(record)) {
        DeleteHeldTextures(record.binding->Ids());
        record.ready = false;
    }
}

// A display-mode change drops every texture of the driver, and the handles of the textures made
// after it start again from the first: a binding keeps none of its old handles, to draw with, fill
// or free.
void cY3DTextureBindingFactory::ForgetTextures() {
    for (auto& [binding, record] : mByBinding) {
        std::fill(record->binding->Ids().begin(), record->binding->Ids().end(), 0u);
        record->ready = false;
    }
}

// The new mode is up: each binding that lost its textures gets new ones of its shape, those of a
// resource filled from it again. A binding made from an image is filled again by its owner, as
// after a device restore. Those the driver cannot make textures for yet get them when they are
// handed out or filled next.
void cY3DTextureBindingFactory::RemakeTextures() {
    if (!mDriver)
        return;
    for (auto& [binding, record] : mByBinding)
        RemakeLostTextures(*record);
}

bool cY3DTextureBindingFactory::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    if (message->GetType() == kKWCanvasMessageType) {
        cJNAutoRefCount<cIKWCanvasMessage> canvas;
        if (message->QueryInterface(kIKWCanvasMessageIID, canvas.AsPPVoidParam()) && canvas) {
            if (canvas->EventType() == cIKWCanvasMessage::kCanvasEventWindowDestroyed)
                ForgetTextures();
            else if (canvas->EventType() == cIKWCanvasMessage::kCanvasEventWindowCreated)
                RemakeTextures();
        }
        return true;
    }
    if (message->GetType() != kGDMessageDeviceRecreateTextures || !mResources)
        return true;
    mByKey.ForEach([this](uint64, cRecord* record) { UploadFromResources(*record); });
    return true;
}

bool cY3DTextureBindingFactory::GetStatsString(cIKWString& text) const {
    constexpr double kMB = 1048576.0;
    text.Sprintf("Textures: %u (%1.1f MB) in use, %u (%1.1f MB) awaiting reuse, %u (%1.1f MB) total\n",
                 mInUseCount, double(mInUseBytes) / kMB, mFreeCount, double(mFreeBytes) / kMB,
                 mInUseCount + mFreeCount, double(mInUseBytes + mFreeBytes) / kMB);
    return true;
}

cIKWUnknown* KWCOM_CreatecY3DTextureBindingFactory() {
    return static_cast<cIY3DTextureBindingFactory*>(new cY3DTextureBindingFactory());
}

uint32 KWCOM_cY3DTextureBindingFactoryCLSID() {
    return kY3DTextureBindingFactoryCLSID;
}
