#include "app/game/vx9_game_utilities.h"
#include "script/resources/vx_lua_resource_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/started_app.h"
#include "app/unowned_target2.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "util/io/jn_file.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

TEST(GameUtilities, LimitStringLengthNeverSplitsACharacter) {
    const struct {
        const char* text;
        uint32 max;
        const char* kept;
        bool cut;
    } cases[] = {
        {"Veldrane", 20, "Veldrane", false},
        {"Veldrane", 4, "Veld", true},
        {"caf\xC3\xA9!", 4, "caf", true},
        {"caf\xC3\xA9!", 5, "caf\xC3\xA9", true},
        {"", 3, "", false},
        {"abc", 0, "", true},
    };
    for (const auto& c : cases) {
        cJNString text(c.text);
        EXPECT_EQ(VX9LimitStringLength(text, c.max), c.cut) << c.text << " " << c.max;
        EXPECT_STREQ(text.ToChar(), c.kept) << c.text << " " << c.max;
        cJNString copy;
        VX9LimitStringLength(cJNString(c.text), copy, c.max);
        EXPECT_STREQ(copy.ToChar(), c.kept);
    }
}

TEST(GameUtilities, SanitizedFileNamesHaveSingleBlanksAndNoFolders) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"New  Town ", "New Town"},
        {"  Port   Ellis\t", "Port Ellis"},
        {"a/b", "ab"},
        {"../../etc/passwd", "....etcpasswd"},
    };
    for (const auto& c : cases) {
        cJNString name(c.in);
        VX9SanitizeFileName(name, name);
        EXPECT_EQ(name.Find("/", 0, true), kJNStringNPos) << c.in;
        EXPECT_EQ(name.Find("  ", 0, true), kJNStringNPos) << c.in;
        if (std::string(c.in).find('/') == std::string::npos)
            EXPECT_STREQ(name.ToChar(), c.out) << c.in;
    }
}

TEST(GameUtilities, SmallHelpers) {
    EXPECT_EQ(VX9ZoomAndRotationToIndex(5, 3), 23);
    for (const char* text : {"", "a", "Residential", "0xFF"})
        EXPECT_EQ(VX9GetResourceIDFromString(text) >> 24, 0xffu) << text;
    EXPECT_NE(VX9GetResourceIDFromString("Residential"), VX9GetResourceIDFromString("Commercial"));
    uint32 language = 9;
    uint32 country = 9;
    EXPECT_FALSE(VX9GetInstalledLanguageAndCountryIDs(language, country));
    EXPECT_EQ(language, 0u);
    EXPECT_EQ(country, 0u);
    EXPECT_FALSE(VX9PostMessage2(1, 0, 0, 0, 0, nullptr)) << "no message server without a framework";
}

// Every text of the missing-game-data alert is shown as UTF-8; ids without a text of their own
// take the English one.
TEST(GameUtilities, ResourceErrorTextsAreUTF8InEveryLanguage) {
    const std::string english =
        "Unable to find game data. This is likely an installation problem or operating system problem.";
    for (uint32 id : {0u, 1u, 2u, 12u, 13u, 21u, 99u, 0xffffffffu})
        EXPECT_EQ(VX9ResourceErrorText(id), english) << id;
    EXPECT_EQ(std::string(VX9ResourceErrorText(3)).rfind("Données du jeu introuvables.", 0), 0u);
    EXPECT_EQ(std::string(VX9ResourceErrorText(15)).rfind("ゲームデータ", 0), 0u);
    for (uint32 id = 0; id <= 20; ++id) {
        const std::string text = VX9ResourceErrorText(id);
        uint32 at = 0;
        while (at < text.size()) {
            const uint32 step = GetCharLength(text.data() + at, uint32(text.size()) - at, kJNCodePageUTF8);
            ASSERT_GT(step, 0u) << "language " << id << " at byte " << at;
            at += step;
        }
    }
}

TEST(GameUtilities, ResourceAsFileReadsTheRecordThroughTheResourceManager) {
    GameFolder folder;
    folder.AddPackedFile("a.dat", cKWPersistResourceKey(7, 8, 9), "[Features]\n1=on\n");
    folder.AddPackedFile("b.dat", cKWPersistResourceKey(1, 1, 2), "b");
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "c");
    StartedApp game(folder);
    ASSERT_TRUE(game.started);

    cIKWFile* file = nullptr;
    ASSERT_TRUE(VX9GetResourceAsFile(cKWPersistResourceKey(7, 8, 9), &file, false));
    ASSERT_NE(file, nullptr);
    std::string text(file->Length(), '\0');
    EXPECT_TRUE(file->Read(text.data(), uint32(text.size())));
    EXPECT_EQ(text, "[Features]\n1=on\n");
    file->Release();

    file = reinterpret_cast<cIKWFile*>(1);
    EXPECT_FALSE(VX9GetResourceAsFile(cKWPersistResourceKey(7, 8, 10), &file, false));
    EXPECT_EQ(file, nullptr);
}

