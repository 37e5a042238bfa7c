#include "gdriver/gl/gl_surface.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "gdriver/gl/gl_device.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_opengl.h"
#include "gdriver/gl/screen_backend.h"
#include "os/descriptor_calls.h"
#include "os/folder_entries.h"
#include "os/open_file.h"

namespace {

constexpr uint32 kBlockAlignment = 32;
// Attribute groups a frame-buffer copy changes: texture, colour buffer, enables, transform,
// viewport, depth buffer, fog, lighting and polygon.
constexpr GLbitfield kCopyAttributes = 0x479c8;
// No surface image is larger than this; bigger descriptions are refused.
constexpr uint64 kMaxImageBytes = 256ull << 20;

CDirectDraw7::CooperativeLevelProbe& Probe() {
    static CDirectDraw7::CooperativeLevelProbe probe;
    return probe;
}

std::string& DrmRoot() {
    static std::string root;
    return root;
}

uint32 BlockBytes(const sDDPixelFormat& format) {
    if ((format.flags & kDDPFFourCC) == 0 || (format.fourCC & 0x00ffffff) != (kFourCCDXT1 & 0x00ffffff))
        return 0;
    const char last = char(format.fourCC >> 24);
    if (last == '1')
        return 8;
    return last >= '2' && last <= '5' ? 16 : 0;
}

// The number on the first line of the file, read as hexadecimal ("0x10de"). Read into a buffer of
// its own: a file stream that finds no memory for its buffer says only that it cannot open the file,
// and the card would go unnamed without a word.
bool ReadHexFile(const std::string& path, uint32& value) {
    const int fd = platform::OpenFile(path.c_str(), platform::kOpenRead);
    if (fd < 0)
        return false;
    char text[64];
    const int64 got = platform::ReadOnce(fd, text, sizeof text);
    platform::CloseDescriptor(fd);
    if (got <= 0)
        return false;
    size_t length = size_t(got);
    if (const void* newline = std::memchr(text, '\n', length))
        length = size_t(static_cast<const char*>(newline) - text);
    else if (length == sizeof text)
        return false; // a first line longer than any number
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    const char* begin = text;
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        begin += 2;
    const char* end = text + length;
    auto [stop, error] = std::from_chars(begin, end, value, 16);
    return error == std::errc() && stop == end && stop != begin;
}

// The PCI ids of the lowest-numbered DRM card that names its vendor and device. The folder is read
// through the system's calls: the library's directory iterator ends the program when it runs out of
// memory (its forms that answer through an error code are declared not to throw).
void ReadPciIds(sDDDeviceIdentifier2& id) {
    const std::string root = DrmRoot().empty() ? std::string("/sys/class/drm") : DrmRoot();
    std::map<uint32, std::string> cards;
    std::vector<std::string> names;
    // A folder the system has no memory to open is no folder without cards.
    if (!platform::ReadFolderEntryNames(root.c_str(), names) && errno == ENOMEM)
        throw std::bad_alloc();
    for (const std::string& entry : names) {
        const std::string_view name(entry);
        uint32 number = 0;
        if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
            continue;
        auto [stop, error] = std::from_chars(name.data() + 4, name.data() + name.size(), number);
        if (error == std::errc() && stop == name.data() + name.size())
            cards.emplace(number, root + "/" + std::string(name) + "/device");
    }
    for (const auto& [number, device] : cards) {
        uint32 vendor = 0;
        uint32 product = 0;
        if (!ReadHexFile(device + "/vendor", vendor) || !ReadHexFile(device + "/device", product))
            continue;
        id.vendorId = vendor;
        id.deviceId = product;
        ReadHexFile(device + "/subsystem_device", id.subSysId);
        ReadHexFile(device + "/revision", id.revision);
        return;
    }
}

// The last "a.b" or "a.b.c" number group of a GL version text, as four 16-bit parts.
void ParseDriverVersion(const std::string& version, uint32& high, uint32& low) {
    uint32 parts[4] = {};
    size_t at = 0;
    while (at < version.size()) {
        if (version[at] < '0' || version[at] > '9') {
            ++at;
            continue;
        }
        uint32 found[4] = {};
        uint32 count = 0;
        while (at < version.size() && count < 4) {
            uint32 value = 0;
            auto [stop, error] = std::from_chars(version.data() + at, version.data() + version.size(), value);
            if (error != std::errc()) {
                // A number too long for 32 bits ends the group; its digits are stepped over.
                while (at < version.size() && version[at] >= '0' && version[at] <= '9')
                    ++at;
                break;
            }
            found[count++] = std::min<uint32>(value, 0xffff);
            at = size_t(stop - version.data());
            if (at < version.size() && version[at] == '.' && at + 1 < version.size() && version[at + 1] >= '0' &&
                version[at + 1] <= '9')
                ++at;
            else
                break;
        }
        if (count >= 2)
            std::memcpy(parts, found, sizeof parts);
    }
    high = parts[0] << 16 | parts[1];
    low = parts[2] << 16 | parts[3];
}

void CopyText(char (&target)[512], const std::string& text) {
    const size_t n = std::min(text.size(), sizeof target - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// What Blt reads or writes in the copy surface's memory.
struct TransferFormat {
    GLenum format = 0;
    GLenum type = 0;
    uint32 bytes = 0;
};

// A 24-bit copy holds three bytes a pixel, blue, green, red, as GL's BGR bytes are.
TransferFormat ColorTransfer(uint32 bits) {
    if (bits == 32)
        return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
    if (bits == 24)
        return {GL_BGR, GL_UNSIGNED_BYTE, 3};
    return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
}

// The raster position for pixel writes at the window point (x, y) of a frame `width` x `height`.
// The viewport and matrices it changes are put back by the caller's attribute pop.
void SetRasterPosition(GLint x, GLint y, GLint width, GLint height) {
    const sGLFunctions& gl = GL();
    if (MacOpenGL::IsWindowPosSupported() && gl.WindowPos2i) {
        gl.WindowPos2i(x, y);
        return;
    }
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.Ortho(0, width, 0, height, -1.0, 1.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.Color4f(1, 1, 1, 1);
    gl.RasterPos3f(float(x), float(y), 0.0f);
    gl.PopMatrix();
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
}

struct PixelState {
    GLboolean scissor, alpha, stencil, depth, blend, dither, lighting, fog;
    GLboolean colorMask[4];
    GLint stencilWriteMask;
    GLboolean depthWriteMask;
    GLint depthFunc;
    GLint activeUnit;
    GLboolean texture2D[8];
    GLboolean textureCubemap[8];
};
PixelState gPixelState;

} // namespace

uint32 GetPixelSizeInBits(const sDDPixelFormat& format) {
    return (format.flags & (kDDPFRGB | kDDPFAlpha | kDDPFZBuffer)) != 0 ? format.bitCount : 0;
}

uint32 GetLevelSizeInBytes(uint32 width, uint32 height, const sDDPixelFormat& format) {
    width = std::max<uint32>(width, 1);
    height = std::max<uint32>(height, 1);
    const uint64 size = BlockBytes(format) != 0
                            ? uint64(BlockBytes(format)) * ((width + 3) / 4) * ((height + 3) / 4)
                            : uint64(GetPixelSizeInBits(format)) * width * height / 8;
    return size > kMaxImageBytes ? uint32(kMaxImageBytes + 1) : uint32(size);
}

// ---- Surfaces ----

bool CDirectDrawSurface7::Allocate(Block& block, uint32 size) {
    Free(block);
    if (size == 0)
        return true;
    const size_t rounded = (size_t(size) + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    block.data = static_cast<uint8*>(std::aligned_alloc(kBlockAlignment, rounded));
    if (!block.data)
        return false;
    // Cleared: a texture uploads every level its chain has, and a level its caller never filled
    // must reach the GL as clear texels, not as whatever the memory held.
    std::memset(block.data, 0, rounded);
    block.size = size;
    return true;
}

void CDirectDrawSurface7::Free(Block& block) {
    std::free(block.data);
    block.data = nullptr;
    block.size = 0;
}

CDirectDrawSurface7::CDirectDrawSurface7(const sDDSurfaceDesc& desc) : mDesc(desc) {
    const uint32 caps = desc.caps;
    const bool device = (caps & kDDSCaps3DDevice) != 0;
    if (device) {
        if (caps & kDDSCapsPrimarySurface)
            mKind = eSurfaceKind::kFront;
        else if (caps & kDDSCapsZBuffer)
            mKind = eSurfaceKind::kDepth;
        else if (caps & kDDSCapsBackBuffer)
            mKind = eSurfaceKind::kBack;
    } else if (caps & kDDSCapsTexture) {
        mKind = eSurfaceKind::kTexture;
    } else if (caps & kDDSCapsOffscreenPlain) {
        mKind = eSurfaceKind::kColorCopy;
    } else if (caps & kDDSCapsZBuffer) {
        mKind = eSurfaceKind::kDepthCopy;
    }
    if (mKind == eSurfaceKind::kTexture) {
        const OpenGLTextureState none;
        SetPrivateData(&none, sizeof none);
    }
    const bool hasImage = device ? mKind == eSurfaceKind::kBack : true;
    if (hasImage) {
        const uint32 size = GetImageSizeInBytes();
        if (size > kMaxImageBytes || !Allocate(mImage, size)) {
            Free(mPrivate);
            throw std::bad_alloc();
        }
    }
    AddRef();
}

bool CDirectDrawSurface7::ResizeFrame(uint32 width, uint32 height) {
    if ((mKind != eSurfaceKind::kFront && mKind != eSurfaceKind::kDepth && mKind != eSurfaceKind::kBack) ||
        width == 0 || height == 0)
        return false;
    sDDSurfaceDesc resized = mDesc;
    resized.width = width;
    resized.height = height;
    if (resized.flags & kDDSDPitch)
        resized.pitch = uint32(uint64(width) * GetPixelSizeInBits(resized.pixelFormat) / 8);
    if (mKind == eSurfaceKind::kBack) {
        const uint64 size = uint64(GetLevelSizeInBytes(width, height, resized.pixelFormat));
        Block image;
        if (size > kMaxImageBytes || !Allocate(image, uint32(size)))
            return false;
        Free(mImage);
        mImage = image;
    }
    mDesc = resized;
    return true;
}

CDirectDrawSurface7::~CDirectDrawSurface7() {
    if (mDesc.caps & kDDSCapsTexture) {
        OpenGLTextureState state;
        if (GetOpenGLTextureObjectData(state, this) && state.name != 0 && GL().DeleteTextures)
            GL().DeleteTextures(1, &state.name);
    }
    // Names made in a context that is gone may name another surface's objects in today's.
    const bool ownContext = mFramebufferContext == MacOpenGL::ContextGeneration();
    if (ownContext && mFramebuffer != 0 && GL().DeleteFramebuffers)
        GL().DeleteFramebuffers(1, &mFramebuffer);
    if (ownContext && mRenderbuffer != 0 && GL().DeleteRenderbuffers)
        GL().DeleteRenderbuffers(1, &mRenderbuffer);
    Free(mImage);
    Free(mPrivate);
}

uint32 CDirectDrawSurface7::Release() {
    if (--mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

uint32 CDirectDrawSurface7::LevelCount() const {
    const uint32 levels = (mDesc.flags & kDDSDMipMapCount) != 0 ? mDesc.mipMapCount : 1;
    uint32 width = mDesc.width;
    uint32 height = mDesc.height;
    uint32 level = 0;
    for (; level < levels && (width != 0 || height != 0); ++level) {
        width /= 2;
        height /= 2;
    }
    return level;
}

uint32 CDirectDrawSurface7::GetImageSizeInBytes() const {
    const uint32 levels = LevelCount();
    uint32 width = mDesc.width;
    uint32 height = mDesc.height;
    uint64 total = 0;
    for (uint32 level = 0; level < levels; ++level) {
        total += GetLevelSizeInBytes(width, height, mDesc.pixelFormat);
        if (total > kMaxImageBytes)
            return uint32(kMaxImageBytes + 1);
        width /= 2;
        height /= 2;
    }
    return uint32(total);
}

uint32 CDirectDrawSurface7::Flip(IDirectDrawSurface7*, uint32) {
    MacOpenGL::Flip();
    return kD3DOk;
}

uint32 CDirectDrawSurface7::GetAttachedSurface(uint32, IDirectDrawSurface7** out) {
    ++mLevel;
    if (out) {
        *out = this;
        AddRef();
    }
    return kD3DOk;
}

uint32 CDirectDrawSurface7::GetPixelFormat(sDDPixelFormat* format) {
    if (format)
        *format = mDesc.pixelFormat;
    return kD3DOk;
}

uint32 CDirectDrawSurface7::GetSurfaceDesc(sDDSurfaceDesc* desc) {
    if (desc)
        *desc = mDesc;
    return kD3DOk;
}

void CDirectDrawSurface7::DescribeLevel(const sGDRect* rect, sDDSurfaceDesc& desc, uint32& levelWidth,
                                        uint32& levelHeight) const {
    desc = mDesc;
    desc.flags |= kDDSDSurfacePointer;
    const sDDPixelFormat& format = mDesc.pixelFormat;
    uint32 width = mDesc.width;
    uint32 height = mDesc.height;
    uint32 offset = 0;
    uint32 level = 0;
    uint32 size = GetLevelSizeInBytes(width, height, format);
    // A caller that walked past the last level the memory holds gets that last level, as one that
    // walked past 1 x 1 gets 1 x 1.
    const uint32 last = std::max<uint32>(LevelCount(), 1) - 1;
    while (level < mLevel && level < last && (width > 1 || height > 1)) {
        offset += size;
        width = std::max<uint32>(width / 2, 1);
        height = std::max<uint32>(height / 2, 1);
        size = GetLevelSizeInBytes(width, height, format);
        ++level;
    }
    levelWidth = std::max<uint32>(width, 1);
    levelHeight = std::max<uint32>(height, 1);
    const uint32 bits = GetPixelSizeInBits(format);
    uint32 rectOffset = 0;
    if (BlockBytes(format) != 0) {
        desc.flags |= kDDSDLinearSize;
        desc.pitch = size;
    } else {
        desc.flags |= kDDSDPitch;
        desc.pitch = levelWidth * bits / 8;
        if (rect)
            rectOffset = uint32(rect->top) * desc.pitch + uint32(rect->left) * bits / 8;
    }
    desc.width = levelWidth;
    desc.height = levelHeight;
    desc.surface = mImage.data ? mImage.data + offset + rectOffset : nullptr;
}

uint32 CDirectDrawSurface7::Lock(const sGDRect* rect, sDDSurfaceDesc* desc, uint32) {
    if (mKind == eSurfaceKind::kTexture) {
        OpenGLTextureState state;
        GetOpenGLTextureObjectData(state, this);
        state.needsUpload = 1;
        SetOpenGLTextureObjectData(state, this);
    }
    // A rectangle outside the level is not addressed: the whole level is.
    sDDSurfaceDesc level;
    uint32 width = 0;
    uint32 height = 0;
    DescribeLevel(nullptr, level, width, height);
    if (rect && (rect->left < 0 || rect->top < 0 || rect->right > int32(width) || rect->bottom > int32(height) ||
                 rect->left >= rect->right || rect->top >= rect->bottom))
        rect = nullptr;
    DescribeLevel(rect, level, width, height);
    if (mKind == eSurfaceKind::kBack && level.surface)
        ReadBackBuffer(rect, level, width, height);
    if (desc)
        *desc = level;
    return kD3DOk;
}

void CDirectDrawSurface7::ReadBackBuffer(const sGDRect* rect, const sDDSurfaceDesc& desc, uint32 levelWidth,
                                         uint32 levelHeight) {
    const sGLFunctions& gl = GL();
    MacOpenGL::OpenGLTextureFormat format = MacOpenGL::GetOpenGLFormat(mDesc.pixelFormat);
    uint32 bytes = format.GetExternalFormatPixelSizeInBytes();
    const uint32 bits = GetPixelSizeInBits(mDesc.pixelFormat);
    const sGDRect region = rect ? *rect : sGDRect(0, 0, int32(levelWidth), int32(levelHeight));
    // GL hands depth out as 4-byte floats unless asked for another type: a 16-bit depth surface
    // asks for 16-bit unsigned values, which fill its pixels exactly.
    if (format.externalFormat == GL_DEPTH_COMPONENT && bits == 16) {
        format.type = GL_UNSIGNED_SHORT;
        bytes = 2;
    }
    if (bits == 24) {
        ReadBackBuffer24(region, desc, levelHeight, (mDesc.pixelFormat.flags & kDDPFZBuffer) != 0);
        return;
    }
    if (bytes == 0 || bytes * 8 != bits)
        return;
    gl.PixelStorei(GL_PACK_ROW_LENGTH, GLint(levelWidth));
    StartPixelOneToOneState(2);
    gl.ReadPixels(region.left, GLint(levelHeight) - region.bottom, region.Width(), region.Height(),
                  format.externalFormat, format.type, desc.surface);
    EndPixelOneToOneState(2);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // GL delivers the bottom row first.
    const uint32 rowBytes = uint32(region.Width()) * bytes;
    const uint32 rows = uint32(region.Height());
    std::vector<uint8> temporary(rowBytes);
    auto* base = static_cast<uint8*>(desc.surface);
    for (uint32 i = 0; i < rows / 2; ++i) {
        uint8* a = base + size_t(i) * desc.pitch;
        uint8* b = base + size_t(rows - 1 - i) * desc.pitch;
        std::memcpy(temporary.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, temporary.data(), rowBytes);
    }
}

// GL has no 3-byte type for depth, and 3-byte colour rows need not meet its row alignment: the
// region is read as 4-byte values (depth as 32-bit unsigned, colour as BGRA) and each pixel keeps
// three bytes of its value, the top ones of a depth and the blue, green and red of a colour, rows
// turned the right way up on the way.
void CDirectDrawSurface7::ReadBackBuffer24(const sGDRect& region, const sDDSurfaceDesc& desc, uint32 levelHeight,
                                           bool depth) {
    const sGLFunctions& gl = GL();
    const uint32 width = uint32(region.Width());
    const uint32 rows = uint32(region.Height());
    std::vector<uint32> values(size_t(width) * rows);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, GLint(width));
    StartPixelOneToOneState(2);
    gl.ReadPixels(region.left, GLint(levelHeight) - region.bottom, GLsizei(width), GLsizei(rows),
                  depth ? GL_DEPTH_COMPONENT : GL_BGRA, depth ? GL_UNSIGNED_INT : GL_UNSIGNED_INT_8_8_8_8_REV,
                  values.data());
    EndPixelOneToOneState(2);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    const uint32 shift = depth ? 8 : 0;
    auto* base = static_cast<uint8*>(desc.surface);
    for (uint32 r = 0; r < rows; ++r) {
        // GL delivers the bottom row first.
        const uint32* from = values.data() + size_t(rows - 1 - r) * width;
        uint8* to = base + size_t(r) * desc.pitch;
        for (uint32 x = 0; x < width; ++x) {
            const uint32 kept = from[x] >> shift;
            to[3 * x] = uint8(kept);
            to[3 * x + 1] = uint8(kept >> 8);
            to[3 * x + 2] = uint8(kept >> 16);
        }
    }
}

uint32 CDirectDrawSurface7::Unlock(const sGDRect*) {
    mLevel = 0;
    return kD3DOk;
}

uint32 CDirectDrawSurface7::SetPrivateData(const void* data, uint32 size) {
    if (!data)
        return kD3DOk;
    if (mPrivate.size < size)
        Free(mPrivate);
    if (!mPrivate.data && !Allocate(mPrivate, size))
        return kEOutOfMemory;
    // An empty block is no block: there is nothing to copy into.
    if (size != 0)
        std::memcpy(mPrivate.data, data, size);
    return kD3DOk;
}

uint32 CDirectDrawSurface7::GetPrivateData(void* data, uint32* size) {
    if (!size)
        return kD3DOk;
    // Never more than the caller's room.
    const uint32 n = std::min(*size, mPrivate.size);
    if (data && mPrivate.data && n != 0)
        std::memcpy(data, mPrivate.data, n);
    *size = mPrivate.size;
    return kD3DOk;
}

uint32 CDirectDrawSurface7::FreePrivateData() {
    Free(mPrivate);
    return kD3DOk;
}

uint32 CDirectDrawSurface7::Blt(const sGDRect* destRect, IDirectDrawSurface7* sourceSurface,
                                const sGDRect* sourceRect, uint32) {
    if (!destRect || !sourceRect || !sourceSurface)
        return kD3DOk;
    auto* source = static_cast<CDirectDrawSurface7*>(sourceSurface);
    const bool copyKind = mKind == eSurfaceKind::kBack || mKind == eSurfaceKind::kDepth ||
                          mKind == eSurfaceKind::kColorCopy || mKind == eSurfaceKind::kDepthCopy;
    // Asked before this copy changes any state: the device's first copy times the methods first.
    const bool onGpu =
        copyKind && MacOpenGL::GetFrameBufferBltTransferMethod() == MacOpenGL::kCopyThroughFramebuffers;
    const sGLFunctions& gl = GL();
    gl.PushAttrib(kCopyAttributes);
    gl.Color4f(1, 1, 1, 1);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.Disable(GL_TEXTURE_2D);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_FOG);
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DITHER);
    // A copy covers its whole rectangle whatever part of the target the caller draws into.
    gl.Disable(GL_SCISSOR_TEST);
    const bool copied = onGpu ? BltThroughFramebuffer(source, *destRect, *sourceRect)
                              : BltThroughMemory(source, *destRect, *sourceRect);
    gl.PopAttrib();
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // A copy into or out of the frame buffer that could not be made is a failure, so that a buffer
    // region is not taken for saved (or put back) when it holds nothing. Other kinds copy nothing.
    return copied || !copyKind ? kD3DOk : kEFail;
}

bool CDirectDrawSurface7::BltThroughMemory(CDirectDrawSurface7* source, const sGDRect& destRect,
                                           const sGDRect& sourceRect) {
    CDirectDrawSurface7* copy = nullptr;
    switch (mKind) {
    case eSurfaceKind::kBack:
    case eSurfaceKind::kDepth: copy = source; break;
    case eSurfaceKind::kColorCopy:
    case eSurfaceKind::kDepthCopy: copy = this; break;
    default: return false;
    }
    const bool depth = mKind == eSurfaceKind::kDepth || mKind == eSurfaceKind::kDepthCopy;
    const bool intoFrame = mKind == eSurfaceKind::kBack || mKind == eSurfaceKind::kDepth;
    if (depth ? copy->mKind != eSurfaceKind::kDepthCopy : copy->mKind != eSurfaceKind::kColorCopy)
        return false;
    const sGLFunctions& gl = GL();
    sDDSurfaceDesc desc;
    copy->Lock(nullptr, &desc, 1);
    const TransferFormat transfer =
        depth ? TransferFormat{GL_DEPTH_COMPONENT, GL_FLOAT, 4} : ColorTransfer(GetPixelSizeInBits(desc.pixelFormat));
    // The copy's memory side and the frame-buffer side must both lie inside the copy.
    const sGDRect& memoryRect = intoFrame ? sourceRect : destRect;
    const sGDRect& frameRect = intoFrame ? destRect : sourceRect;
    const int32 w = std::min(memoryRect.Width(), frameRect.Width());
    const int32 h = std::min(memoryRect.Height(), frameRect.Height());
    const int32 width = int32(desc.width);
    const int32 height = int32(desc.height);
    const bool inside = memoryRect.left >= 0 && memoryRect.top >= 0 && memoryRect.left + w <= width &&
                        memoryRect.top + h <= height && w > 0 && h > 0;
    const bool sized = desc.surface && desc.pitch == uint32(width) * transfer.bytes;
    if (inside && sized) {
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, width);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, width);
        // Rows of the copy are exactly width pixels apart (three-byte pixels align to nothing more
        // than a byte).
        const GLint alignment = transfer.bytes == 3 ? 1 : GLint(transfer.bytes);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
        // Rows in memory run bottom up, as GL hands them out.
        uint8* address = static_cast<uint8*>(desc.surface) + size_t(desc.pitch) * size_t(height - memoryRect.top - h) +
                         size_t(memoryRect.left) * transfer.bytes;
        if (depth) {
            gl.ColorMask(0, 0, 0, 0);
            gl.DepthFunc(GL_ALWAYS);
            gl.DepthMask(1);
            gl.Enable(GL_DEPTH_TEST);
        } else {
            gl.DepthMask(0);
        }
        // Window coordinates count rows from the bottom of the frame, which has the copy's size.
        if (intoFrame) {
            SetRasterPosition(frameRect.left, height - frameRect.top - h, width, height);
            gl.DrawPixels(w, h, transfer.format, transfer.type, address);
        }
        else {
            gl.ReadPixels(frameRect.left, height - frameRect.top - h, w, h, transfer.format, transfer.type, address);
        }
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    copy->Unlock(nullptr);
    return inside && sized;
}

bool CDirectDrawSurface7::BltThroughFramebuffer(CDirectDrawSurface7* source, const sGDRect& destRect,
                                                const sGDRect& sourceRect) {
    const sGLFunctions& gl = GL();
    CDirectDrawSurface7* copy = nullptr;
    switch (mKind) {
    case eSurfaceKind::kBack:
    case eSurfaceKind::kDepth: copy = source; break;
    case eSurfaceKind::kColorCopy:
    case eSurfaceKind::kDepthCopy: copy = this; break;
    default: return false;
    }
    const bool depth = mKind == eSurfaceKind::kDepth || mKind == eSurfaceKind::kDepthCopy;
    const bool intoFrame = mKind == eSurfaceKind::kBack || mKind == eSurfaceKind::kDepth;
    if (depth ? copy->mKind != eSurfaceKind::kDepthCopy : copy->mKind != eSurfaceKind::kColorCopy)
        return false;
    const int32 width = int32(copy->mDesc.width);
    const int32 height = int32(copy->mDesc.height);
    if (copy->mFramebufferContext != MacOpenGL::ContextGeneration()) {
        // Made in a context that is gone with a lost display: the names mean nothing, or another
        // surface's objects, in this one. The copy's picture went with that context.
        copy->mFramebufferPictureLost = copy->mFramebuffer != 0;
        copy->mFramebuffer = 0;
        copy->mRenderbuffer = 0;
    }
    if (copy->mFramebuffer == 0) {
        copy->mFramebufferContext = MacOpenGL::ContextGeneration();
        // The copy's frame-buffer object: a colour or depth render buffer of its size, the depth one of
        // the window's own depth format so that the two can be copied into each other.
        GLint depthBits = 0;
        GLint stencilBits = 0;
        gl.GetIntegerv(GL_DEPTH_BITS, &depthBits);
        gl.GetIntegerv(GL_STENCIL_BITS, &stencilBits);
        GLenum storage = GL_RGBA8;
        GLenum attachment = GL_COLOR_ATTACHMENT0;
        if (depth) {
            attachment = stencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            storage = stencilBits > 0  ? GL_DEPTH24_STENCIL8
                      : depthBits >= 32 ? GL_DEPTH_COMPONENT32
                      : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                        : GL_DEPTH_COMPONENT16;
        }
        gl.GenRenderbuffers(1, &copy->mRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, copy->mRenderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.GenFramebuffers(1, &copy->mFramebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, copy->mFramebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, copy->mRenderbuffer);
        const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.BindFramebuffer(GL_FRAMEBUFFER, MacOpenGL::FrameBufferName());
        if (!complete) {
            // Let go of, so that the next copy makes and checks them again rather than copying
            // through objects that cannot hold a picture.
            gl.DeleteFramebuffers(1, &copy->mFramebuffer);
            gl.DeleteRenderbuffers(1, &copy->mRenderbuffer);
            copy->mFramebuffer = 0;
            copy->mRenderbuffer = 0;
            return false;
        }
    }
    // GL counts rows from the bottom; both sides have the copy's height.
    const int32 w = std::min(destRect.Width(), sourceRect.Width());
    const int32 h = std::min(destRect.Height(), sourceRect.Height());
    // A copy whose picture is gone puts back nothing: it fails, so that its owner draws anew.
    if (w <= 0 || h <= 0 || (intoFrame && copy->mFramebufferPictureLost))
        return false;
    if (!intoFrame)
        copy->mFramebufferPictureLost = false;
    const GLint sx = sourceRect.left;
    const GLint sy = height - sourceRect.top - h;
    const GLint dx = destRect.left;
    const GLint dy = height - destRect.top - h;
    // The frame is the window's frame buffer or the picture drawn aside (MacOpenGL::FrameBufferName).
    const GLuint frame = MacOpenGL::FrameBufferName();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, intoFrame ? copy->mFramebuffer : frame);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, intoFrame ? frame : copy->mFramebuffer);
    gl.BlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h,
                       depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
    return true;
}

// ---- Pixel transfers ----

void StartPixelOneToOneState(uint32 unitCount) {
    const sGLFunctions& gl = GL();
    unitCount = std::min<uint32>(unitCount, 8);
    PixelState& s = gPixelState;
    s.scissor = gl.IsEnabled(GL_SCISSOR_TEST);
    s.alpha = gl.IsEnabled(GL_ALPHA_TEST);
    s.stencil = gl.IsEnabled(GL_STENCIL_TEST);
    s.depth = gl.IsEnabled(GL_DEPTH_TEST);
    s.blend = gl.IsEnabled(GL_BLEND);
    s.dither = gl.IsEnabled(GL_DITHER);
    s.lighting = gl.IsEnabled(GL_LIGHTING);
    s.fog = gl.IsEnabled(GL_FOG);
    gl.GetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    gl.ColorMask(1, 1, 1, 1);
    gl.GetIntegerv(GL_STENCIL_WRITEMASK, &s.stencilWriteMask);
    gl.StencilMask(0);
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWriteMask);
    gl.GetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    for (GLenum cap : {GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_BLEND, GL_DITHER, GL_LIGHTING, GL_FOG})
        gl.Disable(cap);
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    for (uint32 unit = unitCount; unit-- > 0;) {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        s.texture2D[unit] = gl.IsEnabled(GL_TEXTURE_2D);
        s.textureCubemap[unit] = gl.IsEnabled(GL_TEXTURE_CUBE_MAP);
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_TEXTURE_CUBE_MAP);
    }
    gl.Disable(GL_STENCIL_TEST);
    gl.DepthMask(0);
}

