// The writer's frame, class words, common keys and value forms, on windows built from scripts and on
// windows made in code.
#include <gtest/gtest.h>

#include "ui/script/fakes/vocabulary_world.h"
#include "ui/script/legacy/script_properties.h"
#include "util/data/jn_variant.h"

namespace uiscripttest {
namespace {

class ScriptWriterTest : public VocabularyWorld {};

const char* kFlagsOfADefaultWindow =
    "winflag_visible=yes winflag_enabled=yes winflag_moveable=yes winflag_sizeable=no winflag_sortable=no "
    "winflag_pbuff=yes winflag_pbufftrans=yes winflag_pbufferase=yes winflag_pbuffvid=no "
    "winflag_alphablend=no "
    "winflag_acceptfocus=yes winflag_mousetrans=no winflag_ignoremouse=no ";

TEST_F(ScriptWriterTest, AScriptedWindowIsWrittenAsOneTag) {
    auto set = Run("<LEGACY clsid=KWWinCustom id=0x1234 area=(10,10,90,30) fillcolor=(1,2,3) caption=\"OK\" "
                   "captionres={00000007,00000008}>");
    const std::string text = Write(set->GetByIndexAsIKWWin(0));
    EXPECT_EQ(text, std::string("<LEGACY clsid=KWWinCustom iid=IKWWinCustom id=0x00001234 area=(10,10,90,30) "
                                "fillcolor=(1,2,3) caption=\"OK\" captionres={00000007,00000008} ") +
                        kFlagsOfADefaultWindow + ">\n");
}

TEST_F(ScriptWriterTest, CustomWindowsRoundTrip) {
    const std::string written =
        RoundTrip("<LEGACY clsid=KWWinCustom id=7 area=(1,2,30,40) fillcolor=(9,8,7) caption=\"Hi there\" "
                  "captionres={00000003,00000004} comments=\"c\" commentsku=\"up\" winflag_visible=no "
                  "winflag_enabled=no winflag_sizeable=yes winflag_alphablend=yes winflag_mousetrans=yes "
                  "winflag_ignoremouse=yes winflag_pbuffvid=yes winflag_acceptfocus=no>");
    EXPECT_NE(written.find("comments=\"c\" commentsku=\"up\" winflag_visible=no winflag_enabled=no "
                           "winflag_moveable=yes winflag_sizeable=yes "),
              std::string::npos)
        << written;
}

TEST_F(ScriptWriterTest, ClassWordsComeFromTheParametersOrTheInterfacesAnswered) {
    // A class outside the table keeps its id in lower-case hex; the interface named by the script
    // is still a table word.
    auto set = Run("<LEGACY clsid=0x7E570002 iid=IKWWinText><LEGACY clsid=KWWinCustom>");
    EXPECT_EQ(Write(set->GetByIndexAsIKWWin(0)).rfind("<LEGACY clsid=0x7e570002 iid=IKWWinText area=", 0),
              0u);
    // A window made in code without the class parameters: the first table row it answers.
    auto* plain = new cKWWin;
    Main()->ChildAdd(plain);
    EXPECT_EQ(Write(plain),
              std::string("<LEGACY clsid=KWWin iid=IKWWin area=(0,0,0,0) fillcolor=(0,0,0) ") +
                  "winflag_visible=yes winflag_enabled=yes winflag_moveable=yes winflag_sizeable=no "
                  "winflag_sortable=yes winflag_pbuff=no winflag_pbufftrans=no winflag_pbufferase=no "
                  "winflag_pbuffvid=no winflag_alphablend=no winflag_acceptfocus=yes "
                  "winflag_mousetrans=no winflag_ignoremouse=no >\n");
    auto* button = new FakeButton;
    Main()->ChildAdd(button);
    EXPECT_EQ(Write(button).rfind("<LEGACY clsid=KWWinBtn iid=IKWWinBtn area=", 0), 0u);
    Main()->ChildDelete(plain);
    Main()->ChildDelete(button);
}

TEST_F(ScriptWriterTest, ATextThatCannotBeWrittenRefusesTheFragment) {
    auto* window = new cKWWin;
    Main()->ChildAdd(window);
    window->SetCaption(cJNString("say \"hi\"><LEGACY clsid=KWWinCustom id=666"));
    cJNString text;
    EXPECT_FALSE(nKWScriptWriter::UnscriptIKWWin(window, text));
    cKWLegacyControl* control = new cKWLegacyControl;
    control->AddRef();
    control->ForceControl(window);
    cIKWString* fragment = nullptr;
    EXPECT_FALSE(control->GetScriptFragment(&fragment));
    window->SetCaption(cJNString("fine"));
    ASSERT_TRUE(control->GetScriptFragment(&fragment));
    EXPECT_NE(std::string(fragment->Data()).find("caption=\"fine\" "), std::string::npos);
    fragment->Release();
    control->Release();
    Main()->ChildDelete(window);
}

TEST_F(ScriptWriterTest, ATextHoldingANulByteRefusesTheFragment) {
    // The reader ends a script at its first NUL byte: written out, such a caption would cut the tag
    // short and the window would silently not be read back.
    auto* window = new cKWWin;
    Main()->ChildAdd(window);
    window->SetCaption(cJNString("before\0after", 12));
    cJNString text;
    EXPECT_FALSE(nKWScriptWriter::UnscriptIKWWin(window, text));
    window->SetCaption(cJNString("before after"));
    text = "";
    ASSERT_TRUE(nKWScriptWriter::UnscriptIKWWin(window, text));
    auto set = Run(text.str());
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetSize(), 1u);
    Main()->ChildDelete(window);
}

// Keys with nothing to say are left out: no id, an empty caption, a caption resource of group and
// instance 0, and empty comments; the area and the fill colour are always there.
TEST_F(ScriptWriterTest, KeysWithoutAValueAreLeftOut) {
    const struct {
        const char* script;
        const char* present;
        const char* absent;
    } cases[] = {
        {"<LEGACY clsid=KWWinCustom area=(1,2,3,4)>", "iid=IKWWinCustom area=(1,2,3,4) fillcolor=(", " id="},
        {"<LEGACY clsid=KWWinCustom caption=\"\">", "fillcolor=(", "caption="},
        {"<LEGACY clsid=KWWinCustom captionres={00000000,00000000}>", "fillcolor=(", "captionres="},
        {"<LEGACY clsid=KWWinCustom captionres={00000000,00000005}>", "captionres={00000000,00000005} ", "caption="},
        {"<LEGACY clsid=KWWinCustom comments=\"\" commentsmm=\"moved\">", "commentsmm=\"moved\" winflag_visible=",
         "comments="},
    };
    for (const auto& c : cases) {
        auto set = Run(c.script);
        ASSERT_NE(set.get(), nullptr) << c.script;
        ASSERT_EQ(set->GetSize(), 1u) << c.script;
        const std::string text = Write(set->GetByIndexAsIKWWin(0));
        EXPECT_NE(text.find(c.present), std::string::npos) << c.script << "\n" << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << c.script << "\n" << text;
        const std::string end = "winflag_ignoremouse=no >\n";
        EXPECT_EQ(text.rfind(end), text.size() - end.size()) << "the tag ends with the flags";
    }
}

TEST(ScriptWriterFormsTest, ValueFormsAreWrittenAsTheReaderReadsThem) {
    using namespace nKWScriptWriter;
    cJNString t;
    TagInt(t, "a", 5);
    TagInt(t, "b", -4);
    TagHex(t, "c", 0xab);
    TagPair(t, "d", -1, 2);
    TagQuad(t, "e", 1, 2, 3, 4);
    TagImageKey(t, "f", 0x1a, 2);
    TagBinary(t, "g", true);
    TagSimple(t, "h");
    EXPECT_TRUE(TagQuoted(t, "i", "x y"));
    EXPECT_FALSE(TagQuoted(t, "j", "a\"b"));
    TagColor(t, "k", 1, 2, 255);
    TagOptGrpPoint(t, "l", 3, 4, -5);
    EXPECT_TRUE(TagOptGrpOption(t, "m", 1, "One", 0, 0, 7, 0, 0, 1, 1));
    EXPECT_TRUE(TagOptGrpOption(t, "n", 2, "Two", 0, 1, 7, 1, 2, 3, 4));
    EXPECT_FALSE(TagOptGrpOption(t, "o", 3, "a:b", 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(TagQuoted(t, "p", std::string_view("a\0b", 3)));
    EXPECT_FALSE(TagOptGrpOption(t, "q", 4, std::string_view("a\0b", 3), 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(t.str(),
              "a=5 b=0xfffffffc c=0x000000ab d=(-1,2) e=(1,2,3,4) f={0000001a,00000002} g=yes h i=\"x y\" "
              "k=(1,2,255) l=\"3:(4,-5)\" m=\"1:One:0::\" n=\"2:Two:0:{00000001,00000007}:(1,2,3,4)\" ");
    const tFlagTagDef table[] = {
        {0x1, "always", true}, {0x2, "two", false}, {0x4, "four", false}, {0, nullptr, false}};
    cJNString flags;
    EncodeFlags(flags, 0x5, 0x5, table);
    EncodeFlags(flags, 0x2, 0x5, table);
    EXPECT_EQ(flags.str(), "always=yes always=no two=yes four=no ");
    cJNString named;
    script_tag_int(named, "a", 2);
    script_tag_hex(named, "b", 0x10);
    script_tag_textkey(named, "c", 1, 2);
    script_tag_symbol(named, "d", "normal");
    script_tag_color(named, "e", 9, 8, 7);
    EXPECT_TRUE(script_tag_quoted(named, "f", "q"));
    script_tag_optgrpopt(named, "g", 1, 2, 3);
    EXPECT_EQ(named.str(), "a=2 b=0x00000010 c={00000001,00000002} d=normal e=(9,8,7) f=\"q\" g=\"1:(2,3)\" ");
    cJNString colours;
    script_tag_colorpair(colours, "p", 0x00010203, 0x00fffefd);
    script_tag_colorquad(colours, "q", 0x00000001, 0x00000100, 0x00010000, 0x00808080);
    EXPECT_EQ(colours.str(), "p=(1,2,3)(255,254,253) q=(0,0,1)(0,1,0)(1,0,0)(128,128,128) ");
    cJNString font;
    EXPECT_FALSE(GetKWWinFont(0x68963c4c, font));
    ASSERT_TRUE(GetKWWinFont(0x12, font));
    EXPECT_EQ(font.str(), "0x00000012");
}

} // namespace
} // namespace uiscripttest