// Without the object model no record-as-file adaptor can be made: the record is found but handed
// out as no file, and it is closed again.
TEST(GameUtilities, ResourceAsFileWithoutTheObjectModelGivesNoFile) {
    ASSERT_EQ(KWCOM(), nullptr) << "no framework runs between the tests";
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    const cKWPersistResourceKey key(7, 8, 9);
    segment->mRecords[key] = {'a', 'b'};
    rm->RegisterDBSegment(*segment);
    QP::spRM = rm;
    cIKWFile* file = reinterpret_cast<cIKWFile*>(1);
    EXPECT_FALSE(VX9GetResourceAsFile(key, &file, false));
    EXPECT_EQ(file, nullptr);
    QP::spRM = nullptr;
}

TEST(GameUtilities, MoneyTextUsesTheGameCurrency) {
    GameFolder folder;
    AddStartingData(folder);
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    cJNString text;
    ASSERT_TRUE(VX9MakeMoneyString(1234567, text));
    EXPECT_NE(text.Find("\xC2\xA7", 0, true), kJNStringNPos) << text.ToChar();
    EXPECT_NE(text.Find("234", 0, true), kJNStringNPos) << text.ToChar();
}

TEST(GameUtilities, WindowsFromScriptsOfTheGameGroupByInstance) {
    GameFolder folder;
    AddStartingData(folder);
    folder.AddPackedFile("d.dat", cKWPersistResourceKey(0, 0x96a006b0, 0x51),
                         "<LEGACY clsid=KWWinCustom id=1><LEGACY clsid=KWWinCustom id=2>");
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    void* out = nullptr;
    ASSERT_TRUE(VX9CreateWindowFromScript(0x51u, nullptr, 2, kIKWWinIID, &out));
    auto* window = static_cast<cIKWWin*>(out);
    EXPECT_EQ(window->GetID(), 2u);
    window->Release();
    out = window;
    EXPECT_FALSE(VX9CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 0x52), nullptr, 2, kIKWWinIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(VX9CreateWindowFromScript(0x51u, nullptr, 2, kIKWWinIID, nullptr));
}

// In the running game: the graphics part of the game pause stops the drawing and the animation part
// the animation ticks; a frame delay ends with real frames, and with none while the drawing is
// paused.
TEST(GameUtilities, TheGamePausesItsDrawingAndAnimationAndFrameDelaysStillEnd) {
    GameFolder folder;
    AddStartingData(folder);
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    cIKWGraphicSystem* gs = JN::GS();
    ASSERT_NE(gs, nullptr);
    VX9GameDelay(3, false);
    VX9GamePause(true, true, false, false, false);
    EXPECT_TRUE(gs->IsDrawPaused());
    VX9GameDelay(3, false);
    VX9GamePause(false, true, false, false, false);
    EXPECT_FALSE(gs->IsDrawPaused());

    cIVX9AnimationTickManager* ticks = nullptr;
    ASSERT_TRUE(KWCOM()->GetClassObject(kVX9AnimationTickManagerCLSID, kIVX9AnimationTickManagerIID,
                                        reinterpret_cast<void**>(&ticks)));
    ASSERT_TRUE(ticks->Init());
    {
        cVX9AutoGamePause pause(false, true, false, false);
        EXPECT_TRUE(ticks->IsAnimationSystemPaused());
        EXPECT_FALSE(gs->IsDrawPaused());
    }
    EXPECT_FALSE(ticks->IsAnimationSystemPaused());
    ticks->Shutdown();
    ticks->Release();
}

namespace {

// The progress messages that reach message server 2, with their value and text.
class ProgressListener final : public UnownedTarget2 {
public:
    bool DoMessage(cIKWMessage2* message) override {
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        values.push_back(standard->GetData1());
        cIKWString* text = nullptr;
        if (standard->GetString(kIKWStringIID, reinterpret_cast<void**>(&text)) && text != nullptr) {
            texts.push_back(text->ToChar());
            text->Release();
        }
        return true;
    }
    std::vector<uint32> values;
    std::vector<std::string> texts;
};

} // namespace

TEST(GameUtilities, ProgressMessagesAndFormattedMoneyTexts) {
    EXPECT_FALSE(VX9SendProgressMessage(1, cJNString("no server"))) << "before start-up";
    GameFolder folder;
    AddStartingData(folder);
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    ProgressListener listener;
    cIKWMessageServer2* ms2 = JN::MS2();
    ASSERT_NE(ms2, nullptr);
    ms2->AddNotification(&listener, kMsgVX9Progress);
    EXPECT_TRUE(VX9SendProgressMessage(40, cJNString("Loading the terrain")));
    EXPECT_EQ(listener.values, std::vector<uint32>{40}) << "sent, not posted";
    EXPECT_EQ(listener.texts, std::vector<std::string>{"Loading the terrain"});
    ms2->RemoveNotification(&listener, kMsgVX9Progress);

    cJNString money;
    ASSERT_TRUE(VX9MakeFormattedMoneyString(1234.5, money, cJNString("%.2f")));
    EXPECT_NE(money.Find("\xC2\xA7", 0, true), kJNStringNPos) << money.ToChar();
    EXPECT_NE(money.Find("50", 0, true), kJNStringNPos) << money.ToChar();
    EXPECT_FALSE(VX9MakeFormattedMoneyString(1234.5, money, cJNString("%d"))) << "no floating conversion";
    EXPECT_EQ(money.Strlen(), 0u);
}
