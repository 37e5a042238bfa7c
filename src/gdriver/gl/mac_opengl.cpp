#include "gdriver/gl/mac_opengl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "gdriver/gl/gl_device.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/gl_surface.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"

namespace MacOpenGL {
namespace {

struct State {
    bool textureLOD = false;
    bool windowPos = false;
    uint32 maxTextureSize = 0; // the GL's own limit on a texture's side; 0 while not known
    uint32 copyMethod = kCopyThroughMemory;
    // The device whose copy method is still to be timed (one reference), and the frame's size then.
    IDirectDraw7* copyTiming = nullptr;
    uint32 copyTimingWidth = 0;
    uint32 copyTimingHeight = 0;
    uint32 vendorId = 0;
    uint32 deviceId = 0;
    bool fastCard = false;
    MacDisplay::OpaqueContextRef* primaryContext = nullptr;
};

State gState;
// Never reset, so that a count once used never comes back.
uint32 gContextGeneration = 0;

// The picture drawn aside while the window is smaller than it (FrameBufferName).
struct AsideFrame {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    uint32 width = 0;
    uint32 height = 0;
    uint32 context = 0; // the context generation the names belong to
};
AsideFrame gAside;

// Drops the picture drawn aside; the window's own frame buffer is bound again. Names of a context
// that is gone are forgotten, not deleted: in today's context they may be another object's.
void DropAsideFrame() {
    const sGLFunctions& gl = GL();
    if (gAside.framebuffer != 0 && gAside.context == gContextGeneration && gState.primaryContext &&
        gl.HasFramebufferObjects()) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &gAside.framebuffer);
        if (gAside.color != 0)
            gl.DeleteRenderbuffers(1, &gAside.color);
        if (gAside.depth != 0)
            gl.DeleteRenderbuffers(1, &gAside.depth);
    }
    gAside = AsideFrame{};
}

// A frame-buffer object of `width` x `height` with a colour buffer that has an alpha channel only
// where the window's has one (a frame without reads back opaque and blends with a destination alpha
// of one, aside too), and a depth buffer of the window's own depth format (so that the buffer
// regions' depth copies fit it), cleared and bound; false, with the window's frame buffer bound,
// when the GL cannot make it.
bool MakeAsideFrame(uint32 width, uint32 height) {
    const sGLFunctions& gl = GL();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alphaBits = 0;
    GLint depthBits = 0;
    GLint stencilBits = 0;
    gl.GetIntegerv(GL_ALPHA_BITS, &alphaBits);
    gl.GetIntegerv(GL_DEPTH_BITS, &depthBits);
    gl.GetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const GLenum depthStorage = stencilBits > 0   ? GL_DEPTH24_STENCIL8
                                : depthBits >= 32 ? GL_DEPTH_COMPONENT32
                                : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                                  : GL_DEPTH_COMPONENT16;
    const GLenum colorStorage = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
    gAside.context = gContextGeneration;
    gAside.width = width;
    gAside.height = height;
    gl.GenRenderbuffers(1, &gAside.color);
    gl.BindRenderbuffer(GL_RENDERBUFFER, gAside.color);
    gl.RenderbufferStorage(GL_RENDERBUFFER, colorStorage, GLsizei(width), GLsizei(height));
    gl.GenRenderbuffers(1, &gAside.depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, gAside.depth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, depthStorage, GLsizei(width), GLsizei(height));
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.GenFramebuffers(1, &gAside.framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, gAside.framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gAside.color);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, stencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               GL_RENDERBUFFER, gAside.depth);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DropAsideFrame();
        return false;
    }
    gl.PushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(1, 1, 1, 1);
    gl.DepthMask(1);
    gl.ClearColor(0, 0, 0, 1);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.PopAttrib();
    return true;
}