void EndPixelOneToOneState(uint32 unitCount) {
    const sGLFunctions& gl = GL();
    unitCount = std::min<uint32>(unitCount, 8);
    const PixelState& s = gPixelState;
    gl.DepthMask(s.depthWriteMask);
    gl.ColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    gl.StencilMask(GLuint(s.stencilWriteMask));
    gl.DepthFunc(GLenum(s.depthFunc));
    auto set = [&gl](GLenum cap, GLboolean on) { on ? gl.Enable(cap) : gl.Disable(cap); };
    set(GL_FOG, s.fog);
    set(GL_LIGHTING, s.lighting);
    set(GL_DITHER, s.dither);
    set(GL_BLEND, s.blend);
    set(GL_DEPTH_TEST, s.depth);
    set(GL_STENCIL_TEST, s.stencil);
    set(GL_ALPHA_TEST, s.alpha);
    set(GL_SCISSOR_TEST, s.scissor);
    for (uint32 unit = unitCount; unit-- > 0;) {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        if (s.texture2D[unit])
            gl.Enable(GL_TEXTURE_2D);
        if (s.textureCubemap[unit])
            gl.Enable(GL_TEXTURE_CUBE_MAP);
    }
    gl.ActiveTexture(GLenum(s.activeUnit));
}

// ---- The DirectDraw object ----

