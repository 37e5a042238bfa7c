#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "props/strings/vx_string_detokenizer_default.h"
#include "scoped_locale.h"

namespace {

// Game sources for a city named Elmford in 2031 with 12,345 people, while the test runs.
class GameSourcesScope {
public:
    GameSourcesScope() {
        VXDetokenizerGameSources().cityName = [](cIKWString& out) { return out.FromChar("Elmford"); };
        VXDetokenizerGameSources().mayorName = [](cIKWString& out) {
            return out.FromChar("Ann <b>&\"Co\"</b>");
        };
        VXDetokenizerGameSources().simulationYear = [](int64& year) {
            year = 2031;
            return true;
        };
        VXDetokenizerGameSources().residentialPopulation = [](int64& population) {
            population = 12345;
            return true;
        };
        VXDetokenizerGameSources().activeRegionName = [](cIKWString&) { return false; }; // no active region
    }
    ~GameSourcesScope() { VXDetokenizerGameSources() = tVXDetokenizerGameSources{}; }
};

class DetokenizerTest : public testing::Test {
protected:
    DetokenizerTest() { detok->Init(); }
    std::pair<std::string, bool> Run(const char* text) {
        cJNString out;
        bool ok = detok->Detokenize(cJNString(text), out);
        return {out.str(), ok};
    }

    GameSourcesScope sources;
    cJNAutoRefCount<cVXStringDetokenizerDefault> detok{new cVXStringDetokenizerDefault};
};

bool ReturnsFalse(const cIKWString&, cIKWString& out, void*) {
    out.FromChar("junk");
    return false;
}
bool Shout(const cIKWString& token, cIKWString& out, void* context) {
    ++*static_cast<int*>(context);
    if (!token.IsEqual("loud", kJNStringNPos, false))
        return false;
    out.FromChar("LOUD");
    return true;
}

} // namespace

TEST_F(DetokenizerTest, ReplacesTokensByTheRules) {
    detok->SetTokenReplacementValue(cJNString("T"), cJNString("A&B"));
    const struct {
        const char* text;
        const char* out;
        bool resolved;
    } cases[] = {
        {"no tokens here", "no tokens here", true},
        {"#City# grows", "Elmford grows", true},
        {"#city#, #CITY#", "Elmford, Elmford", true},
        {"# City #", "Elmford", true},
        {"100##", "100#", true},
        {"a##b #City#", "a#b Elmford", true},
        {"#nosuch#", "nosuch", false},
        {"50# off", "50# off", true},
        {"100# of #2", "100of2", false},
        {"#T# & co", "A&B & co", true},
        {"Year #Year#, #Population# people", "Year 2031, 12345 people",
         true}, // no language manager: plain digits
        {"#Region#", "Region", false},
        {"##City##", "#City#", true},
        {"#Ci##ty#", "Ci#ty", false}, // "##" inside a name is part of the name, not a delimiter
        {"#T#x#City#", "A&BxElmford", true}, // text after a closing "#" is text again
        {"", "", true},
    };
    for (const auto& c : cases) {
        auto [out, ok] = Run(c.text);
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(ok, c.resolved) << c.text;
    }
}

TEST_F(DetokenizerTest, LongTextsCostTheirLength) {
    // A plug-in's text of a million "##": each one shifted the rest of the text, which took hours.
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += "##";
    auto [out, ok] = Run((many + "#City#").c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, std::string(1000000, '#') + "Elmford");
    // A value that holds a token is inserted as it stands, not expanded again.
    detok->SetTokenReplacementValue(cJNString("Loop"), cJNString(std::string(100000, 'x') + "#Loop#"));
    EXPECT_EQ(Run("#Loop# #Loop#").first, std::string(100000, 'x') + "#Loop# " + std::string(100000, 'x') + "#Loop#");
}

TEST_F(DetokenizerTest, CleanModeEscapesOnlyTheReplacements) {
    detok->SetTokenReplacementValue(cJNString("T"), cJNString("A&B"));
    detok->SetHTMLCleanMode(true);
    EXPECT_TRUE(detok->GetHTMLCleanMode());
    EXPECT_EQ(Run("#T# & co").first, "A&amp;B & co");
    EXPECT_EQ(Run("<p>#Mayor#</p>").first, "<p>Ann &lt;b&gt;&amp;&quot;Co&quot;&lt;/b&gt;</p>");
    EXPECT_EQ(Run("#<x>#").first, "&lt;x&gt;") << "an unresolved name is escaped too";
}