// Shows the picture drawn aside in the window: its top rows on the window's top rows, its left
// columns on the window's left; a window taller than the picture shows all of it at its bottom, as
// GL lays a picture drawn into the window, and a window wider shows black beside it.
void PresentAsideFrame() {
    const sGLFunctions& gl = GL();
    int32 windowWidth = 0;
    int32 windowHeight = 0;
    if (gAside.framebuffer == 0 || gAside.context != gContextGeneration || !gl.HasFramebufferObjects() ||
        !MacDisplay::GetClientRect(windowWidth, windowHeight) || windowWidth <= 0 || windowHeight <= 0)
        return;
    const GLint w = GLint(std::min<uint32>(uint32(windowWidth), gAside.width));
    const GLint h = GLint(std::min<uint32>(uint32(windowHeight), gAside.height));
    gl.PushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, gAside.framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (windowWidth > w || windowHeight > h) {
        gl.ColorMask(1, 1, 1, 1);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    // GL counts rows from the bottom: the picture's top h rows are its rows height - h up.
    const GLint from = GLint(gAside.height) - h;
    gl.BlitFramebuffer(0, from, w, from + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, gAside.framebuffer);
    gl.PopAttrib();
}

// Elapsed microseconds of `work`, bracketed by glFinish so the whole transfer is seen; the best of
// `runs`.
template <typename Work>
uint32 BestTime(uint32 runs, Work&& work) {
    const sGLFunctions& gl = GL();
    uint32 best = 0x7fffffff;
    for (uint32 i = 0; i < runs; ++i) {
        gl.Finish();
        const auto start = std::chrono::steady_clock::now();
        work();
        gl.Finish();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        best = std::min<uint32>(best, uint32(std::min<int64>(us.count(), 0x7fffffff)));
    }
    return best;
}

// Whether the frame-buffer objects copy the context's colour and depth: one save and restore of a
// few pixels each, with GL's error flag checked.
bool FramebufferCopiesWork(IDirectDraw7* directDraw, uint32 width, uint32 height) {
    const sGLFunctions& gl = GL();
    if (!gl.HasFramebufferObjects() || !gl.GetError)
        return false;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    const uint32 saved = gState.copyMethod;
    gState.copyMethod = kCopyThroughFramebuffers;
    bool works = true;
    for (const bool depth : {false, true}) {
        sDDSurfaceDesc desc;
        desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
        desc.width = width;
        desc.height = height;
        desc.caps = depth ? kDDSCapsZBuffer | kDDSCapsSystemMemory : kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
        desc.pixelFormat.flags = depth ? kDDPFZBuffer : kDDPFRGB | kDDPFAlphaPixels;
        desc.pixelFormat.bitCount = 32;
        IDirectDrawSurface7* copy = nullptr;
        directDraw->CreateSurface(&desc, &copy);
        if (!copy) {
            works = false;
            break;
        }
        sDDSurfaceDesc frameDesc = desc;
        frameDesc.caps = kDDSCaps3DDevice | (depth ? kDDSCapsZBuffer : kDDSCapsBackBuffer);
        IDirectDrawSurface7* frame = nullptr;
        directDraw->CreateSurface(&frameDesc, &frame);
        const sGDRect rect(0, 0, 4, 4);
        if (frame) {
            works = copy->Blt(&rect, frame, &rect, 0) == kD3DOk && works;
            works = frame->Blt(&rect, copy, &rect, 0) == kD3DOk && works;
            frame->Release();
        }
        copy->Release();
        if (gl.GetError() != GL_NO_ERROR || !frame)
            works = false;
    }
    gState.copyMethod = saved;
    return works;
}

// The faster of the copy through memory and the copy on the GPU, by a full-size depth save and
// restore of each; equal times keep the copy through memory.
uint32 ChooseCopyMethod(IDirectDraw7* directDraw, uint32 width, uint32 height) {
    if (!FramebufferCopiesWork(directDraw, width, height))
        return kCopyThroughMemory;
    uint32 times[2] = {};
    const uint32 methods[2] = {kCopyThroughMemory, kCopyThroughFramebuffers};
    for (int m = 0; m < 2; ++m) {
        gState.copyMethod = methods[m];
        sDDSurfaceDesc desc;
        desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
        desc.width = width;
        desc.height = height;
        desc.caps = kDDSCapsZBuffer | kDDSCapsSystemMemory;
        desc.pixelFormat.flags = kDDPFZBuffer;
        desc.pixelFormat.bitCount = 32;
        IDirectDrawSurface7* copy = nullptr;
        IDirectDrawSurface7* frame = nullptr;
        directDraw->CreateSurface(&desc, &copy);
        sDDSurfaceDesc frameDesc = desc;
        frameDesc.caps = kDDSCaps3DDevice | kDDSCapsZBuffer;
        directDraw->CreateSurface(&frameDesc, &frame);
        const sGDRect rect(0, 0, int32(width), int32(height));
        if (copy && frame)
            times[m] = BestTime(3, [&] {
                copy->Blt(&rect, frame, &rect, 0);
                frame->Blt(&rect, copy, &rect, 0);
            });
        if (copy)
            copy->Release();
        if (frame)
            frame->Release();
    }
    return times[1] < times[0] ? kCopyThroughFramebuffers : kCopyThroughMemory;
}

IDirectDrawSurface7* MakeFrameSurface(IDirectDraw7* directDraw, uint32 width, uint32 height, uint32 bits,
                                      uint32 caps, bool depth, uint32 backBuffers) {
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPitch | kDDSDPixelFormat;
    desc.width = width;
    desc.height = height;
    desc.caps = caps;
    desc.backBufferCount = backBuffers;
    if (backBuffers)
        desc.flags |= kDDSDBackBufferCount;
    if (depth) {
        desc.pitch = width * 4;
        desc.pixelFormat.flags = kDDPFZBuffer;
        desc.pixelFormat.bitCount = 32;
        desc.pixelFormat.redMask = 0xffffffff;
    } else {
        desc.pitch = width * bits / 8;
        desc.pixelFormat.flags = kDDPFRGB | kDDPFAlphaPixels;
        desc.pixelFormat.bitCount = bits;
        if (bits == 16) {
            desc.pixelFormat.redMask = 0x7c00;
            desc.pixelFormat.greenMask = 0x03e0;
            desc.pixelFormat.blueMask = 0x001f;
            desc.pixelFormat.alphaMask = 0x8000;
        } else {
            desc.pixelFormat.redMask = 0xff0000;
            desc.pixelFormat.greenMask = 0xff00;
            desc.pixelFormat.blueMask = 0xff;
            desc.pixelFormat.alphaMask = 0xff000000;
        }
    }
    IDirectDrawSurface7* surface = nullptr;
    directDraw->CreateSurface(&desc, &surface);
    return surface;
}

// Forgets a timing still to be made.
void DropCopyTiming() {
    if (gState.copyTiming)
        gState.copyTiming->Release();
    gState.copyTiming = nullptr;
}

} // namespace

