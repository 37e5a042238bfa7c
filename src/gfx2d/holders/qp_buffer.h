// A picture named by an image resource key or a file path and loaded on demand: windows, controls
// and tools keep one as a member for each of their pictures. The resource manager gives a
// resource's buffer (shared by every holder of the same key, or a private copy of it); a path goes
// to the image library's factory. When the holder asks for a colour type the buffer does not have,
// it keeps a converted copy (without colour key) and leaves the shared buffer as it was.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/text/jn_string.h"

class cIKWBuffer;

inline constexpr uint32 kQPImageResourceType = 0x856ddbac;

class cQPBuffer {
public:
    explicit cQPBuffer(bool privateCopy = false) : mPrivate(privateCopy) {}
    // Each stores its arguments and loads at once (the owner tests the buffer).
    cQPBuffer(const cKWPersistResourceKey& key, cKWBufferColorType::eColorType colorType,
              bool privateCopy = false);
    cQPBuffer(uint32 type, uint32 group, uint32 instance, cKWBufferColorType::eColorType colorType,
              bool privateCopy = false);
    cQPBuffer(const cJNString& path, cKWBufferColorType::eColorType colorType, bool privateCopy = false);
    // A copy shares the buffer (with a reference of its own) and takes the key, path, type and flag.
    cQPBuffer(const cQPBuffer& other);
    cQPBuffer& operator=(const cQPBuffer& other);
    ~cQPBuffer();

    // True when the holder has a buffer afterwards. A private holder loads a fresh copy each time.
    bool Load();
    void Unload();

    cIKWBuffer* Buffer() const { return mpBuffer; }
    void GetResKey(cKWPersistResourceKey& out) const { out = mKey; }
    // None of these reloads.
    void SetResKey(const cKWPersistResourceKey& key) { mKey = key; }
    void SetResKey(uint32 type, uint32 group, uint32 instance) {
        mKey = cKWPersistResourceKey(type, group, instance);
    }
    void SetPath(const cJNString& path) { mPath = path; }
    void SetColorType(cKWBufferColorType::eColorType type) { mColorType = type; }

private:
    void Hold(cIKWBuffer* buffer);
    void ConvertIfNeeded();

    cIKWBuffer* mpBuffer = nullptr; // one reference
    cKWPersistResourceKey mKey;
    cJNString mPath;
    cKWBufferColorType::eColorType mColorType = cKWBufferColorType::kColorTypeUnspecified;
    bool mPrivate = false;
};