uint32 DirectDrawCreateEx(IDirectDraw7** out) {
    if (!out)
        return kD3DOk;
    *out = new (std::nothrow) CDirectDraw7;
    return *out ? kD3DOk : kEOutOfMemory;
}

void CDirectDraw7::SetCooperativeLevelProbe(CooperativeLevelProbe probe) {
    Probe() = std::move(probe);
}

void CDirectDraw7::SetDrmRoot(const std::string& root) {
    DrmRoot() = root;
}

uint32 CDirectDraw7::Release() {
    if (--mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

uint32 CDirectDraw7::QueryDirect3D(IDirect3D7** out) {
    if (out)
        *out = new (std::nothrow) CDirect3D7;
    return kD3DOk;
}

uint32 CDirectDraw7::CreateSurface(const sDDSurfaceDesc* desc, IDirectDrawSurface7** out) {
    if (!out)
        return kD3DOk;
    *out = nullptr;
    if (!desc)
        return kD3DOk;
    try {
        *out = new CDirectDrawSurface7(*desc);
    } catch (const std::bad_alloc&) {
        *out = nullptr;
    }
    return kD3DOk;
}

uint32 CDirectDraw7::GetCaps(uint32* driverCaps) {
    if (driverCaps)
        *driverCaps = 1;
    return kD3DOk;
}

uint32 CDirectDraw7::TestCooperativeLevel() {
    return Probe() ? Probe()() : kD3DOk;
}

uint32 CDirectDraw7::GetDeviceIdentifier(sDDDeviceIdentifier2* identifier, uint32) {
    if (!identifier)
        return kD3DOk;
    *identifier = sDDDeviceIdentifier2{};
    // Out of memory the card is not described: the identifier stays empty.
    try {
        std::string vendor;
        std::string renderer;
        std::string version;
        if (!ScreenBackend().ProbeGLStrings(vendor, renderer, version)) {
            vendor = "Unknown";
            renderer = "Generic";
        }
        CopyText(identifier->driver, vendor);
        CopyText(identifier->description, renderer);
        ParseDriverVersion(version, identifier->driverVersionHigh, identifier->driverVersionLow);
        ReadPciIds(*identifier);
    } catch (const std::bad_alloc&) {
        *identifier = sDDDeviceIdentifier2{};
        return kEOutOfMemory;
    }
    MacOpenGL::SetDeviceID(identifier->vendorId, identifier->deviceId, false);
    return kD3DOk;
}
