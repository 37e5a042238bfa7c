#include <gtest/gtest.h>

#include <map>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/savegame/missing_plugin_data_reporter.h"

namespace {

constexpr uint32 kModelType = 0x5AD0E817;
constexpr uint32 kModelGroup = 0xBADB57F1;

// An occupant of the fake city: its pack number (if any) and the model ids the lookup gives per zoom.
struct cFakeOccupant : public cJNUnknown {
    bool hasPack = true;
    uint32 pack = 0;
    std::map<int32, std::vector<uint32>> modelsByZoom; // a zoom absent: no ids
};

// The city and the game services the reporter reaches through its service table.
struct FakeGame {
    std::vector<cJNAutoRefCount<cFakeOccupant>> occupants;
    bool occupantManager = true;
    bool popups = true;
    bool window = true;
    uint32 endValue = kVX9MissingPacksDialogOkButton;
    std::vector<std::vector<cJNString>> dialogs;
    std::vector<int32> zoomsAsked;
    static FakeGame* current;

    cFakeOccupant* Add(uint32 pack, std::map<int32, std::vector<uint32>> models, bool hasPack = true) {
        auto* o = new cFakeOccupant;
        o->pack = pack;
        o->hasPack = hasPack;
        o->modelsByZoom = std::move(models);
        occupants.emplace_back(o);
        return o;
    }
};
FakeGame* FakeGame::current = nullptr;

class ReporterTest : public testing::Test {
protected:
    ReporterTest() {
        FakeGame::current = &game;
        tVX9MissingPluginServices& s = VX9MissingPluginServices();
        s.forEachOccupant = [](bool (*include)(cIKWUnknown*, void*), void (*visit)(cIKWUnknown*, void*),
                               void* ctx) {
            if (!FakeGame::current->occupantManager)
                return false;
            for (auto& o : FakeGame::current->occupants)
                if (include(o.get(), ctx))
                    visit(o.get(), ctx);
            return true;
        };
        s.hasProperty = [](cIKWUnknown* o, uint32 id) {
            return id == kVX9PluginPackProperty && static_cast<cFakeOccupant*>(o)->hasPack;
        };
        s.getUint32Property = [](cIKWUnknown* o, uint32 id, uint32& value) {
            auto* occupant = static_cast<cFakeOccupant*>(o);
            value = occupant->pack;
            return id == kVX9PluginPackProperty && occupant->hasPack;
        };
        s.getAllModelInstanceIDs = [](std::vector<uint32>& ids, cIKWUnknown* o, int32 zoom, int32, uint32,
                                      bool, int32, uint32& type, uint32& group) {
            FakeGame::current->zoomsAsked.push_back(zoom);
            auto& models = static_cast<cFakeOccupant*>(o)->modelsByZoom;
            auto it = models.find(zoom);
            if (it != models.end())
                ids = it->second;
            type = kModelType;
            group = kModelGroup;
            return true;
        };
        s.getViewZoomAndRotation = [](int32& zoom, int32& rotation) {
            zoom = 2;
            rotation = 1;
            return true;
        };
        s.popupModalDialogsEnabled = [] { return FakeGame::current->popups; };
        s.loadPackLabel = [](cIKWString& out) { return out.FromChar("Pack"); };
        s.runPacksDialog = [](const std::vector<cJNString>& lines, uint32& end) {
            if (!FakeGame::current->window)
                return false;
            FakeGame::current->dialogs.push_back(lines);
            end = FakeGame::current->endValue;
            return true;
        };
        // The models that exist: instance 100.
        cJNAutoRefCount<cKWPersistResource> model(new cKWPersistResource);
        model->SetKey({kModelType, kModelGroup, 100});
        rm->RegisterResource(model.get());
        QP::spRM = rm;
        reporter->Init();
    }
    ~ReporterTest() override {
        VX9MissingPluginServices() = tVX9MissingPluginServices{};
        QP::spRM = nullptr;
        FakeGame::current = nullptr;
    }
    std::vector<std::string> Lines(size_t dialog = 0) {
        std::vector<std::string> out;
        for (const cJNString& l : game.dialogs.at(dialog))
            out.push_back(l.str());
        return out;
    }

    FakeGame game;
    cJNAutoRefCount<cKWPersistResourceManager> rm{new cKWPersistResourceManager};
    cJNAutoRefCount<cVX9MissingPluginDataReporter> reporter{new cVX9MissingPluginDataReporter};
};

} // namespace

TEST_F(ReporterTest, AllModelsPresentShowsNothing) {
    game.Add(5, {{2, {0, 100}}});
    EXPECT_TRUE(reporter->DoPostCityInit());
    EXPECT_TRUE(game.dialogs.empty());
    EXPECT_TRUE(reporter->LastPacks().empty());
}

