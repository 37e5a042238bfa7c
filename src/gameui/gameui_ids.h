// Resource keys and ids the game's first screens share with the starter data: their UI scripts (type
// 0, group 0x96a006b0), the windows made from them, and the pictures they show.
#pragma once

#include "ground/types.h"

namespace nVX9GameUI {

inline constexpr uint32 kScriptGroup = 0x96a006b0;
// The splash picture's window (shown by the intro and by the splash screen) and the maker's logo.
inline constexpr uint32 kSplashScript = 0x8aa9aa14;
inline constexpr uint32 kLogoScript = 0xaaaaf3d1;
inline constexpr uint32 kScreenScriptWindowID = 0xaaa9c9d9;
// The start-up configuration dialog.
inline constexpr uint32 kConfigDialogScript = 0x4a7d20b1;
inline constexpr uint32 kConfigDialogWindowID = 0x4a7d20b2;

// Image resources.
inline constexpr uint32 kImageType = 0x856ddbac;

} // namespace nVX9GameUI
