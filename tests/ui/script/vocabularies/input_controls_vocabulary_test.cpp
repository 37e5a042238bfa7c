// The vocabularies of the text edit, list box, combo box, line input, option group and spinner:
// tables of window tags and the calls they make, then round trips through the writer.
#include <gtest/gtest.h>

#include "ui/script/fakes/vocabulary_world.h"

namespace uiscripttest {
namespace {

class InputControlsVocabularyTest : public VocabularyWorld {};

TEST_F(InputControlsVocabularyTest, TextEditWords) {
    Check<FakeTextEdit>(
        "KWWinTextEdit",
        {
            {"", {"SetFlags(451)"}},
            {"editable=2 singleline=1 passwordmode=yes", {"SetFlags(9154)"}},
            {"outlinecolor=(1,2,3)", {"SetFlags(451)", "SetOutlineUse(false,0xff010203)"}},
            {"outline=yes outlinecolor=(1,2,3) colorfonthilitedbkg=(0,0,9) caretcolor=(9,9,9) maxtext=40 "
             "gutters=(2,3) overwrite=no insertindex=4 insertpos=(1,2) caretperiod=500 maxundo=3",
             {"SetFlags(467)", "SetFontColor(5,0xff000009)", "SetCaretColor(0xff090909)",
              "SetOutlineUse(true,0xff010203)", "SetMaximumTextToAllow(40)", "SetTextGutterX(2)",
              "SetTextGutterY(3)", "SetInsertMode(true)", "SetInsertionIndex(4)",
              "SetInsertionLineAndColumn(1,2)", "SetCaretPeriod(500)", "SetMaxUndoLevelCount(3)"}},
            {"hscrollimage={00000001,00000002} vscrollimage={00000001,00000002} vscrollimageRect=(0,0,1,1) "
             "initvalue=\"Text\" autofit",
             {"SetFlags(451)", "SetScrollBarImageHorizontal(image,(0,0,0,0))",
              "SetScrollBarImageVertical(image,(0,0,1,1))", "SetText(\"Text\",false)",
              "ResizeWindowForExactLineHeights()"}},
        });
}

TEST_F(InputControlsVocabularyTest, ListAndComboWords) {
    Check<FakeListBox>(
        "KWWinListBox",
        {
            {"", {"EnableScrollBar(true,false)"}},
            {"hscrollbar=yes vscrollbar=2 sunken=1 outline=2 drop=1",
             {"EnableScrollBar(false,true)", "SetOutlineDrawing(false)", "SetDrawSunkenRect(true)",
              "SetDrop(true)"}},
            {"font=3 outlinecolor=(1,1,1)(2,2,2) scrollbargutters=(1,2) gutters=(3,4) listelement=\"b\" "
             "listelement=a listelement=5 listelement=\"c\" sort=1 initselection=1 setlinevisible=2 "
             "setlineontop=0 "
             "autofit",
             {"EnableScrollBar(true,false)", "SetFont(font)", "SetOutlineColors(0xff010101,0xff020202)",
              "SetScrollbarGutters(1,2)", "SetTextGutters(3,4)", "InsertString(\"b\",-2)",
              "InsertString(\"a\",-2)", "InsertString(\"c\",-2)", "SetShouldSort()", "Sort()",
              "SetSelection(1,true)", "PutIndexInView(2)", "SetIndexOfTopLine(0)",
              "ResizeWindowForExactLineHeights()", "ResizeBoxToFitContents()",
              "ResizeBoxToFitContentsHorizontal()"}},
        });
    FakeListBox* box = Build<FakeListBox>("KWWinListBox", "font=\"Serif\"");
    EXPECT_EQ(box->calls, Calls{"EnableScrollBar(true,false)"}); // a named font is only recorded
    Check<FakeCombo>(
        "KWWinCombo",
        {
            {"", {}},
            {"font=2 combodownarrowimage={00000001,00000002} combodownarrowrect=(0,0,3,3) buttongutter=255 "
             "gutters=(1,1) colorfontdisabled=(5,5,5) outlinecolor=(1,1,1) editable=1 listelement=x "
             "initselection=0",
             {"SetFont(font)", "SetComboDownArrow(image,(0,0,3,3))", "SetBtnGutter(-1)",
              "SetTextGutters(1,1)", "SetFontColor(1,0xff050505)", "SetDropDownOutlineColor(0xff010101)",
              "SetEditable(true)", "InsertString(\"x\",-2)", "SetSelection(0,true)"}},
        });
}

TEST_F(InputControlsVocabularyTest, LineInputWords) {
    Check<FakeLineInput>(
        "KWWinLineInput",
        {
            {"", {"SetFont(font)"}},
            {"font=\"Serif\" gutters=(2,3)", {"SetGutters(2,3,2,3)"}},
            {"gutters=\"(1,2,3)\" fillalphahilite=300 style=outline3dex",
             {"SetFont(font)", "SetHighlightFillAlpha(1.000)", "SetOutlineType(3)"}},
            {"fillalphahilite=51 colorfontdisabled=(1,1,1) colorltinside=(2,2,2) filled=yes style=normal "
             "gutters=\"(1,2,3,4)\" caretpos=2 editable=no charlimit=8 selection=(2,5)",
             {"SetFont(font)", "SetFontColor(1,0xff010101)", "SetOutlineColor(2,0xff020202)",
              "SetHighlightFillAlpha(0.200)", "SetFilled(true)", "SetOutlineType(1)", "SetGutters(1,2,3,4)",
              "SetCursorLoc(2)", "SetEditable(false)", "SetCharacterLimit(8)", "SetSelection(2,3)"}},
            {"style=bogus", {"SetFont(font)"}},
            // Ends at the two ends of the number range: the length is taken modulo 2^32, as the
            // control's unsigned count holds it.
            {"selection=\"(2147483647,-2147483648)\"", {"SetFont(font)", "SetSelection(0x7fffffff,1)"}},
        });
}

TEST_F(InputControlsVocabularyTest, OptionGroupWords) {
    resources.texts[cKWPersistResourceKey(0x2026960b, 4, 5)] = "Choose";
    Check<FakeOptGrp>(
        "KWWinOptGrp",
        {
            {"", {}},
            {"maincaption=2 itemcaption=1 gutters=(300,2) labelfont=3 buttonfont=\"Serif\" "
             "buttonfontcolorhilited=(1,2,3) outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) "
             "autofilltype=automatic",
             {"SetLabelFont(font)", "SetOptGrpFlag(1,false)", "SetOptGrpFlag(2,true)", "SetGutters(44,2)",
              "SetFontColor(3,0xff010203)", "SetOutlineColors(0xff010101,0xff020202,0xff030303,0xff040404)"}},
            {"autofilltype=manual autofillsize=3", {"SetAutoFillType(1,0)"}},
            {"autofilltype=automatic autofillsize=3 captiontextresid={00000004,00000005} "
             "backimage={00000001,00000002}",
             {"SetBackBMP(image)", "SetAutoFillType(0,3)"}},
            {"option=\"2:Two:0::(1,2,3,4)\" option=\"1:One:0:{00000001,00000002}:\" option=\"x:Bad:0::\" "
             "option=\"4:Four:0:{00000001,00000002}\" "
             "optionsetsize=\"1:(20,10)\" optionmoveto=\"2:(5,6)\" optionmoveto=\"9\" initselection=2 "
             "autofit",
             {"OptBtnAdd(2,\"Two\",0,null,(1,2,3,4))", "OptBtnAdd(1,\"One\",0,image,(0,0,4,3))",
              "OptBtnAdd(4,\"Four\",0,null,(0,0,1,1))", "OptBtnSize(1,20,10)", "OptBtnMoveTo(2,5,6)",
              "SetValue(2)", "AutoSize()"}},
            {"option=\"3:Three:0::\"", {"OptBtnAdd(3,\"Three\",0,null,(0,0,1,1))"}},
        });
    FakeOptGrp* group = Build<FakeOptGrp>("KWWinOptGrp", "captiontextresid={00000004,00000005} "
                                                         "option=\"1:One:0:{00000001,00000002}:\"");
    cIKWString* caption = group->GetCaption();
    EXPECT_EQ(std::string(caption->Data()), "Choose");
    uint32 g = 0, i = 0;
    EXPECT_TRUE(nKWScriptWriter::GetKWWinImage(group->GetChildWindowFromID(1), g, i, 0));
    EXPECT_EQ(g * 16 + i, 0x12u);
}

TEST_F(InputControlsVocabularyTest, SpinnerWords) {
    Check<FakeSpinner>(
        "KWWinSpinner",
        {
            {"", {"SetFont(font)"}},
            {"digits=no outline=2 fill=0 autonumbercurrency=yes font=5 align=center gutters=(1,2)",
             {"SetSpinnerType(0)", "SetSpinnerFlag(1,true)", "SetSpinnerFlag(2,false)",
              "SetSpinnerFlag(16384,true)", "SetFont(font)", "SetTextAlignment(1)", "SetGutters(1,2)"}},
            {"digits=7 align=7 coloroutlinel=(255,0,0)",
             {"SetFont(font)", "SetOutlineColors(0xffff0000,0,0,0)"}},
            {"coloroutline=(1,1,1) coloroutlineb=(2,2,2) colorfontdisabled=(3,3,3) colorfonthilited=(4,4,4)",
             {"SetFont(font)", "SetFontColor(2,0xff030303)", "SetFontColor(1,0xff040404)",
              "SetOutlineColors(0xff010101,0xff010101,0xff010101,0xff020202)"}},
            {"image={00000001,00000002} minmax=(-5,5) stepsize=2 initvalue=9 digits=right",
             {"SetSpinnerType(2)", "SetFont(font)", "SetImage(image,null)", "SetMinMax(-5,5)",
              "SetStepSize(2)", "SetValue(9)"}},
        });
    EXPECT_EQ(Build<FakeSpinner>("KWWinSpinner", "minmax=(-5,5) initvalue=9")->GetValue(), 5);
}

TEST_F(InputControlsVocabularyTest, RoundTripsGiveTheSameText) {
    for (
        const char* script : {
            "<LEGACY clsid=KWWinTextEdit editable=yes singleline=yes notifyonchange=yes enableclipboard=no "
            "font=3 initvalue=\"Some text\" colorfontnormal=(1,2,3) caretcolor=(4,5,6) outline=yes "
            "outlinecolor=(7,8,9) maxtext=99 gutters=(2,2) overwrite=yes insertindex=3 caretperiod=400 "
            "maxundo=5 "
            "hscrollimage={00000001,00000002} hscrollimageRect=(0,0,2,2) autofit>",
            "<LEGACY clsid=KWWinListBox hscrollbar=yes font=3 colorfonthilited=(1,1,1) "
            "highlightcolor=(2,2,2) "
            "outlinecolor=(3,3,3)(4,4,4) sunken=yes scrollbargutters=(1,1) gutters=(2,2) listelement=\"b b\" "
            "listelement=\"a\" sort=yes initselection=1 autofit>",
            "<LEGACY clsid=KWWinListBox font=\"Serif Bold\">",
            "<LEGACY clsid=KWWinCombo font=2 colorfontnormal=(1,1,1) highlightcolor=(2,2,2) editable=yes "
            "outlinecolor=(3,3,3) combodownarrowimage={00000001,00000002} combodownarrowrect=(0,0,3,3) "
            "combodowncolor=(4,4,4) buttongutter=255 gutters=(1,2) listelement=one listelement=two "
            "initselection=1>",
            "<LEGACY clsid=KWWinLineInput font=4 colorfontnormal=(1,1,1) colorrb=(2,2,2) "
            "fillcolorhilite=(3,3,3) "
            "gutters=\"(1,2,3,4)\" filled=yes editable=no style=outline3d fillalphahilite=128 charlimit=12 "
            "selection=(1,4)>",
            "<LEGACY clsid=KWWinOptGrp id=0x100 area=(0,0,100,100) maincaption=yes drawfill=yes "
            "gutters=(2,3) "
            "labelfont=3 buttonfont=4 captiontextresid={00000004,00000005} backimage={00000001,00000002} "
            "labelfontcolornormal=(1,1,1) outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) initselection=2 "
            "autofilltype=automatic autofillsize=20 autofit option=\"1:One:0:{00000001,00000002}:(0,0,4,1)\" "
            "option=\"2:Two:0::\" optionmoveto=\"2:(0,20)\" optionsetsize=\"2:(50,10)\">",
            "<LEGACY clsid=KWWinSpinner image={00000001,00000002} font=6 outline=yes autonumber=yes "
            "minmax=(-10,10) stepsize=2 initvalue=0xfffffffd coloroutlinet=(9,9,9) digits=left "
            "align=right colorfonthilited=(1,1,1) gutters=(3,4)>",
        }) {
        const std::string written = RoundTrip(script);
        EXPECT_EQ(written.rfind("<LEGACY clsid=KWWin", 0), 0u) << written;
    }
    // Lines, options and values that matter are in the written text.
    EXPECT_NE(RoundTrip("<LEGACY clsid=KWWinSpinner minmax=(-10,10) initvalue=0xfffffffd>")
                  .find("initvalue=0xfffffffd minmax=(-10,10) "),
              std::string::npos);
    EXPECT_NE(RoundTrip("<LEGACY clsid=KWWinOptGrp option=\"2:Two:0::\" optionmoveto=\"2:(5,6)\">")
                  .find("option=\"2:Two:0::\" optionmoveto=\"2:(5,6)\" optionsetsize=\"2:(0,0)\" "),
              std::string::npos);
    // Button ids of all 32 bits: written unsigned, they read back as the same ids.
    EXPECT_NE(RoundTrip("<LEGACY clsid=KWWinOptGrp option=\"3000000000:Big:0::\" option=\"-5:Minus:0::\" "
                        "optionmoveto=\"-5:(5,6)\">")
                  .find("option=\"3000000000:Big:0::\" optionmoveto=\"3000000000:(0,0)\" optionsetsize=\"3000000000:(0,0)\" "
                        "option=\"4294967291:Minus:0::\" optionmoveto=\"4294967291:(5,6)\""),
              std::string::npos);
}

} // namespace
} // namespace uiscripttest