uint32 OpenGLTextureFormat::GetExternalFormatPixelSizeInBytes() const {
    if (externalFormat == GL_BGRA) {
        if (type == GL_UNSIGNED_SHORT_4_4_4_4_REV || type == GL_UNSIGNED_SHORT_1_5_5_5_REV)
            return 2;
        if (type == GL_UNSIGNED_INT_8_8_8_8_REV || type == GL_UNSIGNED_BYTE)
            return 4;
        return 0;
    }
    return externalFormat == GL_DEPTH_COMPONENT ? 4 : 0;
}

uint32 ContextGeneration() {
    return gContextGeneration;
}

uint32 InitializeOpenGL(bool, uint32 width, uint32 height, uint32 bitsPerPixel, uint32 depthBits,
                        IDirectDraw7* directDraw, IDirect3DDevice7** device, IDirectDrawSurface7** primary,
                        IDirectDrawSurface7** depthSurface, IDirectDrawSurface7** backSurface) {
    if (gState.primaryContext)
        MacDisplay::ReleaseContext(gState.primaryContext);
    MacDisplay::SetMode(int32(width), int32(height), int32(bitsPerPixel));
    bool hasAux = false;
    gState.primaryContext = MacDisplay::CreateScreenContext(int32(depthBits), hasAux);
    ++gContextGeneration;
    if (!gState.primaryContext)
        return kEFail;
    if (!LoadGLFunctions([](const char* name) { return ScreenBackend().GLProcAddress(name); })) {
        MacDisplay::ReleaseContext(gState.primaryContext);
        return kEFail;
    }
    const sGLFunctions& gl = GL();
    const auto* text = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    const char* extensions = text ? text : "";
    gState.textureLOD = IsExtensionSupported(extensions, "GL_SGIS_texture_lod");
    gState.windowPos = IsExtensionSupported(extensions, "GL_ARB_window_pos");
    GLint largest = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    gState.maxTextureSize = largest > 0 ? uint32(largest) : 0;
    const bool compression = IsExtensionSupported(extensions, "GL_ARB_texture_compression") &&
                             IsExtensionSupported(extensions, "GL_EXT_texture_compression_s3tc");
    // The window may have a size the window manager keeps below the picture's.
    gAside = AsideFrame{};
    FitFrameToWindow(width, height);

    // Copies through an auxiliary buffer need one; without it the memory copy, or the GPU copy when
    // that is faster. The two are timed before the device's first copy, not here: the timing (most
    // of it the GL preparing its copy paths) took as long as the rest of the start-up before the
    // first frame, which needs no copy, and a game that never opens a city makes none.
    gl.Viewport(0, 0, GLsizei(width), GLsizei(height));
    gState.copyMethod = kCopyThroughMemory;
    DropCopyTiming();
    if (directDraw) {
        directDraw->AddRef();
        gState.copyTiming = directDraw;
        gState.copyTimingWidth = width;
        gState.copyTimingHeight = height;
    }

    *primary = MakeFrameSurface(directDraw, width, height, bitsPerPixel, kDDSCaps3DDevice | kDDSCapsPrimarySurface,
                                false, 0);
    *depthSurface =
        MakeFrameSurface(directDraw, width, height, bitsPerPixel, kDDSCaps3DDevice | kDDSCapsZBuffer, true, 0);
    *backSurface =
        MakeFrameSurface(directDraw, width, height, bitsPerPixel, kDDSCaps3DDevice | kDDSCapsBackBuffer, false, 1);

    sD3DDeviceDesc7 desc;
    desc.devCaps = kD3DDevCapsHWTransformAndLight | kD3DDevCapsHWRasterization;
    desc.triangleRasterCaps = kD3DTriRasterCapsFogVertex;
    desc.triangleTextureCaps = kD3DTriTextureCapsPerspective;
    desc.renderBitDepth = bitsPerPixel;
    desc.zBufferBitDepth = 32;
    desc.stencilCaps = 0;
    desc.maxTextureBlendStages = 2;
    desc.maxSimultaneousTextures = 2;
    desc.vertexProcessingCaps = kD3DVertexProcessingCapsVertexFog;
    *device = new CDirect3DDevice7(*backSurface, *depthSurface, desc, TextureFormats(bitsPerPixel, compression));
    return kD3DOk;
}

