// The application's title and the file names its parts share: the title is also the name of its
// ini and preferences files when the program's own name is unknown, and code plug-ins are the
// shared libraries of the plug-in folders.
#pragma once

inline constexpr const char SZ_DEFAULT_APP_TITLE[] = "Veldrane 4";
inline constexpr const char SZ_PLUGIN_EXTENSION[] = ".so";
// The folder-listing filter that picks the code plug-ins.
inline constexpr const char SZ_PLUGIN_EXTENSION_FILTER[] = "*.so";
