// A picture of the input-method windows over a field, drawn through the toolkit's painting into the
// memory screen with DejaVu Sans and compared pixel for pixel with a picture reviewed once by eye:
// the composition with its red caret and underlines (single under converted characters, double under
// the target clause), and the candidate window turned to its second page with the selection shown.
#include <gtest/gtest.h>

#include "../control_pictures.h"
#include "../controls_world.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

using namespace ctltest;

Picture Crop(const Picture& whole, const cJNRect& r) {
    Picture out;
    out.width = uint32(r.Width());
    out.height = uint32(r.Height());
    for (int32 y = r.top; y < r.bottom; ++y)
        for (int32 x = r.left; x < r.right; ++x)
            out.pixels.push_back(whole.pixels[size_t(y) * whole.width + size_t(x)]);
    return out;
}

class IMEDrawing : public ControlsWorld {
protected:
    IMEDrawing() : ControlsWorld(320, 280) {
        font = SansFont(13);
        controls->SetSystemFont(0x68963c4c, font);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 280));
        backdrop->onPaint = [](uitest::ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        field = AddProbe("field", cJNRect(10, 10, 200, 44), backdrop);
        field->onPaint = [](uitest::ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xffe8e4d8u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        server = new cKWWinIMEServer;
        fw->AddSystemService(server);
        server->Init();
        proxy = new cKWWinIMEProxy;
        proxy->Init();
        proxy->SetCompositionFont(font);
        proxy->SetCandidateListFont(font);
    }
    ~IMEDrawing() override {
        proxy->Shutdown();
        server->Shutdown();
        fw->RemoveSystemService(server);
    }
    cJNAutoRefCount<cIKWFont> font;
    uitest::ProbeWin* backdrop = nullptr;
    uitest::ProbeWin* field = nullptr;
    cKWWinIMEServer* server = nullptr;
    cJNAutoRefCount<cKWWinIMEProxy> proxy;
};

TEST_F(IMEDrawing, CompositionWithUnderlinesAndAPagedCandidateList) {
    manager->KWSetFocus(field);
    server->OnComposition("kanji henkan", 5);
    auto* composition = static_cast<cKWWinIMEComposition*>(static_cast<cKWWin*>(proxy->GetCompositionWin()));
    ASSERT_NE(composition, nullptr);
    // The input method marks "kanji" as the target clause and "henkan" as converted.
    const char16_t text[] = u"kanji henkan";
    const uint8 attributes[] = {2, 2, 2, 2, 2, 0, 1, 1, 1, 1, 1, 1};
    cKWIMECompositionStringData record{text, attributes, 12, 5, 0};
    composition->SetCompositionString(&record);

    std::vector<std::u16string> list;
    for (const char16_t* c : {u"kanji", u"Kanji", u"KANJI", u"kan ji", u"kanjii", u"kanjo", u"kenji", u"kinji",
                              u"konji", u"kanja", u"kanju", u"kanjie"})
        list.push_back(c);
    server->OnCandidates(list, 10);
    ASSERT_NE(proxy->GetCandidateListWin(), nullptr);
    manager->Plot();
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "ime_windows"), "");
}

// A composition typed into a dark-blue text edit on a parchment field takes the field's look: blue
// text and underlines on the field's fill. Then the same in Korean: the edit's highlighted text
// (pale yellow) on the grey highlight, with no underlines.
TEST_F(IMEDrawing, TheCompositionLooksLikeItsFieldAndShowsKoreanHighlighted) {
    auto* edit = new cKWWinTextEdit;
    edit->SetArea(cJNRect(10, 150, 230, 172));
    ASSERT_TRUE(backdrop->ChildAdd(edit));
    edit->SetFont(font);
    edit->SetColor(cIKWWinTextEditControl::kColorText, 0xff1a3a8au);
    edit->SetColor(cIKWWinTextEditControl::kColorHighlightedText, 0xffffe070u);
    edit->SetFillColorRGB(0xf4ecd8);
    edit->SetText("Town ", 5, false);
    manager->KWSetFocus(edit);
    server->OnComposition("kanji henkan", 5);
    auto* composition = static_cast<cKWWinIMEComposition*>(static_cast<cKWWin*>(proxy->GetCompositionWin()));
    ASSERT_NE(composition, nullptr);
    const char16_t text[] = u"kanji henkan";
    const uint8 attributes[] = {2, 2, 2, 2, 2, 0, 1, 1, 1, 1, 1, 1};
    for (const auto& [language, name] :
         {std::pair<uint32, const char*>{0, "ime_field_look"}, {20, "ime_korean"}}) {
        cKWIMECompositionStringData record{text, attributes, 12, 5, language};
        cKWMessage changed{nKWIMEMsg::kCompositionChanged, reinterpret_cast<uintptr_t>(&record), 0, 0};
        composition->DoMessage(changed);
        manager->Plot();
        EXPECT_EQ(CompareWithExpected(Crop(PictureOf(screen.pixels), cJNRect(0, 140, 240, 200)), name), "");
    }
}

} // namespace
