// Translation of the platform's key scan codes (SDL scancodes: physical key positions) into PC
// virtual-key codes, the key numbers the game's windows and accelerators are written against.
//
// The table starts from the US layout's meaning of each position and is adapted to the keyboard
// layout in use and the game's language on its first use, and again after the layout changes, so
// that digits, letters and the punctuation keys '+', ',', '-' and '.' give the virtual keys a player
// of that layout expects:
//   1. the unshifted character is a digit: that digit's code;
//   2. the shifted character is a digit: that digit's code;
//   3. English: the unshifted, else the shifted, character is '+', ',', '-' or '.': the character
//      code + 0x90 (0xbb, 0xbc, 0xbd, 0xbe);
//   4. German: unshifted '-' gives 0xdb, '+' 0xdd, ',' 0xbc, '.' 0xbe;
//   5. French: unshifted or shifted '+' gives 0xbb, ',' 0xbe, '-' 0xdf, '.' 0xbf;
//   6. the shifted character is a capital letter: that letter's code.
// The first rule that matches sets the entry; rules 1 to 5 apply only to the keys of the typing
// block (letters, digits and punctuation), rule 6 to every key. A key no rule sets keeps its US
// value.
#pragma once

#include <functional>

#include "ground/types.h"

namespace platform {

// Scan codes run from 0 to kScanCodeCount - 1.
inline constexpr uint32 kScanCodeCount = 512;

// Game language ids the adaptation knows; any other id takes none of the language rules.
inline constexpr int32 kKeyLanguageEnglish = 1;
inline constexpr int32 kKeyLanguageFrench = 3;
inline constexpr int32 kKeyLanguageGerman = 4;

struct VirtualKeyTable {
    uint8 keys[kScanCodeCount] = {};
};

// The character a key gives on a layout, unshifted or with Shift only (0 when none or when it is
// not a single ASCII character).
using KeyboardLayout = std::function<uint32(uint32 scanCode, bool shifted)>;

// The US meaning of every scan code.
VirtualKeyTable BaseVirtualKeyTable();
// Applies the rules above to the table for the language and layout.
void AdaptVirtualKeyTable(VirtualKeyTable& table, int32 language, const KeyboardLayout& layout);
// The layout SDL reports (its key code for each scancode; a letter's shifted form is its capital;
// SDL gives no other shifted characters).
uint32 SdlLayoutCharacter(uint32 scanCode, bool shifted);

// The language the table is adapted for on its first use (English until set).
void SetVirtualKeyLanguage(int32 language);
// Forgets the adapted table, so the next lookup adapts it again (the frame loop, when SDL tells of
// another keyboard layout; tests). Main thread, as every lookup is: keys are looked up only as the
// frame loop and the nested loops translate the key events they dispatch, so that no lookup reads
// the table while it is adapted again. (A lookup reads it outside the lock once it is adapted; the
// lock only keeps two first uses from adapting it together.)
void ResetVirtualKeyTable();

} // namespace platform

// The PC virtual key of a scan code, from the table adapted to the current layout and language; 0
// for a key without one or a scan code out of range. Main thread (see ResetVirtualKeyTable).
uint32 MacScanCodeToPCVirtual(uint32 scanCode);
