#include "gdriver/recording_gl.h"

#include <cstring>
#include <map>
#include <type_traits>

namespace {

template <typename T>
double AsNumber(T value) {
    if constexpr (std::is_pointer_v<T>)
        return 0.0;
    else
        return double(value);
}

// How many floats lie behind the float pointer of a call.
size_t FloatCount(const std::string& name, const std::vector<double>& args) {
    if (name == "LoadMatrixf" || name == "MultMatrixf")
        return 16;
    if (name == "Materialfv" || name == "LightModelfv" || name == "TexEnvfv")
        return 4;
    if (name == "Fogfv")
        return args.empty() || args[0] != GL_FOG_COLOR ? 1 : 4;
    return 0;
}

template <typename T>
void CaptureFloats(T value, size_t count, std::vector<float>& out) {
    if constexpr (std::is_same_v<T, const GLfloat*>) {
        if (value && out.empty())
            out.assign(value, value + count);
    }
}

template <typename R>
R Answer(const std::string& name, const std::vector<double>&) {
    if constexpr (std::is_same_v<R, void>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (std::is_same_v<R, GLenum>)
        return name == "CheckFramebufferStatus" ? GLenum(GL_FRAMEBUFFER_COMPLETE) : GLenum(0);
    else
        return R{};
}

template <typename F, const char* Name>
struct Recorder;

template <typename R, typename... A, const char* Name>
struct Recorder<R (*)(A...), Name> {
    static R Call(A... args) {
        RecordingGL& gl = RecordingGL::Get();
        GLCall call;
        call.name = Name;
        call.args = {AsNumber(args)...};
        const size_t count = FloatCount(call.name, call.args);
        if (count)
            (CaptureFloats(args, count, call.floats), ...);
        gl.calls.push_back(call);
        gl.history.push_back(call);
        return Answer<R>(call.name, call.args);
    }
};

#define VD_REC_NAME(ret, name, ...) constexpr char kName_##name[] = #name;
VD_GL_REQUIRED_FUNCTIONS(VD_REC_NAME)
#undef VD_REC_NAME

// Entry points that answer something.
void RecGetIntegerv(GLenum name, GLint* out) {
    RecordingGL& gl = RecordingGL::Get();
    gl.calls.push_back({"GetIntegerv", {double(name), 0}, {}});
    if (!out)
        return;
    if (name == GL_VIEWPORT)
        std::memcpy(out, gl.viewport, sizeof gl.viewport);
    else if (name == GL_MAX_TEXTURE_SIZE)
        *out = gl.maxTextureSize;
    else
        *out = 0;
}

void RecViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    RecordingGL& gl = RecordingGL::Get();
    gl.calls.push_back({"Viewport", {double(x), double(y), double(w), double(h)}, {}});
    gl.viewport[0] = x;
    gl.viewport[1] = y;
    gl.viewport[2] = w;
    gl.viewport[3] = h;
}

const GLubyte* RecGetString(GLenum name) {
    RecordingGL& gl = RecordingGL::Get();
    gl.calls.push_back({"GetString", {double(name)}, {}});
    const std::string* text = name == GL_VENDOR     ? &gl.vendor
                              : name == GL_RENDERER ? &gl.renderer
                              : name == GL_VERSION  ? &gl.version
                                                    : &gl.extensions;
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

void RecGenTextures(GLsizei n, GLuint* out) {
    RecordingGL& gl = RecordingGL::Get();
    gl.calls.push_back({"GenTextures", {double(n), 0}, {}});
    for (GLsizei i = 0; i < n; ++i)
        out[i] = gl.nextName++;
}

void RecGetBooleanv(GLenum name, GLboolean* out) {
    RecordingGL::Get().calls.push_back({"GetBooleanv", {double(name), 0}, {}});
    if (out)
        std::memset(out, 0, name == GL_COLOR_WRITEMASK ? 4 : 1);
}

sGLFunctions MakeTable() {
    sGLFunctions table;
#define VD_REC_SET(ret, name, ...) table.name = &Recorder<decltype(table.name), kName_##name>::Call;
    VD_GL_REQUIRED_FUNCTIONS(VD_REC_SET)
#undef VD_REC_SET
    table.GetIntegerv = &RecGetIntegerv;
    table.Viewport = &RecViewport;
    table.GetString = &RecGetString;
    table.GenTextures = &RecGenTextures;
    table.GetBooleanv = &RecGetBooleanv;
    return table;
}

const std::map<std::string, void*>& LookupTable() {
    static const std::map<std::string, void*> table = [] {
        const sGLFunctions functions = MakeTable();
        std::map<std::string, void*> names;
#define VD_REC_NAMED(ret, name, ...) names["gl" #name] = reinterpret_cast<void*>(functions.name);
        VD_GL_REQUIRED_FUNCTIONS(VD_REC_NAMED)
#undef VD_REC_NAMED
        return names;
    }();
    return table;
}

} // namespace

RecordingGL& RecordingGL::Get() {
    static RecordingGL gl;
    return gl;
}

void RecordingGL::Install() {
    SetGLFunctions(MakeTable());
    // A fresh recording, whatever strings or names the last test left in this one.
    *this = RecordingGL();
}

size_t RecordingGL::Count(const std::string& name) const {
    size_t n = 0;
    for (const GLCall& call : calls)
        n += call.name == name;
    return n;
}

std::vector<GLCall> RecordingGL::Named(const std::string& name) const {
    std::vector<GLCall> out;
    for (const GLCall& call : calls)
        if (call.name == name)
            out.push_back(call);
    return out;
}

size_t RecordingGL::CountWith(const std::string& name, double first) const {
    size_t n = 0;
    for (const GLCall& call : calls)
        n += call.name == name && !call.args.empty() && call.args[0] == first;
    return n;
}

size_t RecordingGL::Find(const std::string& name, size_t from) const {
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name)
            return i;
    return std::string::npos;
}

