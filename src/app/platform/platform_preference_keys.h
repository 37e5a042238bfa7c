// The keys of the platform preference store (os/preferences_store.h) that start-up reads and
// writes. Booleans are stored as "0"/"1", integers as decimal text.
#pragma once

inline constexpr const char* kFirstTimeKey = "first-time";
inline constexpr const char* kShowIntroKey = "intro-movie";
inline constexpr const char* kWindowModeKey = "window-mode";
inline constexpr const char* kFullscreenModeKey = "fullscreen-mode";
inline constexpr const char* kCustomResolutionKey = "custom-resolution";
inline constexpr const char* kCustomWidthKey = "custom-width";
inline constexpr const char* kCustomHeightKey = "custom-height";
inline constexpr const char* kUse32ZBufferKey = "32-bit-z-buffer";
inline constexpr const char* kUseVertexArray = "vertex-array";
inline constexpr const char* kShowFps = "show-fps";
inline constexpr const char* kUseITunesKey = "use-itunes";
inline constexpr const char* kITunesPlaylistKey = "itunes-playlist";
inline constexpr const char* kITunesShuffleKey = "itunes-shuffle";
inline constexpr const char* kITunesRepeatKey = "itunes-repeat";
