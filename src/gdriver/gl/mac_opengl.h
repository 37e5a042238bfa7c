// Bringing OpenGL up for the driver's device and answering capability questions for the whole 3D
// layer: the context (through the display, gdriver/gl/mac_display.h), the GL entry points, the
// extension flags, the frame-buffer copy method, the front, depth and back surfaces, the texture
// formats the device offers, and the device itself. The rest of the layer asks here which paths to
// take and how a pixel format maps to a GL texture format.
//
// Frame-buffer copy methods: 0 and 1 copy through an auxiliary colour buffer (never offered by the
// contexts of this platform), 2 through the surface's memory (glReadPixels, glDrawPixels), 3 through
// frame-buffer objects that stay on the GPU (glBlitFramebuffer). The fastest that works is chosen by
// timing, once for each device made, just before its first copy.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "gdriver/gl/d3d7_interfaces.h"
#include "ground/types.h"

class CDirect3DDevice7;

namespace MacOpenGL {

inline constexpr uint32 kCopyThroughMemory = 2;
inline constexpr uint32 kCopyThroughFramebuffers = 3;

// Internal format, external format and type, as glTexImage2D takes them.
struct OpenGLTextureFormat {
    GLenum internalFormat = GL_RGBA;
    GLenum externalFormat = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    // Bytes per texel of the external format; 0 when the format is not one the layer reads.
    uint32 GetExternalFormatPixelSizeInBytes() const;
};

// Makes the context and the device: returns 0, or kEFail when no context could be made (the GL
// entry points missing counts as no context). The out objects each hold one reference.
uint32 InitializeOpenGL(bool fullScreen, uint32 width, uint32 height, uint32 bitsPerPixel, uint32 depthBits,
                        IDirectDraw7* directDraw, IDirect3DDevice7** device, IDirectDrawSurface7** primary,
                        IDirectDrawSurface7** depthSurface, IDirectDrawSurface7** backSurface);
// Releases the four (null ones are skipped, each is set to null) and then the context.
void ShutdownOpenGL(IDirect3DDevice7*& device, IDirectDrawSurface7*& primary, IDirectDrawSurface7*& depthSurface,
                    IDirectDrawSurface7*& backSurface);
// Presents the frame.
void Flip();
// The frame buffer the device draws into and copies to and from: the main window's own (0), or,
// while the window in a window is smaller than the picture (a window manager keeps it below the
// smallest mode), a frame-buffer object of the picture's size. Drawn into the window, such a
// picture would show its bottom rows (GL lays it at the window's bottom left) and the rows and
// columns outside the window would read back undefined; drawn aside, every pixel of it is kept,
// and Flip shows its top left part, as a smaller screen shows a window larger than itself.
GLuint FrameBufferName();
// Makes the frame fit a picture of `width` x `height` in the main window at its present size (the
// frame buffer of FrameBufferName is bound). A frame made anew holds nothing: its picture must be
// drawn again (the graphic system redraws the whole picture after every size it follows).
void FitFrameToWindow(uint32 width, uint32 height);
// Counts the contexts InitializeOpenGL has made: GL object names are only good in the context of the
// count they were made under.
uint32 ContextGeneration();

void SetDeviceID(uint32 vendorId, uint32 deviceId, bool fastCard);
uint32 VendorID();
uint32 DeviceID();
bool IsATICard();
// The fast-card paths of the layer are never taken.
bool IsFastATICard();
bool IsTextureLODSupported();
bool IsWindowPosSupported();
// The largest side of a texture the current GL takes (GL_MAX_TEXTURE_SIZE); 0 before a GL has
// answered.
uint32 MaxTextureSize();
// The copy method of the device; the first call after a device is made times the methods.
uint32 GetFrameBufferBltTransferMethod();
// Tests set the method the copies take (no timing follows).
void SetFrameBufferBltTransferMethod(uint32 method);
// The vertex-array-range path needs extensions no context of this platform has: always false.
bool IsVertexArraySupported();
// Whether `name` is one of the names of the extension text (a whole name, not the start of a longer one).
bool IsExtensionSupported(const char* extensions, const char* name);

OpenGLTextureFormat GetOpenGLFormat(const sDDPixelFormat& format);
sDDPixelFormat CreateTextureFormat(GLenum glInternalFormat);
// The formats a device of that colour depth offers, in the order it lists them.
std::vector<sDDPixelFormat> TextureFormats(uint32 bitsPerPixel, bool compression);

} // namespace MacOpenGL