void ShutdownOpenGL(IDirect3DDevice7*& device, IDirectDrawSurface7*& primary, IDirectDrawSurface7*& depthSurface,
                    IDirectDrawSurface7*& backSurface) {
    auto release = [](auto*& object) {
        if (object) {
            object->Release();
            object = nullptr;
        }
    };
    release(device);
    release(backSurface);
    release(primary);
    release(depthSurface);
    DropCopyTiming();
    if (gState.primaryContext) {
        DropAsideFrame();
        if (GL().Finish)
            GL().Finish();
        MacDisplay::ReleaseContext(gState.primaryContext);
    }
    gAside = AsideFrame{};
}

void Flip() {
    PresentAsideFrame();
    MacDisplay::SwapContext(gState.primaryContext);
}

GLuint FrameBufferName() {
    return gAside.context == gContextGeneration ? gAside.framebuffer : 0;
}

void FitFrameToWindow(uint32 width, uint32 height) {
    int32 windowWidth = 0;
    int32 windowHeight = 0;
    const bool smaller = MacDisplay::IsWindowMode() && MacDisplay::GetClientRect(windowWidth, windowHeight) &&
                         windowWidth > 0 && windowHeight > 0 &&
                         (uint32(windowWidth) < width || uint32(windowHeight) < height);
    if (!smaller || !gState.primaryContext || !GL().HasFramebufferObjects() || width == 0 || height == 0) {
        DropAsideFrame();
        ScreenBackend().SetMainWindowPictureTopShown(false);
        return;
    }
    if (FrameBufferName() != 0 && gAside.width == width && gAside.height == height)
        return;
    DropAsideFrame();
    ScreenBackend().SetMainWindowPictureTopShown(MakeAsideFrame(width, height));
}

void SetDeviceID(uint32 vendorId, uint32 deviceId, bool fastCard) {
    gState.vendorId = vendorId;
    gState.deviceId = deviceId;
    gState.fastCard = fastCard;
}

uint32 VendorID() {
    return gState.vendorId;
}

