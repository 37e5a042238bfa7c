// Font records and font files on arbitrary bytes: the glue refuses a damaged record or hands the
// font to FreeType, which refuses it or opens it; an opened font then measures, breaks and draws
// text in every antialiasing mode, its glyphs cached and blended within their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/fonts/freetype_glue.h"
#include "ui/fonts/kw_font.h"

namespace {

const char kText[] = "AB ab\nBA g\xC3\xA9\xE2\x80\xA6 W";

void Exercise(const std::string& path) {
    static cKWBuffer* surface = [] {
        auto* b = new cKWBuffer;
        b->AddRef();
        b->Init(48, 32, MakeColorType(9));
        return b;
    }();
    for (int32 mode : {1, 2, 3}) {
        cKWFont* font = new cKWFont;
        font->AddRef();
        font->SetFilePath(cJNString(path.c_str()));
        font->SetSize(mode == 2 ? 7 : 15);
        font->SetStyle(mode == 3 ? cIKWFont::kStyleUnderline | cIKWFont::kStyleStrikeout : 0, true);
        font->SetAntialiasing(mode);
        if (font->Init()) {
            const uint32 n = uint32(sizeof kText - 1);
            font->GetStringWidth(kText, n);
            font->CalculateNumberOfLines(kText, n, 20);
            font->DrawTextParagraph(surface, cJNRect(-3, -2, 40, 30), kText, n, 1, 0xFFFFFFFF,
                                    cIKWFont::kNoBackground, nullptr, nullptr);
        }
        font->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nKWFontGlue::cFace face;
    if (nKWFontGlue::OpenFaceFromMemory(data, size, 0, face) != 0)
        return 0;
    face.Close();
    // The font itself opens by path: the same bytes through a file.
    static const std::string path = "/tmp/font_record_fuzz_" + std::to_string(getpid()) + ".qzf";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (written)
        Exercise(path);
    std::remove(path.c_str());
    return 0;
}