// A value is found before a method of the same name, and a second value replaces the first.
TEST_F(DetokenizerTest, ValuesComeBeforeMethodsAndReplaceEachOther) {
    int calls = 0;
    detok->SetTokenReplacementMethod(cJNString("loud"), &Shout, &calls);
    EXPECT_EQ(Run("#LOUD#"), std::make_pair(std::string("LOUD"), true));
    detok->SetTokenReplacementValue(cJNString("Loud"), cJNString("first"));
    detok->SetTokenReplacementValue(cJNString("loud"), cJNString("second"));
    EXPECT_EQ(Run("#loud#"), std::make_pair(std::string("second"), true));
    EXPECT_EQ(calls, 1) << "the method is not asked once a value stands for the name";
}

TEST_F(DetokenizerTest, FailedMethodsFallToTheUnknownTokenHandlers) {
    int calls = 0;
    detok->SetTokenReplacementMethod(cJNString("loud"), &ReturnsFalse, nullptr);
    detok->SetTokenReplacementMethod(cJNString("quiet"), &ReturnsFalse, nullptr);
    EXPECT_TRUE(detok->AddUnknownTokenReplacementMethod(&Shout, &calls, true));
    EXPECT_TRUE(detok->AddUnknownTokenReplacementMethod(&Shout, &calls, true)) << "added once";
    EXPECT_EQ(Run("#loud# and #quiet#"), std::make_pair(std::string("LOUD and quiet"), false));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(detok->AddUnknownTokenReplacementMethod(&Shout, &calls, false));
    EXPECT_FALSE(detok->AddUnknownTokenReplacementMethod(&Shout, &calls, false));
    EXPECT_EQ(Run("#loud#"), std::make_pair(std::string("loud"), false));
}

TEST_F(DetokenizerTest, InAndOutMayBeTheSameString) {
    cJNString text("#City# #City#");
    EXPECT_TRUE(detok->Detokenize(text, text));
    EXPECT_EQ(text.str(), "Elmford Elmford");
    cJNString plain("plain");
    EXPECT_TRUE(detok->Detokenize(plain, plain));
    EXPECT_EQ(plain.str(), "plain");
}

TEST(DetokenizerWithoutGame, GameTokensStayUnresolved) {
    cJNAutoRefCount<cVXStringDetokenizerDefault> detok(new cVXStringDetokenizerDefault);
    detok->Init();
    cJNString out;
    EXPECT_FALSE(detok->Detokenize(cJNString("#City#, #Year#"), out));
    EXPECT_EQ(out.str(), "City, Year");
    void* face = nullptr;
    ASSERT_TRUE(detok->QueryInterface(kIVXStringDetokenizerIID, &face));
    static_cast<cIVXStringDetokenizer*>(face)->Release();
    EXPECT_FALSE(detok->QueryInterface(0x1234, &face));
}

// Token names ignore the case of A-Z only, whatever the C library's locale: under a Turkish one
// "#TITLE#" did not find the token "Title", and under a Latin-1 one the bytes 0xC0 to 0xDE sorted
// as 0xE0 to 0xFE.
TEST(CaseInsensitiveOrder, EnglishLettersOnlyUnderAnyLocale) {
    tCaseInsensitiveStringLess less;
    bool ran = false;
    for (const char* name : {"tr_TR.UTF-8", "de_DE.ISO-8859-1"}) {
        ScopedLocale locale(name);
        if (!locale.Active())
            continue;
        ran = true;
        EXPECT_FALSE(less(cJNString("Title"), cJNString("TITLE"))) << name;
        EXPECT_FALSE(less(cJNString("TITLE"), cJNString("Title"))) << name;
        EXPECT_TRUE(less(cJNString("\xC9"), cJNString("\xE0"))) << name;
        EXPECT_TRUE(less(cJNString("\xC9"), cJNString("\xE9"))) << name;
        cJNAutoRefCount<cVXStringDetokenizerDefault> detok(new cVXStringDetokenizerDefault);
        detok->SetTokenReplacementValue(cJNString("Title"), cJNString("Mayor"));
        cJNString out;
        EXPECT_TRUE(detok->Detokenize(cJNString("#TITLE#"), out)) << name;
        EXPECT_EQ(out.str(), "Mayor") << name;
    }
    if (!ran)
        GTEST_SKIP() << "neither a Latin-1 nor a Turkish locale is installed (localedef makes them)";
}

TEST(CaseInsensitiveOrder, ShorterNameFirstOnACommonPrefix) {
    tCaseInsensitiveStringLess less;
    EXPECT_TRUE(less(cJNString("ab"), cJNString("ABC")));
    EXPECT_FALSE(less(cJNString("ABC"), cJNString("ab")));
    EXPECT_FALSE(less(cJNString("City"), cJNString("CITY")));
    EXPECT_TRUE(less(cJNString("a"), cJNString("B")));
}
