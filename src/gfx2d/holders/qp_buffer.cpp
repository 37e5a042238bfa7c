#include "gfx2d/holders/qp_buffer.h"

#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "ground/auto_ref_count.h"
#include "imagelib/interfaces/kw_dravo_factory_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"

namespace {

// The renderer's "kPreferOpaque" switch, looked up by its name.
bool PreferOpaque() {
    cIVX9RenderProperties* properties = QP::spRenderProperties;
    if (properties == nullptr)
        return false;
    const int id = properties->BoolPropertyIDFromName("PreferOpaque");
    return id >= 0 && properties->BoolValue(uint32(id));
}

// Whether a buffer of this colour type serves a holder that asked for the default 16-bit type:
// any 16-bit buffer does, and so does one already in the type the default resolves to now (on a
// 32-bit screen a 32-bit one, which a copy would only repeat, without its colour key).
bool ServesDefault16(const cKWBufferColorType& have) {
    return have.bitsPerPixel == 16 ||
           cKWBuffer::ResolvedColorType(MakeColorType(cKWBufferColorType::kColorTypeDefault16)) == have;
}

} // namespace

cQPBuffer::cQPBuffer(const cKWPersistResourceKey& key, cKWBufferColorType::eColorType colorType,
                     bool privateCopy)
    : mKey(key), mColorType(colorType), mPrivate(privateCopy) {
    Load();
}

cQPBuffer::cQPBuffer(uint32 type, uint32 group, uint32 instance, cKWBufferColorType::eColorType colorType,
                     bool privateCopy)
    : mKey(type, group, instance), mColorType(colorType), mPrivate(privateCopy) {
    Load();
}

cQPBuffer::cQPBuffer(const cJNString& path, cKWBufferColorType::eColorType colorType, bool privateCopy)
    : mPath(path), mColorType(colorType), mPrivate(privateCopy) {
    Load();
}

cQPBuffer::cQPBuffer(const cQPBuffer& other)
    : mKey(other.mKey), mPath(other.mPath), mColorType(other.mColorType), mPrivate(other.mPrivate) {
    Hold(other.mpBuffer);
}

cQPBuffer& cQPBuffer::operator=(const cQPBuffer& other) {
    if (this != &other) {
        Hold(other.mpBuffer);
        mKey = other.mKey;
        mPath = other.mPath;
        mColorType = other.mColorType;
        mPrivate = other.mPrivate;
    }
    return *this;
}

cQPBuffer::~cQPBuffer() {
    Unload();
}

void cQPBuffer::Hold(cIKWBuffer* buffer) {
    if (buffer)
        buffer->AddRef();
    if (mpBuffer)
        mpBuffer->Release();
    mpBuffer = buffer;
}

void cQPBuffer::Unload() {
    Hold(nullptr);
}

void cQPBuffer::ConvertIfNeeded() {
    if (mpBuffer == nullptr || mColorType == cKWBufferColorType::kColorTypeUnspecified)
        return;
    const cKWBufferColorType have = mpBuffer->GetColorType();
    const bool differs =
        mColorType == cKWBufferColorType::kColorTypeDefault16 ? !ServesDefault16(have) : have.type != mColorType;
    if (!differs)
        return;
    cJNAutoRefCount<cIKWBuffer> copy;
    if (cIKWCOM* com = KWCOM())
        com->GetClassObject(kKWBufferCLSID, kIKWBufferIID, copy.AsPPVoidParam());
    if (!copy)
        copy = new cKWBuffer;
    const uint32 w = mpBuffer->Width(), h = mpBuffer->Height();
    bool made = copy->Init(w, h, MakeColorType(mColorType)) &&
                copy->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
    if (made) {
        // The copy takes every pixel, the key's too; the shared buffer keeps its key.
        uint32 key = 0;
        const bool keyed = mpBuffer->GetTransparentColor(key);
        if (keyed)
            mpBuffer->RemoveTransparency();
        // A copy that cannot take the pixels (no blit between the two types) would be a blank
        // picture: the holder is then left without one, as when the copy cannot be made.
        made = copy->Blt(mpBuffer, cJNRect(0, 0, int32(w), int32(h)), cJNRect(0, 0, int32(w), int32(h)),
                         nullptr);
        copy->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
        if (keyed)
            mpBuffer->SetTransparency(key);
    }
    Hold(made ? copy.get() : nullptr);
}

bool cQPBuffer::Load() {
    if (mpBuffer && !mPrivate)
        return true;
    if (mPath.empty()) {
        cKWPersistResourceKey key = mKey;
        if (key.mType == 0)
            key.mType = kQPImageResourceType;
        cIKWPersistResourceManager* rm = QP::spRM;
        if (rm != nullptr && PreferOpaque()) {
            // The opaque variant of a picture, where there is one, lives in group 1.
            const cKWPersistResourceKey opaque(key.mType, 1, key.mInstance);
            if (rm->TestForKey(opaque))
                key = opaque;
        }
        cJNAutoRefCount<cIKWPersistBufferResource> resource;
        const bool got =
            rm != nullptr &&
            (mPrivate ? rm->GetPrivateResource(key, kIKWPersistBufferResourceIID, resource.AsPPVoidParam(),
                                               uint32(mColorType), nullptr)
                      : rm->GetResource(key, kIKWPersistBufferResourceIID, resource.AsPPVoidParam(),
                                        uint32(mColorType), nullptr));
        if (got && resource) {
            cIKWBuffer* buffer = resource->GetBuffer(); // with a reference
            Hold(buffer);
            if (buffer)
                buffer->Release();
        } else {
            // A private holder whose fresh copy cannot be had keeps no stale one: the failure shows
            // as an empty holder, as it does for a path.
            Unload();
        }
        ConvertIfNeeded();
    } else {
        // The image library's factory, when the program has one.
        cJNAutoRefCount<cIKWDravoFactory> factory;
        if (cIKWCOM* com = KWCOM())
            com->GetClassObject(kKWDravoFactoryCLSID, kIKWDravoFactoryIID, factory.AsPPVoidParam());
        cIKWBuffer* loaded = nullptr;
        if (factory && factory->LoadFromFile(mPath, &loaded, int32(mColorType)) && loaded) {
            Hold(loaded);
            loaded->Release();
        } else if (mPrivate) {
            Unload();
        }
    }
    return mpBuffer != nullptr;
}