uint32 DeviceID() {
    return gState.deviceId;
}

bool IsATICard() {
    return gState.vendorId == 0x1002;
}

bool IsFastATICard() {
    return false;
}

bool IsTextureLODSupported() {
    return gState.textureLOD;
}

bool IsWindowPosSupported() {
    return gState.windowPos;
}

uint32 MaxTextureSize() {
    return gState.maxTextureSize;
}

uint32 GetFrameBufferBltTransferMethod() {
    // The first copy of the device times the methods; the timing's own copies see the method it
    // tries, and a copy that comes after sees the one it chose.
    if (gState.copyTiming && gState.primaryContext) {
        IDirectDraw7* directDraw = gState.copyTiming;
        gState.copyTiming = nullptr;
        gState.copyMethod = kCopyThroughMemory;
        gState.copyMethod = ChooseCopyMethod(directDraw, gState.copyTimingWidth, gState.copyTimingHeight);
        directDraw->Release();
    }
    return gState.copyMethod;
}

void SetFrameBufferBltTransferMethod(uint32 method) {
    DropCopyTiming();
    gState.copyMethod = method;
}

bool IsVertexArraySupported() {
    return false;
}

bool IsExtensionSupported(const char* extensions, const char* name) {
    if (!extensions || !name || !*name)
        return false;
    // Names in the list are separated by spaces, and one may begin with another
    // ("GL_EXT_texture_compression_s3tc_srgb"): only a whole name counts.
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

OpenGLTextureFormat GetOpenGLFormat(const sDDPixelFormat& format) {
    if (format.flags & kDDPFFourCC) {
        switch (format.fourCC) {
        case kFourCCDXT1:
            return {IsATICard() ? GLenum(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) : GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0};
        case kFourCCDXT2: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
        case kFourCCDXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
        case kFourCCDXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
        default: return {};
        }
    }
    if ((format.flags & kDDPFZBuffer) && (format.bitCount == 16 || format.bitCount == 24 || format.bitCount == 32))
        return {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT};
    if (format.flags & kDDPFAlphaPixels) {
        if (format.bitCount == 16 && format.alphaMask == 0xf000)
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        if (format.bitCount == 16 && format.alphaMask == 0x8000)
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        if (format.bitCount == 32)
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    } else if (format.bitCount == 32) {
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
    return {};
}

sDDPixelFormat CreateTextureFormat(GLenum glInternalFormat) {
    sDDPixelFormat f;
    auto rgb = [&f](uint32 flags, uint32 bits, uint32 r, uint32 g, uint32 b, uint32 a) {
        f.flags = flags;
        f.bitCount = bits;
        f.redMask = r;
        f.greenMask = g;
        f.blueMask = b;
        f.alphaMask = a;
    };
    auto fourCC = [&f](uint32 code) {
        f.flags = kDDPFFourCC;
        f.fourCC = code;
    };
    switch (glInternalFormat) {
    case GL_RGBA4: rgb(kDDPFRGB | kDDPFAlphaPixels, 16, 0x0f00, 0x00f0, 0x000f, 0xf000); break;
    case GL_RGB5_A1: rgb(kDDPFRGB | kDDPFAlphaPixels, 16, 0x7c00, 0x03e0, 0x001f, 0x8000); break;
    case GL_RGB8: rgb(kDDPFRGB, 32, 0xff0000, 0xff00, 0xff, 0); break;
    case GL_RGBA8: rgb(kDDPFRGB | kDDPFAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000); break;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: fourCC(kFourCCDXT1); break;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: fourCC(kFourCCDXT2); break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: fourCC(kFourCCDXT3); break;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: fourCC(kFourCCDXT5); break;
    default: break;
    }
    return f;
}

std::vector<sDDPixelFormat> TextureFormats(uint32 bitsPerPixel, bool compression) {
    std::vector<GLenum> formats = {GL_RGBA4, GL_RGB5_A1};
    if (bitsPerPixel > 16) {
        formats.push_back(GL_RGB8);
        formats.push_back(GL_RGBA8);
    }
    if (compression)
        for (GLenum f : {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                         GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT})
            formats.push_back(f);
    std::vector<sDDPixelFormat> list;
    for (GLenum f : formats)
        list.push_back(CreateTextureFormat(f));
    return list;
}

} // namespace MacOpenGL
