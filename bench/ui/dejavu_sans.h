// DejaVu Sans, the face the UI benchmarks draw their text with, read from the system's copy: a font
// the caller made (and holds as it likes) loaded at a pixel size with an antialiasing mode, in the
// game's code page.
#pragma once

#include "ui/fonts/kw_font.h"
#include "util/text/jn_string.h"

namespace benchtoolkit {

inline constexpr char kDejaVuSansPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline void LoadDejaVuSans(cKWFont& font, uint32 size, int32 antialiasing) {
    font.SetFilePath(cJNString(kDejaVuSansPath));
    font.SetSize(size);
    font.SetCodePage(8);
    font.SetAntialiasing(antialiasing);
    font.Init();
}

} // namespace benchtoolkit
