// The vocabularies of the flat rectangle, static text, button, bitmap window, slider and scroll
// bar: for each, a table of window tags and the calls they make on the control, then round trips
// through the writer.
#include <gtest/gtest.h>

#include "ui/script/fakes/vocabulary_world.h"

namespace uiscripttest {
namespace {

class BasicControlsVocabularyTest : public VocabularyWorld {};

TEST_F(BasicControlsVocabularyTest, FlatRectangleWords) {
    Check<FakeFlatRect>(
        "KWWinFlatRect",
        {
            {"", {"SetOutlineFlags(0)"}},
            {"style=left style=bottom", {"SetOutlineFlags(9)"}},
            {"style=lrb style=raised style=bogus style=7", {"SetOutlineFlags(29)"}},
            {"style=sunken colortop=(1,2,3) colorbottom=(300,0,0)",
             {"SetOutlineFlags(32)", "SetOutlineColor(1,1,2,3)", "SetOutlineColor(3,44,0,0)"}},
        });
}

TEST_F(BasicControlsVocabularyTest, StaticTextWords) {
    Check<FakeText>("KWWinText",
                    {
                        {"", {"SetGutters(0,0)"}},
                        {"notify=yes wrapped=1 opaque=no",
                         {"SetWinTextFlag(1,true)", "SetWinTextFlag(2,true)", "SetWinTextFlag(4,false)",
                          "SetGutters(0,0)"}},
                        {"font=3 forecolor=(255,0,0) bkgcolor=(0,0,255) gutters=(2,-3) textoffsets=(300,4)",
                         {"SetFontStyle(3)", "SetTextColor(0,0xffff0000)", "SetTextColor(1,0xff0000ff)",
                          "SetGutters(2,-3)", "SetTextOffsets(44,4)"}},
                        {"font=\"Serif\" align=center", {"SetGutters(0,0)", "SetAlignment(4)"}},
                        {"align=left", {"SetGutters(0,0)", "SetAlignment(61446)"}},
                        {"align=rightbottom autofit",
                         {"SetGutters(0,0)", "FitWindowToText(false,false)", "SetAlignment(8)",
                          "FitWindowToText(false,false)"}},
                    });
    FakeText* text = Build<FakeText>("KWWinText", "opaque=no winflag_pbufftrans=no");
    EXPECT_FALSE(text->GetFlag(cIKWWin::kWinFlagPBuffTrans)); // pass 2 of the common keys comes last
}

TEST_F(BasicControlsVocabularyTest, ButtonWords) {
    resources.texts[cKWPersistResourceKey(0x2026960b, 1, 2)] = "From res";
    Check<FakeButton>(
        "KWWinBtn",
        {
            {"",
             {"SetFont(font)", "SetStyle(0,null,null)", "SetTipPlacementType(0x1000000)", "SetSoundID(0,0)",
              "SetSoundID(1,0)"}},
            {"style=checkbox fill=no tipsdelay=no tipstimeout=yes toggle=on",
             {"SetBtnFlag(1,true)", "SetBtnFlag(16,true)", "SetBtnFlag(512,true)", "SetBtnFlag(1024,false)",
              "SetFont(font)", "SetStyle(4,null,null)", "SetTipPlacementType(0x1000000)", "SetSoundID(0,0)",
              "SetSoundID(1,0)"}},
            {"font=\"Serif\" gutters=(2,3) image={00000001,00000002} style=standard align=right",
             {"SetGutters(2,3)", "SetStyle(2,image,(0,0,4,3))", "SetCaptionStyle(2)",
              "SetTipPlacementType(0x1000000)", "SetSoundID(0,0)", "SetSoundID(1,0)"}},
            {"font=3 gutters=\"(1,2,3,4)\" image={00000001,00000003} tiptext=\"Tip\" "
             "tipres={00000001,00000002} "
             "tipoffsets=(5,6) tipflag=7 btnclicksnd={0000000a,0000000b} btnupsnd=5 showcaption=no",
             {"SetBtnFlag(4,false)", "SetFontStyle(3)", "SetGutters(1,2,3,4)", "SetStyle(0,null,null)",
              "SetTipText(\"Tip\")", "SetTipText(\"From res\")", "SetTipPlacementOffsets(5,6)",
              "SetTipPlacementType(7)", "SetSoundID(0,11)", "SetSoundID(1,0)", "SetBtnFlag(4,false)"}},
            {"gutters=\"(1,2,3)\" style=radio",
             {"SetFont(font)", "SetStyle(0,null,null)", "SetTipPlacementType(0x1000000)", "SetSoundID(0,0)",
              "SetSoundID(1,0)"}},
        });
    FakeButton* b = Build<FakeButton>("KWWinBtn", "tipres={00000001,00000002}");
    EXPECT_EQ(b->tip->str(), "From res");
}

TEST_F(BasicControlsVocabularyTest, BitmapSliderAndScrollBarWords) {
    Check<FakeBitmap>("KWWinBMP",
                      {
                          {"", {"SetWinBMPFlag(16,false)"}},
                          {"alpha=300 notify=yes edgeimage=1 imagerect=(1,2,3,4)",
                           {"SetAlphaBlending(true,1.000)", "SetWinBMPFlag(1,true)", "SetWinBMPFlag(8,true)",
                            "SetImageArea((1,2,3,4))", "SetWinBMPFlag(16,true)"}},
                          {"alpha=51 image={00000001,00000002} transparentbkg=0",
                           {"SetAlphaBlending(true,0.200)", "SetWinBMPFlag(2,false)", "SetBMP(image)",
                            "SetWinBMPFlag(16,false)"}},
                      });
    // An image sizes the window to it before Init; "area", read after the class's keys, wins.
    EXPECT_EQ(*Build<FakeBitmap>("KWWinBMP", "image={00000001,00000002}")->GetArea(), cJNRect(0, 0, 4, 3));
    EXPECT_EQ(*Build<FakeBitmap>("KWWinBMP", "area=(5,5,100,100) image={00000001,00000002}")->GetArea(),
              cJNRect(5, 5, 100, 100));
    Check<FakeSlider>(
        "KWWinSlider",
        {
            {"minmaxvalue=(100,10) direction=vertical initvalue=500",
             {"SetMaximumValue(100)", "SetMinimumValue(10)", "SetDirection(2)", "SetValue(500)"}},
            // A bare -5 is text, no number: the value is not set.
            {"direction=horizontal image={00000001,00000002} imagerect=(0,0,2,2) initvalue=-5",
             {"SetDirection(1)", "SetImage(image,(0,0,2,2))"}},
            {"initvalue=0xfffffffb", {"SetValue(-5)"}},
            {"direction=7 image={00000009,00000002}", {"SetDirection(1)"}},
        });
    Check<FakeScrollbar>(
        "KWWinScrollbar",
        {
            {"minmaxvalue=(9,-3) direction=vertical pagesize=10 linesize=2 linepagecount=(4,5)",
             {"SetMinMax(-3,9)", "SetOrientation(2)", "SetPageSize(10)", "SetLineSize(2)",
              "SetLineAndPageCount(4,5)"}},
            {"image={00000001,00000002} initvalue=3", {"ImageSetup((0,0,4,3),image,0)", "SetValue(3)"}},
        });
}

TEST_F(BasicControlsVocabularyTest, RoundTripsGiveTheSameText) {
    for (const char* script : {
             "<LEGACY clsid=KWWinFlatRect id=0x10 area=(1,2,3,4) fillcolor=(1,2,3) style=lrb style=nofill "
             "colorleft=(9,8,7)>",
             "<LEGACY clsid=KWWinText caption=\"A text\" font=9 align=centerbottom notify=yes "
             "forecolor=(1,2,3) "
             "gutters=(2,3) textoffsets=(-1,1) autofit comments=\"note\" commentsmm=\"moved\">",
             "<LEGACY clsid=KWWinText align=0x20 font=7 opaque=no winflag_enabled=no winflag_sortable=yes>",
             "<LEGACY clsid=KWWinBtn iid=IKWWinBtn id=0x00001234 area=(10,10,90,30) style=toggle toggle=on "
             "fill=no "
             "font=3 colorfonthilitedbkg=(4,5,6) gutters=(1,2,3,4) tiptext=\"tip\" tipoffsets=(1,1) "
             "tipflag=0x20 "
             "align=left image={00000001,00000002} btnclicksnd={00000003,00000004} "
             "tipres={00000005,00000006}>",
             "<LEGACY clsid=KWWinBMP image={00000001,00000002} imagerect=(0,0,2,2) alpha=128 notify=yes>",
             "<LEGACY clsid=KWWinBMP alpha=255 edgeimage=yes>",
             "<LEGACY clsid=KWWinSlider minmaxvalue=(-10,10) direction=vertical initvalue=-4 "
             "image={00000001,00000009}>",
             "<LEGACY clsid=KWWinScrollbar minmaxvalue=(0,50) pagesize=5 linesize=1 linepagecount=(3,4) "
             "initvalue=7 direction=vertical>",
         }) {
        const std::string written = RoundTrip(script);
        EXPECT_EQ(written.rfind("<LEGACY clsid=KWWin", 0), 0u) << written;
    }
}

} // namespace
} // namespace uiscripttest
