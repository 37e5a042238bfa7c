// What the application hands the window toolkit before the first window shows: the control
// manager's 19 default colours, the font set (font folders, fonts that do not suit East Asian or
// Thai texts taken away), the two system fonts, the aliases and named font styles of
// "FontStyle.ini", the 15 system bitmaps, the cursors of the chosen cursor depth and the 8 default
// texts. Every service may be missing: a step whose service is absent is skipped, and a missing
// picture, cursor or text is skipped alone.
//
// The tables and the choices that depend on nothing but their inputs are exposed for tests.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWCmdLine;

namespace nVX9WinCtrlSetup {

struct tColor {
    uint32 id;
    uint8 r, g, b;
};
struct tSystemBitmap {
    uint32 instance;
    uint32 ids[2]; // the second is 0 when the picture serves one id
};
struct tDefaultText {
    uint32 id;
    uint32 stringInstance; // 0: the ellipsis
};

inline constexpr uint32 kSystemBitmapGroup = 0x46a006b0;
inline constexpr uint32 kDefaultTextGroup = 0x6a231eaa;
inline constexpr uint32 kCursorResourceType = 0xaa5c3144;
// The system font the tool tips use, which the application points at the standard control font.
inline constexpr uint32 kToolTipFont = 0xa2cae9df;
inline constexpr uint32 kStandardFont = 0x68963c4c;

extern const tColor kColors[19];
extern const tSystemBitmap kSystemBitmaps[15];
extern const tDefaultText kDefaultTexts[8];

// The group of the cursor resources for the render property kCursorType.
uint32 CursorDepthGroup(int32 cursorType);
// The cursor type a "cursors" switch value names (letter case ignored); false for any other value.
bool CursorTypeFromSwitch(const cJNString& value, int32& cursorType);
// True for the cursors left out while custom cursors are off.
bool IsLeftOutWithoutCustomCursors(uint32 instance);
// The lower-case texts whose fonts go for the language; empty for languages that keep every font.
// `thaiFontAdded` and `koreanFontAdded` say whether the system font of that language was added.
std::vector<std::string> FontRemovalTexts(uint32 language, bool thaiFontAdded, bool koreanFontAdded);

struct tFolders {
    cJNString plugins; // with a trailing '/'
    cJNString data;    // with a trailing '/'
};

// The whole set-up, in order. `commandLine` may be null.
void SetupWinCtrlMgr(const tFolders& folders, const cIKWCmdLine* commandLine);
// Fonts of the plug-in and data folders, and the removals of the current language.
void SetupFontSet(const tFolders& folders);
// Reads "Font Aliases" and "Font Styles" of the ini file at `path`; false when it cannot be read.
bool ReadFontStyleIni(const cJNString& path);

} // namespace nVX9WinCtrlSetup