TEST_F(ReporterTest, EachMissingPackIsListedOnce) {
    for (int i = 0; i < 10; ++i)
        game.Add(7, {{2, {101}}});
    game.Add(0x80000001, {{2, {102}}});
    game.Add(9, {{2, {103}}}, false); // no pack number: never reported
    game.Add(8, {{2, {100}}});        // present
    EXPECT_TRUE(reporter->DoPostCityInit());
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Pack 7", "Pack -2147483647"}));
}

TEST_F(ReporterTest, UndecidedLookupsTryTheOtherZoomsWithRotationZero) {
    game.Add(3, {{4, {}}, {1, {0, 0}}});
    EXPECT_TRUE(reporter->DoPostCityInit());
    EXPECT_TRUE(game.dialogs.empty()) << "no model ids anywhere: not reported";
    EXPECT_EQ(game.zoomsAsked, (std::vector<int32>{2, 4, 3, 1, 0}));

    game.occupants.clear();
    game.zoomsAsked.clear();
    game.Add(4, {{3, {104}}});
    EXPECT_TRUE(reporter->DoPostCityInit());
    EXPECT_EQ(game.zoomsAsked, (std::vector<int32>{2, 4, 3}));
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Pack 4"}));
}

TEST_F(ReporterTest, DialogOutcomesAndAbsentServices) {
    game.Add(7, {{2, {101}}});
    game.endValue = 0x1234; // closed some other way
    EXPECT_FALSE(reporter->DoPostCityInit());
    game.window = false;
    EXPECT_FALSE(reporter->DoPostCityInit()) << "no application window: no dialog, false";
    game.popups = false;
    game.window = true;
    size_t shown = game.dialogs.size();
    EXPECT_TRUE(reporter->DoPostCityInit()) << "pop-ups disabled: the scan runs and reports true";
    EXPECT_EQ(game.dialogs.size(), shown);
    EXPECT_EQ(reporter->LastPacks(), (std::set<uint32>{7}));
    game.occupantManager = false;
    EXPECT_FALSE(reporter->DoPostCityInit());
    VX9MissingPluginServices().forEachOccupant = nullptr;
    EXPECT_FALSE(reporter->DoPostCityInit()) << "the occupant subsystem absent";
}

TEST_F(ReporterTest, ThePostCityInitMessageRunsTheScan) {
    game.Add(7, {{2, {101}}});
    cJNAutoRefCount<cJNMessage2Standard> other(new cJNMessage2Standard);
    other->SetType(0x12345678);
    EXPECT_TRUE(reporter->DoMessage(other));
    EXPECT_TRUE(game.dialogs.empty());
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MessagePostCityInit);
    EXPECT_TRUE(reporter->DoMessage(message));
    EXPECT_EQ(game.dialogs.size(), 1u);
    void* face = nullptr;
    ASSERT_TRUE(reporter->QueryInterface(kIKWMessageTarget2IID, &face));
    static_cast<cIKWMessageTarget2*>(face)->Release();
    EXPECT_TRUE(reporter->Shutdown());
    EXPECT_FALSE(reporter->DoPostCityInit()) << "no filter after shutdown";
}

TEST(MissingPacksDialog, FilterSwallowsCommandsOfItsWindowOnly) {
    const struct {
        uint32 window, kind, what, control;
        bool handled, ends;
    } cases[] = {
        {kVX9MissingPacksDialogWindowID, 3, kVX9WinCommandClicked, kVX9MissingPacksDialogOkButton, true,
         true},
        {kVX9MissingPacksDialogWindowID, 3, kVX9WinCommandClicked, 0x55, true, false},
        {0x1111, 3, kVX9WinCommandClicked, kVX9MissingPacksDialogOkButton, false, false},
        {kVX9MissingPacksDialogWindowID, 4, kVX9WinCommandClicked, kVX9MissingPacksDialogOkButton, false,
         false},
        {kVX9MissingPacksDialogWindowID, 3, 0x1, kVX9MissingPacksDialogOkButton, false, false},
    };
    for (const auto& c : cases) {
        bool ends = true;
        EXPECT_EQ(cVX9MissingPluginPacksDialog::FilterCommand(c.window, c.kind, c.what, c.control, ends),
                  c.handled);
        EXPECT_EQ(ends, c.ends);
    }
    cJNAutoRefCount<cVX9MissingPluginPacksDialog> dialog(new cVX9MissingPluginPacksDialog);
    EXPECT_FALSE(dialog->DoDialog({1})) << "no window side installed";
}
