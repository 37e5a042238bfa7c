// The program's version text, fixed when the program is built. The build may pass it as
// VELDRANE_VERSION_TEXT (a string literal, e.g. the project version); otherwise the text below is
// used. This is the one place the version is written down. (The program's name is the platform
// layer's ApplicationName.)
#pragma once

#ifndef VELDRANE_VERSION_TEXT
#define VELDRANE_VERSION_TEXT "0.1.0"
#endif

// The short version text ("major.minor.patch").
inline constexpr const char* kVeldraneVersionText = VELDRANE_VERSION_TEXT;
