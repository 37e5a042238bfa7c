// The driver's extension interfaces, each asked from a cIKWGDriver with QueryInterface (each answer
// adds a reference): buffer regions (saved parts of the colour or depth buffer, for the city view's
// backing store), the snapshot (a rectangle of the colour buffer copied into a 2D buffer), lighting
// and material, the driver's dynamic vertex buffer for callers that write vertices in place, and the
// window mode's size following the window.
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWBuffer;

inline constexpr uint32 kIKWGDriverLightingExtensionIID = 0x87e2b87d;
inline constexpr uint32 kIKWGSnapshotExtensionIID = 0xe69bfe2a;
inline constexpr uint32 kIKWGBufferRegionExtensionIID = 0x669565fe;
inline constexpr uint32 kIKWGDriverVertexBufferExtensionIID = 0x09cd86f9;
inline constexpr uint32 kIKWGWindowModeSizeExtensionIID = 0x4a7c21d3;

// The mode in use, in a window, takes the size its window was given from outside, in place: the
// device keeps its context, textures and state; its viewport, its full-window viewport and pixel
// projection, its frame buffers' read-backs (snapshots, saved regions) and the mode list follow the
// new size. A mode that did not exist at that size is added to the list. Saved buffer regions were
// the old size and are deleted, as at any mode change. A size below the smallest the game's screens
// are laid out for is raised to it (the picture is then drawn aside and the window shows its top
// left part).
class cIKWGWindowModeSizeExtension : public cIKWUnknown {
public:
    // True when the mode has the size now (also when it had it already); false, with the mode as
    // it was, without a mode in a window, while the device is lost, or when the device cannot take
    // the size.
    virtual bool ResizeWindowMode(uint32 width, uint32 height) = 0;

protected:
    ~cIKWGWindowModeSizeExtension() = default;
};

class cIKWGBufferRegionExtension : public cIKWUnknown {
public:
    enum eGDBufferRegionType : uint32 {
        kColor = 0, // the render target
        kDepth = 1, // the depth buffer
        kOther = 2, // the driver's further surface
    };

    virtual bool BufferRegionEnabled() = 0;
    // A new region the size of the viewport; its handle, or 0.
    virtual uint32 NewBufferRegion(eGDBufferRegionType type) = 0;
    virtual bool DeleteBufferRegion(uint32 handle) = 0;
    // Copies the w x h rectangle at (dx, dy) of the frame buffer into the region at (x, y).
    virtual bool ReadBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) = 0;
    // Copies the w x h rectangle at (x, y) of the region to (dx, dy) of the frame buffer.
    virtual bool DrawBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) = 0;
    virtual bool IsBufferRegion(uint32 handle) const = 0;
    virtual bool CanDoPartialRegionWrites() const = 0;
    virtual bool CanDoOffsetReads() const = 0;

protected:
    ~cIKWGBufferRegionExtension() = default;
};

class cIKWGSnapshotExtension : public cIKWUnknown {
public:
    // Copies the rectangle of the colour buffer into `buffer` (a new 32-bit buffer holding one
    // reference for the caller when null) and returns the buffer that holds it; null on failure.
    virtual cIKWBuffer* CopyColorBuffer(int32 x, int32 y, int32 w, int32 h, cIKWBuffer* buffer) = 0;

protected:
    ~cIKWGSnapshotExtension() = default;
};

class cIKWGDriverLightingExtension : public cIKWUnknown {
public:
    virtual void EnableLighting(bool on) = 0;
    virtual void EnableLight(uint32 index, bool on) = 0;
    virtual void LightModelAmbient(float red, float green, float blue, float alpha) = 0;
    // `which`: 0 ambient, 1 diffuse, 2 specular; four floats.
    virtual void LightColor(uint32 light, uint32 which, const float* rgba) = 0;
    // Each non-null colour is set.
    virtual void LightColor(uint32 light, const float* ambient, const float* diffuse, const float* specular) = 0;
    virtual void LightPosition(uint32 light, const float* position) = 0;
    virtual void LightDirection(uint32 light, const float* direction) = 0;
    // `which`: 0 ambient, 1 diffuse, 2 specular, 3 emissive (four floats each), 4 power (one float).
    virtual void MaterialColor(uint32 which, const float* values) = 0;
    // Each non-null colour is set; the power only when it is 0 or more.
    virtual void MaterialColor(const float* ambient, const float* diffuse, const float* specular,
                               const float* emissive, float power) = 0;

protected:
    ~cIKWGDriverLightingExtension() = default;
};

// The driver's dynamic vertex buffer (buffer 0, vertex format 11): lock room, write vertices, release
// and draw them. The primitives queued by the driver live in the same buffer, so taking room flushes
// them first.
class cIKWGDriverVertexBufferExtension : public cIKWUnknown {
public:
    virtual uint32 GetVertexBufferName(eGDVertexFormat format) = 0;
    virtual eGDVertexFormat VertexBufferType(uint32 buffer) = 0;
    // Vertices one lock can hold (0 until the buffer exists).
    virtual uint32 MaxVertices(uint32 buffer) = 0;
    // Room for `count` vertices, or null.
    virtual void* GetVertices(uint32 buffer, uint32 count) = 0;
    // `count` more vertices appended to the open region, or null.
    virtual void* ContinueVertices(uint32 buffer, uint32 count) = 0;
    virtual void ReleaseVertices(uint32 buffer) = 0;
    // Draws the vertices of the last GetVertices (and its continuations). The last two arguments are
    // not used.
    virtual bool DrawPrims(uint32 buffer, eGDPrimType type, void* vertices, uint32 byteCount) = 0;
    // The same with 16-bit indices counted from the first of those vertices.
    virtual bool DrawPrimsIndexed(uint32 buffer, eGDPrimType type, uint32 indexCount, uint16* indices,
                                  void* vertices, uint32 byteCount) = 0;
    // Makes every vertex buffer anew.
    virtual void Reset() = 0;

protected:
    ~cIKWGDriverVertexBufferExtension() = default;
};
