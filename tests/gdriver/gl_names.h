#pragma once
// The GL objects alive on the current context, counted by asking the GL about each name in turn
// (glIsTexture, glIsFramebuffer, glIsRenderbuffer): the driver draws with these three kinds only.
// A texture or frame buffer left behind by an operation the player repeats fills the video memory
// at last, and no heap count sees it.
//
// A name counts once an object was made for it (bound at least once). Names are probed from 1 to
// well past the highest the GL hands out now, so the count holds however the GL reuses names.
#include <GL/gl.h>

#include <ostream>

#include "platform/desktop/gl_window.h"

struct GLNames {
    int textures = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    bool counted = false; // false without a context that answers

    static GLNames Now() {
        using IsName = GLboolean (*)(GLuint);
        using MakeNames = void (*)(GLsizei, GLuint*);
        using DropNames = void (*)(GLsizei, const GLuint*);
        GLNames now;
        if (!platform::HasGLContext())
            return now;
        const auto isTexture = reinterpret_cast<IsName>(platform::GLProcAddress("glIsTexture"));
        const auto isFramebuffer = reinterpret_cast<IsName>(platform::GLProcAddress("glIsFramebuffer"));
        const auto isRenderbuffer = reinterpret_cast<IsName>(platform::GLProcAddress("glIsRenderbuffer"));
        const auto genTextures = reinterpret_cast<MakeNames>(platform::GLProcAddress("glGenTextures"));
        const auto deleteTextures = reinterpret_cast<DropNames>(platform::GLProcAddress("glDeleteTextures"));
        if (!isTexture || !genTextures || !deleteTextures)
            return now;
        GLuint probe = 0;
        genTextures(1, &probe);
        deleteTextures(1, &probe);
        const GLuint last = (probe > 8192 ? probe : 8192) + 8192;
        for (GLuint name = 1; name <= last; ++name) {
            now.textures += isTexture(name) ? 1 : 0;
            if (isFramebuffer)
                now.framebuffers += isFramebuffer(name) ? 1 : 0;
            if (isRenderbuffer)
                now.renderbuffers += isRenderbuffer(name) ? 1 : 0;
        }
        now.counted = true;
        return now;
    }

    friend bool operator==(const GLNames&, const GLNames&) = default;
};

inline void PrintTo(const GLNames& n, std::ostream* os) {
    *os << n.textures << " textures, " << n.framebuffers << " frame buffers, " << n.renderbuffers
        << " render buffers";
}