void* RecordingGLLookup(const char* name) {
    const auto& table = LookupTable();
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

// ---- FakeScreen ----

bool FakeScreen::GetDisplayBounds(int32 display, platform::DisplayBounds& bounds) {
    if (display > 0 && size_t(display) <= moreDisplays.size()) {
        bounds = moreDisplays[size_t(display) - 1].bounds;
        return true;
    }
    if (display != 0)
        return false;
    bounds = {0, 0, 1024, 768};
    return true;
}

std::vector<platform::DisplayMode> FakeScreen::GetDisplayModes(int32 display) {
    if (display > 0 && size_t(display) <= moreDisplays.size())
        return moreDisplays[size_t(display) - 1].modes;
    return display == 0 ? modes : std::vector<platform::DisplayMode>{};
}

bool FakeScreen::GetDesktopMode(int32 display, platform::DisplayMode& mode) {
    if (display != 0)
        return false;
    mode = desktop;
    return true;
}

bool FakeScreen::CreateMainWindow(const std::string& name, int32 display, int32 w, int32 h, bool fullScreen,
                                  int32 rate, std::string& error) {
    windowDisplay = display;
    refreshRate = rate;
    if (refuseWindows) {
        error = "no window today";
        return false;
    }
    if (refuseFullScreen && fullScreen) {
        error = "the display has no mode of " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    window = true;
    shown = false;
    title = name;
    width = w;
    height = h;
    return true;
}

void FakeScreen::DestroyMainWindow() {
    window = false;
    shown = false;
    context = false;
}

void FakeScreen::SetMainWindowSize(int32 w, int32 h) {
    width = w;
    height = h;
}

bool FakeScreen::GetMainWindowRect(platform::DisplayBounds& rect) {
    if (!window)
        return false;
    rect = {10, 20, width, height};
    return true;
}

bool FakeScreen::CreateGLContext(int32 depthBits, platform::GLContextInfo& info, std::string& error) {
    if (!window) {
        error = "no window";
        return false;
    }
    context = true;
    info.depthBits = depthBits;
    info.doubleBuffered = true;
    return true;
}

bool FakeScreen::ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version) {
    const RecordingGL& gl = RecordingGL::Get();
    vendor = gl.vendor;
    renderer = gl.renderer;
    version = gl.version;
    return true;
}
