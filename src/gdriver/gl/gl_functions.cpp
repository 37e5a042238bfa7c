#include "gdriver/gl/gl_functions.h"

#include "platform/desktop/gl_window.h"

namespace {

sGLFunctions gFunctions;

} // namespace

bool sGLFunctions::HasRequired() const {
#define VD_GL_PRESENT(ret, name, ...) &&name != nullptr
    return true VD_GL_REQUIRED_FUNCTIONS(VD_GL_PRESENT);
#undef VD_GL_PRESENT
}

bool sGLFunctions::HasFramebufferObjects() const {
#define VD_GL_PRESENT(ret, name, ...) &&name != nullptr
    return true VD_GL_OPTIONAL_FUNCTIONS(VD_GL_PRESENT);
#undef VD_GL_PRESENT
}

const sGLFunctions& GL() {
    return gFunctions;
}

bool LoadGLFunctions(void* (*lookup)(const char* name)) {
    if (lookup == nullptr)
        lookup = &platform::GLProcAddress;
    sGLFunctions table;
#define VD_GL_LOAD(ret, name, ...) table.name = reinterpret_cast<decltype(table.name)>(lookup("gl" #name));
    VD_GL_REQUIRED_FUNCTIONS(VD_GL_LOAD)
    VD_GL_OPTIONAL_FUNCTIONS(VD_GL_LOAD)
#undef VD_GL_LOAD
    // Contexts that offer the frame-buffer objects only as the older extension name them so.
    if (!table.HasFramebufferObjects()) {
#define VD_GL_LOAD_EXT(ret, name, ...)                                                                             \
    if (table.name == nullptr)                                                                                     \
        table.name = reinterpret_cast<decltype(table.name)>(lookup("gl" #name "EXT"));
        VD_GL_OPTIONAL_FUNCTIONS(VD_GL_LOAD_EXT)
#undef VD_GL_LOAD_EXT
    }
    gFunctions = table;
    return gFunctions.HasRequired();
}

void SetGLFunctions(const sGLFunctions& table) {
    gFunctions = table;
}
