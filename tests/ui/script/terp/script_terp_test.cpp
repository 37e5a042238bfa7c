// The interpreter read through a recording target: a table of scripts and the callbacks each gives,
// then the vocabulary stack, values shared with vocabularies, runs from files and nested runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/script/terp/script_recorder.h"
#include "ui/script/terp/script_structure_words.h"
#include "util/text/jn_integer_text.h"

namespace uiscripttest {
namespace {

using Lines = std::vector<std::string>;

class ScriptTerpTest : public ::testing::Test {
protected:
    ScriptTerpTest() {
        terp->AddRef();
        AddStructureWords(terp);
        cJNVariant* text = new cJNVariant(cJNString("hi"));
        terp->AddToken(cJNString("greeting"), text);
        control->AddRef();
        for (auto [word, number] :
             std::initializer_list<std::pair<const char*, uint32>>{{"id", 0x100},
                                                                   {"area", 0x101},
                                                                   {"caption", 0x105},
                                                                   {"transparent", 0x107},
                                                                   {"center", 0xf008}})
            control->Add(word, number);
        recorder.controlVocab = control;
        terp->SetScriptTarget(&recorder);
    }
    ~ScriptTerpTest() override {
        terp->SetScriptTarget(nullptr);
        terp->Release();
        control->Release();
    }

    Lines Run(const std::string& script, bool* result = nullptr) {
        recorder.journal.clear();
        const bool ok = terp->ExecuteScript(script.data(), script.size());
        if (result != nullptr)
            *result = ok;
        return recorder.journal;
    }

