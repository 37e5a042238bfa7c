// Font style lines on arbitrary text: every line reads into a style (fields, attributes, numbers
// and colours) without reading past its text, and the style sets up a font of the font system,
// whose settings stay in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/core/kw_framework.h"
#include "ui/fonts/font_style_spec.h"
#include "ui/fonts/kw_font.h"
#include "ui/fonts/kw_font_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cKWFont* font = [] {
        auto* f = new cKWFont;
        f->AddRef();
        f->SetFilePath(cJNString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        f->SetSize(12);
        f->Init();
        return f;
    }();
    const cJNString line(reinterpret_cast<const char*>(data), uint32(size));
    const tFontStyleSpec spec = ParseFontStyleSpecification(line);
    ApplyFontStyle(font, spec);
    float x = 0, y = 0;
    font->GetScaling(x, y);
    if (!(x >= 0.01f && x <= 1000.0f) || !(font->GetAntialiasingGammaCorrection() <= 10.0f))
        __builtin_trap();
    // Put the font back for the next line (a large scale would make every glyph a hollow square).
    font->SetScaling(1.0f, 1.0f);
    font->SetAdvanceScaling(1.0f, 1.0f);
    font->GetStringWidth("Ag", 2);
    // The whole path through a framework's font system, which has one face.
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        auto* fonts = new cKWFontSys;
        fw->AddSystemService(fonts);
        fonts->Init();
        fonts->AddFont(cJNString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        return fw;
    }();
    (void)framework;
    uint32 id = 0;
    if (spec.size <= 64) { // larger sizes only cost time
        if (cIKWFont* made = CreateFontStyleFromSpecification(line, id)) {
            void* out = nullptr;
            if (JNGetFramework()->GetSystemService(kKWFontSysServiceID, kIKWFontSysIID, &out)) {
                static_cast<cIKWFontSys*>(out)->FontRelease(made);
                static_cast<cIKWFontSys*>(out)->Release();
            }
        }
    }
    return 0;
}
