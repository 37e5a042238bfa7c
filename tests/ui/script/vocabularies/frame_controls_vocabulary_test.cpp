// The vocabularies of the outline, text ticker, generic window and tabbed folders: tables of window
// tags and the calls they make, the generic window's window procedure, and round trips.
#include <gtest/gtest.h>

#include "ui/script/fakes/vocabulary_world.h"

namespace uiscripttest {
namespace {

class FrameControlsVocabularyTest : public VocabularyWorld {};

TEST_F(FrameControlsVocabularyTest, OutlineWords) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += " node=(" + std::to_string(i) + ",1)";
    std::string first32;
    for (int i = 0; i < 32; ++i)
        first32 += "(" + std::to_string(i) + ",1)";
    Check<FakeOutline>("KWWinOutline",
                       {
                           {"", {}},
                           {"style=normal", {}},
                           {"style=flat style=fill colordark=(300,1,2) node=(1,2) node=bad node=\"(3, 4)\"",
                            {"SetFlags(33)", "SetColor(1,44,1,2)", "SetShapePoly(2,true,true)(1,2)(3,4)"}},
                           {forty, {"SetShapePoly(32,true,true)" + first32}},
                       });
}

TEST_F(FrameControlsVocabularyTest, TickerMessagesTakeTheColoursGivenBeforeThem) {
    Check<FakeTextTicker>(
        "KWWinTextTicker",
        {
            {"message=\"zero\" forecolor=(255,0,0) message=A bkgcolor=(0,0,255) bkgcolor=bad message=\"B c\" "
             "speed=3 "
             "frequency=20 font=\"Serif\"",
             {"SetSpeed(3)", "SetFrequency(20)", "AddMessage(\"zero\",0xffffffff,0,0)",
              "AddMessage(\"A\",0xffff0000,0,0)", "AddMessage(\"B c\",0xffff0000,0xff0000ff,0)"}},
        });
}

TEST_F(FrameControlsVocabularyTest, GenericWindowWords) {
    Check<FakeGen>(
        "KWWinGen",
        {
            {"", {"SetWinProc(a new one)"}},
            {"titlebar=no fill=yes moveable=1 sidebar=yes userdata=7 gutters=(1,2)",
             {"SetWinGenFlag(1,true)", "SetWinGenFlag(4096,true)", "SetWinGenFlag(8192,false)",
              "SetWinGenFlag(0x10000,true)", "SetUserData(7)", "SetGutters(1,2)", "SetWinProc(a new one)"}},
            {"image={00000001,00000002} blttype=7",
             {"SetBackgroundBitmap(1,image)", "SetWinProc(a new one)"}},
            {"image={00000001,00000002}", {"SetBackgroundBitmap(0,image)", "SetWinProc(a new one)"}},
            {"bluebar=\"(3,1,2,3,4)\" divider=(5,6) bluebar=\"(1,2,3,4)\" divider=\"(7,-8)\"",
             {"SetWinProc(a new one)", "AddColorBar(3,0,0,(1,2,3,4))", "AddDividerH(5,6)",
              "AddDividerH(7,-8)"}},
        });
    // The script service's own procedure replaces the new one before Init.
    auto* proc = new cKWDummyWinProc;
    proc->AddRef();
    FakeGen::testProc = proc;
    service->SetLegacyWinProc(proc);
    FakeGen* gen = Build<FakeGen>("PQ3WinGen", "");
    EXPECT_EQ(gen->calls, (Calls{"SetWinProc(a new one)", "SetWinProc(the service's)"}));
    service->SetLegacyWinProc(nullptr);
    FakeGen::testProc = nullptr;
    last = nullptr;
    proc->Release();
}

TEST_F(FrameControlsVocabularyTest, FoldersHoldExactlyTheirScriptsFolders) {
    Check<FakeFolders>(
        "KWWinFolders",
        {
            {"", {"DeleteAllFolders()"}},
            {"font=2 image={00000001,00000002} listelement=\"One\" listelement=5 listelement=Two",
             {"SetFont(font)", "SetOutlineBmp(image)", "DeleteAllFolders()", "AddFolder(\"One\",0)",
              "AddFolder(\"Two\",0)"}},
            {"image={00000009,00000002}", {"DeleteAllFolders()"}},
        });
    uint32 g = 0, i = 0;
    EXPECT_TRUE(nKWScriptWriter::GetKWWinImage(last->GetByIndexAsIKWWin(0), g, i, 0));
    EXPECT_EQ(g, 9u);
}

TEST_F(FrameControlsVocabularyTest, RoundTripsGiveTheSameText) {
    for (const char* script : {
             "<LEGACY clsid=KWWinOutline colordark=(1,2,3) colorlight=(4,5,6) style=sunken style=fill "
             "node=(1,1) "
             "node=(5,-5) node=(9,1)>",
             "<LEGACY clsid=KWWinTextTicker font=5 speed=4 frequency=30 message=\"not written\">",
             "<LEGACY clsid=PQ3WinGen image={00000001,00000002} blttype=edge userdata=99 moveable=yes "
             "closevisible=yes titlebar=no paint=no sidebar=yes gutters=(4,5)>",
             "<LEGACY clsid=KWWinFolders font=\"Serif\" image={00000001,00000002} listelement=\"A b\" "
             "listelement=\"C\">",
         }) {
        const std::string written = RoundTrip(script);
        EXPECT_EQ(written.rfind("<LEGACY clsid=KWWin", 0), 0u) << written;
    }
}

} // namespace
} // namespace uiscripttest