    cKWScriptTerp* terp = new cKWScriptTerp;
    cKWScriptVocab* control = new cKWScriptVocab;
    ScriptRecorder recorder;
};

struct Case {
    const char* name;
    std::string script;
    Lines expected;
};

const char* kTag = "tag fa450242";
const char* kEnd = "endtag fa450242";

TEST_F(ScriptTerpTest, ScriptsGiveTheirCallbackSequences) {
    const std::vector<Case> cases = {
        {"empty script", "", {"begin", "end ok"}},
        {"tag without properties", "<LEGACY>", {"begin", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"tag word in any case", "<lEgAcY>", {"begin", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"tag as a number",
         "<0xfa450242 id=7>",
         {"begin", kTag, "prop 100=u7", kEnd, "scripttag fa450242 [100=u7]", "end ok"}},
        {"empty tag ignored",
         "<>\n<LEGACY>",
         {"begin", "literal \"\n\"", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"literal text keeps its blanks and the close and equals signs",
         "  a > b = c\n<LEGACY>x",
         {"begin", "literal \"  a > b = c\n\"", kTag, kEnd, "scripttag fa450242 []", "literal \"x\"",
          "end ok"}},
        {"unknown tag skipped up to the first > outside quotes",
         "<bogus a=\">\" < = \"x\" b>y<LEGACY>",
         {"begin", "literal \"y\"", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"tag word standing for text is unknown",
         "<greeting id=1><LEGACY>",
         {"begin", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"names without = have no value",
         "<LEGACY transparent id=3 transparent>",
         {"begin", kTag, "prop 107=null", "prop 100=u3", "prop 107=null", kEnd,
          "scripttag fa450242 [107=null, 100=u3, 107=null]", "end ok"}},
        {"value forms",
         "<LEGACY id=center area=5 caption=abc id=\"5\" caption=-5>",
         {"begin", kTag, "prop 100=u61448", "prop 101=u5", "prop 105=\"abc\"", "prop 100=\"5\"",
          "prop 105=\"-5\"", kEnd,
          "scripttag fa450242 [100=u61448, 101=u5, 105=\"abc\", 100=\"5\", 105=\"-5\"]", "end ok"}},
        {"quoted text keeps blanks, quotes end it",
         "<LEGACY caption=\"a <b> = c\">",
         {"begin", kTag, "prop 105=\"a <b> = c\"", kEnd, "scripttag fa450242 [105=\"a <b> = c\"]", "end ok"}},
        {"unknown property skipped with its value",
         "<LEGACY bogus=\"a b\" greeting=1 other id=1>",
         {"begin", kTag, "prop 100=u1", kEnd, "scripttag fa450242 [100=u1]", "end ok"}},
        {"digits as property ids",
         "<LEGACY 20 0x30=1 1f=2 12=3>",
         {"begin", kTag, "prop 14=null", "prop 30=u1", "prop 1f=u2", "prop c=u3", kEnd,
          "scripttag fa450242 [14=null, 30=u1, 1f=u2, c=u3]", "end ok"}},
        {"numbers saturate at 32 bits",
         "<LEGACY id=99999999999>",
         {"begin", kTag, "prop 100=u4294967295", kEnd, "scripttag fa450242 [100=u4294967295]", "end ok"}},
        {"a bare area with blanks splits into words",
         "<LEGACY area=(10, 20, 110, 40)>",
         {"begin", kTag, "prop 101=\"(10,\"", "prop 14=null", "prop 6e=null", "prop 28=null", kEnd,
          "scripttag fa450242 [101=\"(10,\", 14=null, 6e=null, 28=null]", "end ok"}},
        {"control words only inside their tag",
         "<LEGACY id=1><children id=2>",
         {"begin", kTag, "prop 100=u1", kEnd, "scripttag fa450242 [100=u1]", "tag 1", "endtag 1",
          "scripttag 1 []", "end ok"}},
        {"unclosed quote takes the rest and ends inside the tag",
         "<LEGACY caption=\"abc>\n<LEGACY>",
         {"begin", kTag, "end ok"}},
        {"quote as the last byte ends the script", "<LEGACY caption=\"", {"begin", kTag, "end ok"}},
        {"end inside a tag: the tag has no effect",
         "<LEGACY id=1 transparent",
         {"begin", kTag, "prop 100=u1", "end ok"}},
        {"text ends at a NUL",
         std::string("<LEGACY>\0<bogus", 15),
         {"begin", kTag, kEnd, "scripttag fa450242 []", "end ok"}},
        {"text as tag word fails", "<\"LEGACY\">", {"begin", "end fail"}},
        {"open inside tag start fails", "<<LEGACY>", {"begin", "end fail"}},
        {"equals as tag word fails", "<=>", {"begin", "end fail"}},
        {"equals after the tag word fails", "<LEGACY = 5>", {"begin", kTag, "end fail"}},
        {"equals after a value fails", "<LEGACY id=5=6>", {"begin", kTag, "end fail"}},
        {"text where a name is expected fails", "<LEGACY \"x\">", {"begin", kTag, "end fail"}},
        {"text after a name fails", "<LEGACY id \"x\">", {"begin", kTag, "end fail"}},
        {"close after equals fails", "<LEGACY id=>", {"begin", kTag, "end fail"}},
        {"open inside a tag fails", "<LEGACY id=1 <LEGACY>", {"begin", kTag, "end fail"}},
        {"text after a skipped name fails", "<LEGACY bogus \"x\">", {"begin", kTag, "end fail"}},
        {"open after a skipped name's equals fails", "<LEGACY bogus=<", {"begin", kTag, "end fail"}},
        {"earlier tags stay reported when a later one fails",
         "<LEGACY id=1><LEGACY =>",
         {"begin", kTag, "prop 100=u1", kEnd, "scripttag fa450242 [100=u1]", kTag, "end fail"}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Lines got = Run(c.script, &ok);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(ok, c.expected.back() == "end ok") << c.name;
        EXPECT_EQ(terp->GetState(), cKWScriptTerp::kIdle) << c.name;
        EXPECT_EQ(terp->GetVocabularyCount(), 1u) << c.name;
    }
}

TEST_F(ScriptTerpTest, AWordValueIsTheVocabularysOwnVariant) {
    Run("<LEGACY id=center area=center>");
    ASSERT_EQ(recorder.lastParams.size(), 2u);
    cIKWVariant* shared = control->Find("CENTER");
    EXPECT_EQ(recorder.lastParams[0], shared);
    EXPECT_EQ(recorder.lastParams[1], shared);
}

TEST_F(ScriptTerpTest, ARunStartedFromACallbackIsRefusedWithoutCallbacks) {
    bool nested = true;
    size_t linesBefore = 0;
    recorder.onTag = [&](cIKWScriptTerp* t, uint32) {
        linesBefore = recorder.journal.size();
        nested = t->ExecuteScriptString(cJNString("<LEGACY>"));
        EXPECT_EQ(recorder.journal.size(), linesBefore);
    };
    bool ok = false;
    Run("<LEGACY id=1>", &ok);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(ok);
}

// A target may let go of the interpreter's attention in the middle of a run: the rest of the text
// is read without callbacks, and a target set in its place hears the rest.
TEST_F(ScriptTerpTest, ATargetDroppedOrReplacedDuringARunHearsNoMore) {
    ScriptRecorder other;
    for (bool replace : {false, true}) {
        recorder.onTag = [&](cIKWScriptTerp* t, uint32) {
            t->SetScriptTarget(replace ? static_cast<cIKWScriptTarget*>(&other) : nullptr);
        };
        bool ok = false;
        const Lines got = Run("<LEGACY id=1 transparent><LEGACY id=2>", &ok);
        EXPECT_TRUE(ok) << replace;
        EXPECT_EQ(got, (Lines{"begin", kTag})) << replace;
        EXPECT_EQ(terp->GetState(), cKWScriptTerp::kIdle);
        recorder.onTag = nullptr;
        terp->SetScriptTarget(&recorder);
        if (recorder.pushed)
            terp->PopVocabulary();
        recorder.pushed = false;
        EXPECT_EQ(terp->GetVocabularyCount(), 1u);
    }
    EXPECT_EQ(other.journal, (Lines{"prop 100=u1", "prop 107=null", "endtag fa450242",
                                    "scripttag fa450242 [100=u1, 107=null]", "tag fa450242", "prop 100=u2",
                                    "endtag fa450242", "scripttag fa450242 [100=u2]", "end ok"}));
    EXPECT_EQ(other.refs, 0u) << "the replaced target is let go again";
    EXPECT_EQ(recorder.refs, 3u) << "held once for each face";
}

// A target may keep the literal text it is handed, adding its own reference: what it keeps stays
// as it was read, whatever the rest of the script holds, and letting go of it later is safe.
TEST_F(ScriptTerpTest, LiteralTextsKeptByTheTargetStayTheirOwn) {
    struct KeepingTarget : ScriptRecorder {
        bool ScriptLiteral(cIKWScriptTerp* t, cIKWString* text) override {
            text->AddRef();
            kept.push_back(text);
            return ScriptRecorder::ScriptLiteral(t, text);
        }
        std::vector<cIKWString*> kept;
    } keeping;
    terp->SetScriptTarget(&keeping);
    EXPECT_TRUE(terp->ExecuteScriptString(cJNString("first<LEGACY>second one<LEGACY>third")));
    terp->SetScriptTarget(&recorder);
    std::vector<std::string> texts;
    for (cIKWString* text : keeping.kept) {
        texts.emplace_back(text->Data(), text->Strlen());
        text->Release();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second one", "third"}));
}

TEST_F(ScriptTerpTest, TheBaseVocabularyStaysAndTopWordsKeepTheirFirstValue) {
    EXPECT_FALSE(terp->PopVocabulary());
    EXPECT_FALSE(terp->PushVocabulary(nullptr));
    EXPECT_FALSE(terp->AddToken(cJNString("legacy"), 7)); // present already, in another case
    auto* top = new cKWScriptVocab;
    ASSERT_TRUE(terp->PushVocabulary(top));
    EXPECT_TRUE(terp->AddToken(cJNString("legacy"), 9)); // shadows the base word
    Run("<Legacy>");
    EXPECT_EQ(recorder.journal[1], "tag 9");
    EXPECT_TRUE(terp->RemoveToken(cJNString("LEGACY")));
    EXPECT_FALSE(terp->RemoveToken(cJNString("LEGACY")));
    Run("<Legacy>");
    EXPECT_EQ(recorder.journal[1], kTag);
    EXPECT_TRUE(terp->PopVocabulary());
    EXPECT_FALSE(terp->PopVocabulary());
}

TEST(ScriptVocabTest, WordsIgnoreLetterCaseAndHoldTheirValues) {
    auto* vocab = new cKWScriptVocab;
    vocab->AddRef();
    auto* value = new cJNVariant(uint32(5));
    value->AddRef();
    EXPECT_TRUE(vocab->AddTranslation(cJNString("Word"), value));
    EXPECT_FALSE(vocab->AddTranslation(cJNString("WORD"), uint32(6)));
    EXPECT_FALSE(vocab->AddTranslation(cJNString("other"), nullptr));
    cIKWVariant* got = nullptr;
    ASSERT_TRUE(vocab->GetTranslation(cJNString("wOrD"), &got));
    EXPECT_EQ(got, value);
    EXPECT_EQ(value->AddRef(), 4u); // ours, the table's, the one GetTranslation added, this one
    value->Release();
    got->Release();
    EXPECT_TRUE(vocab->RemoveTranslation(cJNString("word")));
    EXPECT_FALSE(vocab->GetTranslation(cJNString("word"), &got));
    EXPECT_TRUE(vocab->AddTranslation(cJNString("a"), uint32(1)));
    EXPECT_TRUE(vocab->Clear());
    EXPECT_EQ(vocab->Size(), 0u);
    value->Release();
    vocab->Release();
}

TEST(ScriptLexerTest, NumberWordsReadAsTheSystemReadsNumbers) {
    for (const char* word : {"0", "5", "007", "12", "1f", "12abz", "1x", "0x", "0xg", "0X1F", "0xFFFFFFFF",
                             "0x100000000", "4294967295", "4294967296", "99999999999", "10,", "40)", "9e9"}) {
        EXPECT_EQ(ScriptWordToUint32(word), JNConvertToUint32A(word)) << word;
    }
    // The rule itself: "0x" or a letter a-f before the first character that is neither a digit nor
    // such a letter makes the number hexadecimal; reading stops at the first character not of it.
    const std::pair<const char*, uint32> numbers[] = {
        {"12abz", 0x12ab}, {"9e9", 0x9e9}, {"0a", 0xa},  {"7f-", 0x7f},        {"12g3a", 12},
        {"1x", 1},         {"0x", 0},      {"009", 9},   {"0x100000000", ~0u}, {"99999999999", ~0u},
    };
    for (const auto& [word, value] : numbers)
        EXPECT_EQ(ScriptWordToUint32(word), value) << word;
}

TEST_F(ScriptTerpTest, FilesRunWholeAndMissingOrEmptyFilesGiveNoCallbacks) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string folder = tmp != nullptr ? tmp : "/tmp";
    const std::string path = folder + "/script_terp_test.txt";
    const std::string empty = folder + "/script_terp_test_empty.txt";
    std::ofstream(path) << "<LEGACY id=4>";
    std::ofstream(empty).flush();
    recorder.journal.clear();
    EXPECT_FALSE(terp->ExecuteScriptFile(cJNString((folder + "/no_such_script.txt").c_str())));
    EXPECT_FALSE(terp->ExecuteScriptFile(cJNString(empty.c_str())));
    EXPECT_TRUE(recorder.journal.empty());
    EXPECT_TRUE(terp->ExecuteScriptFile(cJNString(path.c_str())));
    EXPECT_EQ(recorder.journal,
              (Lines{"begin", kTag, "prop 100=u4", kEnd, "scripttag fa450242 [100=u4]", "end ok"}));
    std::remove(path.c_str());
    std::remove(empty.c_str());
}

// Paths that name no ordinary file are refused without a callback, and none of them is read for
// ever: a folder, an empty path, and devices that never end or never answer.
TEST_F(ScriptTerpTest, PathsThatAreNoScriptFileAreRefusedAtOnce) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    for (const std::string& path :
         {std::string(tmp != nullptr ? tmp : "/tmp"), std::string(), std::string("/dev/zero"),
          std::string("/dev/null"), std::string("/proc/self/status")}) {
        recorder.journal.clear();
        EXPECT_FALSE(terp->ExecuteScriptFile(cJNString(path.c_str()))) << path;
        EXPECT_TRUE(recorder.journal.empty()) << path;
    }
}

TEST_F(ScriptTerpTest, AScriptPastTheSizeBoundIsRefusedUnread) {
    std::string big(cKWScriptTerp::kMaxScriptBytes + 1, ' ');
    big.replace(0, 8, "<LEGACY>");
    recorder.journal.clear();
    EXPECT_FALSE(terp->ExecuteScript(big.data(), big.size()));
    EXPECT_TRUE(recorder.journal.empty());
    big.resize(cKWScriptTerp::kMaxScriptBytes);
    EXPECT_TRUE(terp->ExecuteScript(big.data(), big.size()));
    EXPECT_EQ(recorder.journal.size(), 6u); // begin, the tag's four, end
}

TEST_F(ScriptTerpTest, ARecordCannotBeReadWithoutAResourceManager) {
    recorder.journal.clear();
    EXPECT_FALSE(terp->ExecuteScriptResource(cKWPersistResourceKey(0, 0x96a006b0, 1)));
    EXPECT_TRUE(recorder.journal.empty());
}

} // namespace
} // namespace uiscripttest
