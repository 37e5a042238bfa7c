// The drawing tests run on Mesa, which draws much that another driver refuses or draws wrongly: a
// wrong enum, a call in the wrong state. While a drawing test runs, its GL context is a debug
// context with the driver's messages on (platform/desktop/gl_debug_output.h), and an error the
// driver reports for the game's calls fails the test, with the driver's words on the standard error.
// Begin before the context is made; End once drawing is done (the variable is given back).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/desktop/gl_debug_output.h"

class GLErrorsChecked {
public:
    void Begin() {
        if (mStartErrors)
            return;
        const char* asked = std::getenv("VELDRANE_GL_DEBUG");
        mAsked = asked ? std::optional<std::string>(asked) : std::nullopt;
        ::setenv("VELDRANE_GL_DEBUG", "1", 1);
        mStartErrors = platform::GLDebugErrorCount();
    }
    void End() {
        if (!mStartErrors)
            return;
        const int32 errors = platform::GLDebugErrorCount() - *mStartErrors;
        EXPECT_EQ(errors, 0)
            << "the OpenGL driver reported errors for the calls drawn (\"gl-debug\" lines above)";
        if (mAsked)
            ::setenv("VELDRANE_GL_DEBUG", mAsked->c_str(), 1);
        else
            ::unsetenv("VELDRANE_GL_DEBUG");
        mStartErrors.reset();
    }

private:
    std::optional<int32> mStartErrors;
    std::optional<std::string> mAsked;
};
