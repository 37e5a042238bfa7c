// The OpenGL entry points the driver calls, as one table of function pointers. Every GL call of the
// driver goes through GL(), so that the same code runs on the context of the game's window and,
// in the unit tests, on a table of recording functions that keeps the calls for inspection.
//
// The table is filled from the current context when the driver makes its device (LoadGLFunctions);
// entry points that the context does not offer stay null and the driver asks before it uses the
// optional ones (the frame-buffer objects).
#pragma once

#include <GL/gl.h>

#include "ground/types.h"

// One row per entry point: return type, name (the GL name without its "gl" prefix), parameter
// types. The optional rows are the ones after OptionalFrom.
#define VD_GL_REQUIRED_FUNCTIONS(X)                                                                                \
    X(void, Enable, GLenum)                                                                                        \
    X(void, Disable, GLenum)                                                                                       \
    X(GLboolean, IsEnabled, GLenum)                                                                                \
    X(void, DepthMask, GLboolean)                                                                                  \
    X(void, DepthFunc, GLenum)                                                                                     \
    X(void, ColorMask, GLboolean, GLboolean, GLboolean, GLboolean)                                                 \
    X(void, StencilMask, GLuint)                                                                                   \
    X(void, BlendFunc, GLenum, GLenum)                                                                             \
    X(void, AlphaFunc, GLenum, GLclampf)                                                                           \
    X(void, PolygonMode, GLenum, GLenum)                                                                           \
    X(void, PolygonOffset, GLfloat, GLfloat)                                                                       \
    X(void, ShadeModel, GLenum)                                                                                    \
    X(void, CullFace, GLenum)                                                                                      \
    X(void, FrontFace, GLenum)                                                                                     \
    X(void, Fogi, GLenum, GLint)                                                                                   \
    X(void, Fogfv, GLenum, const GLfloat*)                                                                         \
    X(void, LightModelfv, GLenum, const GLfloat*)                                                                  \
    X(void, ColorMaterial, GLenum, GLenum)                                                                         \
    X(void, Materialfv, GLenum, GLenum, const GLfloat*)                                                            \
    X(void, MatrixMode, GLenum)                                                                                    \
    X(void, LoadMatrixf, const GLfloat*)                                                                           \
    X(void, MultMatrixf, const GLfloat*)                                                                           \
    X(void, LoadIdentity)                                                                                          \
    X(void, PushMatrix)                                                                                            \
    X(void, PopMatrix)                                                                                             \
    X(void, Ortho, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)                                     \
    X(void, PushAttrib, GLbitfield)                                                                                \
    X(void, PopAttrib)                                                                                             \
    X(void, ClearColor, GLclampf, GLclampf, GLclampf, GLclampf)                                                    \
    X(void, ClearDepth, GLclampd)                                                                                  \
    X(void, ClearStencil, GLint)                                                                                   \
    X(void, Clear, GLbitfield)                                                                                     \
    X(void, TexEnvi, GLenum, GLenum, GLint)                                                                        \
    X(void, TexEnvf, GLenum, GLenum, GLfloat)                                                                      \
    X(void, TexEnvfv, GLenum, GLenum, const GLfloat*)                                                              \
    X(void, TexParameteri, GLenum, GLenum, GLint)                                                                  \
    X(void, BindTexture, GLenum, GLuint)                                                                           \
    X(void, GenTextures, GLsizei, GLuint*)                                                                         \
    X(void, DeleteTextures, GLsizei, const GLuint*)                                                                \
    X(void, TexImage2D, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)                \
    X(void, TexSubImage2D, GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)             \
    X(void, EnableClientState, GLenum)                                                                             \
    X(void, DisableClientState, GLenum)                                                                            \
    X(void, VertexPointer, GLint, GLenum, GLsizei, const void*)                                                    \
    X(void, ColorPointer, GLint, GLenum, GLsizei, const void*)                                                     \
    X(void, TexCoordPointer, GLint, GLenum, GLsizei, const void*)                                                  \
    X(void, DrawArrays, GLenum, GLint, GLsizei)                                                                    \
    X(void, DrawElements, GLenum, GLsizei, GLenum, const void*)                                                    \
    X(void, PixelStorei, GLenum, GLint)                                                                            \
    X(void, Viewport, GLint, GLint, GLsizei, GLsizei)                                                              \
    X(void, Scissor, GLint, GLint, GLsizei, GLsizei)                                                               \
    X(void, GetIntegerv, GLenum, GLint*)                                                                           \
    X(void, GetBooleanv, GLenum, GLboolean*)                                                                       \
    X(const GLubyte*, GetString, GLenum)                                                                           \
    X(void, ReadPixels, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)                                     \
    X(void, DrawPixels, GLsizei, GLsizei, GLenum, GLenum, const void*)                                             \
    X(void, CopyPixels, GLint, GLint, GLsizei, GLsizei, GLenum)                                                    \
    X(void, RasterPos3f, GLfloat, GLfloat, GLfloat)                                                                \
    X(void, Color4f, GLfloat, GLfloat, GLfloat, GLfloat)                                                           \
    X(void, ReadBuffer, GLenum)                                                                                    \
    X(void, DrawBuffer, GLenum)                                                                                    \
    X(void, Finish)                                                                                                \
    X(GLenum, GetError)                                                                                            \
    X(void, ActiveTexture, GLenum)                                                                                 \
    X(void, ClientActiveTexture, GLenum)                                                                           \
    X(void, CompressedTexImage2D, GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)            \
    X(void, CompressedTexSubImage2D, GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*)  \
    X(void, WindowPos2i, GLint, GLint)

// Frame-buffer objects (OpenGL 3.0 or ARB_framebuffer_object): the faster frame-buffer copies.
#define VD_GL_OPTIONAL_FUNCTIONS(X)                                                                                \
    X(void, GenFramebuffers, GLsizei, GLuint*)                                                                     \
    X(void, DeleteFramebuffers, GLsizei, const GLuint*)                                                            \
    X(void, BindFramebuffer, GLenum, GLuint)                                                                       \
    X(void, FramebufferRenderbuffer, GLenum, GLenum, GLenum, GLuint)                                               \
    X(GLenum, CheckFramebufferStatus, GLenum)                                                                      \
    X(void, GenRenderbuffers, GLsizei, GLuint*)                                                                    \
    X(void, DeleteRenderbuffers, GLsizei, const GLuint*)                                                           \
    X(void, BindRenderbuffer, GLenum, GLuint)                                                                      \
    X(void, RenderbufferStorage, GLenum, GLenum, GLsizei, GLsizei)                                                 \
    X(void, BlitFramebuffer, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)

struct sGLFunctions {
#define VD_GL_MEMBER(ret, name, ...) ret (*name)(__VA_ARGS__) = nullptr;
    VD_GL_REQUIRED_FUNCTIONS(VD_GL_MEMBER)
    VD_GL_OPTIONAL_FUNCTIONS(VD_GL_MEMBER)
#undef VD_GL_MEMBER

    // True when every required entry point is there.
    bool HasRequired() const;
    // True when the frame-buffer object entry points are there.
    bool HasFramebufferObjects() const;
};

// The table the driver calls through. Until LoadGLFunctions or SetGLFunctions it is empty.
const sGLFunctions& GL();

// Fills the table from the current context through `lookup` (the platform's GL entry-point lookup
// when null). False when a required entry point is missing; the table is filled anyway.
bool LoadGLFunctions(void* (*lookup)(const char* name) = nullptr);
// Makes `table` the one GL() answers (a copy is kept); for tests.
void SetGLFunctions(const sGLFunctions& table);
