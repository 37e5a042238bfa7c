// The advice and advice-UI script functions: the list and its installation, the failure results
// while the game services are absent, and the results and effects through a stand-in host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/advice/advice_script_host.h"
#include "script/advice/lua_extension_list.h"
#include "script/vx_lua.h"

namespace {

class Subject : public cIVX9AdviceSubject, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool HasLocation() override { return hasLocation; }
    float GetLocationX() override { return 3; }
    float GetLocationZ() override { return 4; }
    cIKWUnknown* GetObjectA() override { return object; }
    uint32 GetData1() override { return 42; }
    uint32 GetData2() override { return 0; }
    bool Clone(cIVX9AdviceSubject** out) override {
        auto* copy = new Subject;
        copy->hasLocation = hasLocation;
        copy->object = object;
        copy->AddRef();
        *out = copy;
        clones.push_back(copy);
        return true;
    }
    bool hasLocation = true;
    cIKWUnknown* object = nullptr;
    std::vector<Subject*> clones;
};

struct Host : cIVX9AdviceScriptHost {
    bool GetContextEventID(uint32& id) override {
        id = eventId;
        return context;
    }
    cIVX9AdviceSubject* GetContextEventSubject() override { return context ? &subject : nullptr; }
    bool DrawPercentage(double& out) override {
        if (!context)
            return false;
        out = draws[next++ % draws.size()];
        return true;
    }
    int32 GetDataTag(int32 which) override { return which == 0 ? subjectTag : textTag; }
    void MessageBox(const char* caption, const char* text) override {
        boxes.push_back(caption);
        texts.push_back(text);
    }
    bool GetContextAdviceInfo(cJNString& advisor, cJNString& title) override {
        advisor.FromChar("Mayor 100%s");
        title.FromChar("Fire");
        return context;
    }
    bool PushEvent(int32 id) override {
        events.push_back(id);
        return id != 0;
    }
    bool SetZoom(int32 level) override {
        zooms.push_back(level);
        return level >= 1 && level <= 5;
    }
    bool UpdateConditionalBuildingStatus(uint32 id, uint8 flags, uint16 count, const cJNString&) override {
        unlocked.push_back({id, flags, count});
        return true;
    }
    bool GetToday(uint32& day) override {
        day = 1000;
        return true;
    }
    bool GetHistoryPoint(uint32 record, uint32 day, double& value) override {
        asked.push_back(day);
        value = record * 10.0;
        return true;
    }
    bool GetHistoryTrend(uint32, uint32 start, uint32 end, double& slope) override {
        asked.push_back(start);
        slope = trend;
        return true;
    }
    bool GetHistoryCount(uint32, uint32 start, uint32 end, uint32& count) override {
        count = end - start + 1;
        return true;
    }
    bool GetCellWidth(float& width) override {
        width = 16;
        return true;
    }
    bool GetAltitude(float, float, float& altitude) override {
        altitude = 270;
        return true;
    }
    bool SetViewTargetPosition(float x, float y, float z) override {
        target = {x, y, z};
        return true;
    }
    bool HasCivicBuildingSimulator() override { return true; }
    bool GetConditionalBuildingStatus(uint32 id, uint8& flags, uint16& count, cJNString&) override {
        if (id != 0x10)
            return false;
        flags = 0;
        count = 6;
        return true;
    }
    bool SendViewMessage(uint32 w0, uint32 w1, uint32 w2, uint32 w3) override {
        sent.push_back({w0, w1, w2, w3});
        return true;
    }
    bool SendViewFilterMessage(uint32 w0, uint32 w1, uint32 w2, uint32 w3) override {
        filtered.push_back({w0, w1, w2, w3});
        return true;
    }

    bool context = true;
    uint32 eventId = 0x1234;
    Subject subject;
    std::vector<double> draws = {0.0, 25.0, 49.9, 50.0, 75.0, 99.9};
    size_t next = 0;
    int32 subjectTag = -1;
    int32 textTag = -1;
    std::vector<std::string> boxes;
    std::vector<std::string> texts;
    std::vector<int32> events;
    std::vector<int32> zooms;
    std::vector<std::vector<uint32>> unlocked;
    std::vector<uint32> asked;
    double trend = 0;
    std::vector<float> target;
    std::vector<std::vector<uint32>> sent;
    std::vector<std::vector<uint32>> filtered;
};

class AdviceExtensionsTest : public ::testing::Test {
protected:
    AdviceExtensionsTest() {
        lua = new cVXLua;
        lua->AddRef();
        EXPECT_TRUE(lua->Open(kLua5LibAll));
        nsAdviceAPI::InstallLUAExtensions(lua, true);
        EXPECT_EQ(lua->DoString("game = {}"), kLua5StatusOK);
        nsAdviceAPI::InstallLUAExtensions(lua, false);
    }
    ~AdviceExtensionsTest() override {
        VX9SetAdviceScriptHost(nullptr);
        lua->Close();
        lua->Release();
        for (Subject* s : host.subject.clones)
            s->Release();
    }

    void UseHost() {
        host.subjectTag = lua->NewTag();
        host.textTag = lua->NewTag();
        VX9SetAdviceScriptHost(&host);
    }

    std::string Eval(const char* expression) {
        const std::string text = "__r = tostring(" + std::string(expression) + ")";
        if (lua->DoString(text.c_str()) != kLua5StatusOK)
            return "<error>";
        lua->GetGlobal("__r");
        std::string value = lua->ToString(-1) ? lua->ToString(-1) : "?";
        lua->Pop(1);
        return value;
    }

    cVXLua* lua;
    Host host;
};

TEST_F(AdviceExtensionsTest, TheListInItsOrder) {
    const auto& list = nsAdviceAPI::gLUAExtensions();
    ASSERT_EQ(list.size(), 47u);
    EXPECT_STREQ(list[0].name, "advice_info");
    EXPECT_STREQ(list[35].name, "_combine_guids");
    EXPECT_STREQ(list[37].name, "print");
    EXPECT_STREQ(list[38].name, "tool_plop_network");
    EXPECT_STREQ(list[46].name, "window_graph");
    int globals = 0;
    for (const auto& entry : list)
        globals += entry.global ? 1 : 0;
    EXPECT_EQ(globals, 3);
    EXPECT_EQ(Eval("type(game.trend_value)"), "function");
    EXPECT_EQ(Eval("type(game.window_query)"), "function");
    EXPECT_EQ(Eval("type(_combine_guids)"), "function");
    EXPECT_EQ(Eval("game._combine_guids"), "nil");
    EXPECT_EQ(Eval("_tf_ == game.window_graph"), "true") << "the last function bound";
}

TEST_F(AdviceExtensionsTest, FailureResultsWhileTheGameIsAbsent) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"game.difficulty_level()", "-1"},
        {"game.is_tutorial()", "0"},
        {"game.is_tutorial(7)", "0"},
        {"game.trend_value(1, 2)", "0"},
        {"game.trend_slope(1, 2)", "0"},
        {"game.trend_count(1, 2)", "0"},
        {"game.random_chance(100)", "nil"},
        {"game.ordinance_is_on(3)", "nil"},
        {"game.ordinance_name(3)", "nil"},
        {"game.ordinance_enact_fee(3)", "0"},
        {"game.reward_instance_count('0x10')", "0"},
        {"game.get_reward_building_state(16)", "0"},
        {"game.advice_subject() ~= nil", "true"},
        {"game.event_building_distance()", "nil"},
        {"game.event_disaster_distance()", "nil"},
        {"game.myvell_local_school_grade(1)", "nil"},
        {"_combine_guids(2147483648, 0)", "-2147483648"},
        {"_combine_guids(5)", "-1"},
        {"_combine_guids(6, 3)", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    // Functions without results do nothing and raise nothing.
    EXPECT_EQ(lua->DoString("game.ordinance_set_on(1) game.expire_advice() game.retire_advice() "
                            "game.event_feedback(3) game.nd_cancel({}) game.myvell_dispatch_tool() "
                            "game.tool_plop_zone(5) game.tool_button(7) game.window_map(1) game.window_query(1)"),
              kLua5StatusOK);
}

TEST_F(AdviceExtensionsTest, RandomChanceAgainstTheAdvisorsDraws) {
    UseHost();
    std::string zero, hundred, half;
    for (int i = 0; i < 6; ++i) {
        zero += Eval("game.random_chance(0)");
        hundred += Eval("game.random_chance(100)");
        half += Eval("game.random_chance(50)");
    }
    EXPECT_EQ(zero, "nilnilnilnilnilnil");
    EXPECT_EQ(hundred, "111111");
    EXPECT_EQ(half, "1nil1nil1nil"); // the calls of 50 draw 49.9 and 99.9 in turn
    host.context = false;
    EXPECT_EQ(Eval("game.random_chance(100)"), "nil") << "no context advice";
}

TEST_F(AdviceExtensionsTest, TrendWindows) {
    UseHost();
    EXPECT_EQ(Eval("game.trend_value(3, 2)"), "30");
    EXPECT_EQ(host.asked.back(), 940u);
    EXPECT_EQ(Eval("game.trend_count(3, 1)"), "30") << "30 days counted inclusively";
    EXPECT_EQ(Eval("game.trend_count(3, 0)"), "0") << "the window starts tomorrow";
    EXPECT_EQ(Eval("game.trend_slope(3, 1)"), "0");
    host.trend = 1e9;
    const double steep = std::stod(Eval("game.trend_slope(3, 1)"));
    EXPECT_GT(steep, 99.0);
    EXPECT_LT(steep, 100.0);
    EXPECT_EQ(Eval("game.trend_value('3', 2)"), "0") << "the trend functions want Lua numbers";
}

TEST_F(AdviceExtensionsTest, SubjectsAndTexts) {
    UseHost();
    ASSERT_EQ(lua->DoString("s = game.advice_subject() game.camera_jump(s)"), kLua5StatusOK);
    EXPECT_EQ(host.target, (std::vector<float>{48, 270, 64}));
    EXPECT_EQ(Eval("tag(s)"), std::to_string(host.subjectTag));
    EXPECT_TRUE(host.boxes.empty());

    // A text object is not a subject: the camera stays and the player is told.
    host.target.clear();
    lua->PushUserTag(nullptr, host.textTag);
    lua->SetGlobal("text");
    ASSERT_EQ(lua->DoString("game.camera_jump(text) game.window_query(text)"), kLua5StatusOK);
    EXPECT_TRUE(host.target.empty());
    EXPECT_EQ(host.boxes, std::vector<std::string>{"game.LUAExtension_camera_jump()"});

    EXPECT_EQ(Eval("game.event_building_distance()"), "nil") << "only the own citizen's event";
    host.eventId = 0xCA4E8986;
    EXPECT_EQ(Eval("game.event_building_distance()"), "42");
    host.eventId = 7;
    EXPECT_EQ(Eval("game.event_disaster_distance()"), "42");
    EXPECT_EQ(Eval("game.reward_instance_count('10')"), Eval("game.reward_instance_count(16)"));
    EXPECT_EQ(Eval("game.reward_instance_count(16)"), "6");
    EXPECT_EQ(Eval("game.get_reward_building_state(17)"), "1");
}

// A host with ordinances, a city, civic buildings and an own citizen.
struct CityHost : Host {
    struct Citizen : cIVX9AdviceOwnCitizen {
        uint32 DistanceToClosest(uint32 group) override { return group == 1 ? 0xFFFFFFFFu : group * 10; }
        uint32 DistanceToClosestSpecial(uint32 type) override { return type + 1; }
        float LocalSchoolGrade(uint32) override { return 0.25f; }
        float LocalHospitalGrade(uint32) override { return 0.5f; }
        void CreateDispatchTool() override { ++dispatched; }
        int dispatched = 0;
    };
    bool IsOrdinanceOn(uint32 id, bool& on) override {
        on = ordinances.count(id) && ordinances[id];
        return id != 0;
    }
    bool SetOrdinanceOn(uint32 id, bool on) override {
        ordinances[id] = on;
        return true;
    }
    bool IsOrdinanceAvailable(uint32 id, bool& available) override {
        available = id == 7;
        return true;
    }
    bool GetOrdinanceText(uint32 id, bool description, cJNString& out) override {
        if (id != 7)
            return false;
        out.FromChar(description ? "Cleaner air" : "Pollution control");
        return true;
    }
    bool GetOrdinanceAmount(uint32 id, int32 which, int64& amount) override {
        amount = -5000000000LL - which;
        return id == 7;
    }
    bool GetDifficultyLevel(int32& level) override {
        level = difficulty;
        return true;
    }
    bool GetTutorialGUID(uint32& guid) override {
        guid = tutorial;
        return true;
    }
    bool GetConditionalBuildingStatus(uint32 id, uint8& flags, uint16& count, cJNString&) override {
        if (id != 0x20)
            return false;
        flags = 2;
        count = 1;
        return true;
    }
    bool GetLandmarkCount(uint32 id, int32& count) override {
        count = 3;
        return id == 0x30;
    }
    bool IsOccupantGroup(cIKWUnknown* object, uint32 group, bool& inGroup) override {
        inGroup = object == &occupant && group == 5;
        return object != nullptr;
    }
    bool CancelNeighborDeal(cIKWUnknown* object) override {
        cancelled.push_back(object);
        return true;
    }
    cIVX9AdviceOwnCitizen* GetContextOwnCitizen() override { return ownCitizen ? &citizen : nullptr; }

    std::map<uint32, bool> ordinances;
    int32 difficulty = 2;
    uint32 tutorial = 7;
    cJNUnknown occupant;
    std::vector<cIKWUnknown*> cancelled;
    Citizen citizen;
    bool ownCitizen = true;
};

TEST_F(AdviceExtensionsTest, OrdinancesCityAndOwnCitizenThroughTheHost) {
    CityHost city;
    city.subjectTag = lua->NewTag();
    city.textTag = lua->NewTag();
    city.subject.object = &city.occupant;
    VX9SetAdviceScriptHost(&city);
    ASSERT_EQ(lua->DoString("game.ordinance_set_on(7) s = game.advice_subject()"), kLua5StatusOK);
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"game.ordinance_is_on(7)", "1"},
        {"game.ordinance_is_on(1, 8)", "nil"}, // the last argument is the id
        {"game.ordinance_is_available('7')", "1"},
        {"game.ordinance_is_available(8)", "nil"},
        {"game.ordinance_enact_fee(7)", "-5000000000"},
        {"game.ordinance_repeal_fee(7)", "-5000000001"},
        {"game.ordinance_monthly_cost(7)", "-5000000002"},
        {"game.ordinance_monthly_cost(8)", "0"},
        {"game.ordinance_description(8)", "nil"},
        {"game.difficulty_level()", "2"},
        {"game.is_tutorial()", "1"},
        {"game.is_tutorial(7)", "1"},
        {"game.is_tutorial(8)", "0"},
        {"game.is_tutorial('7')", "0"}, // the tutorial id must be a Lua number
        {"game.reward_instance_count(32)", "1"},
        {"game.reward_instance_count('30')", "3"}, // the city-planning advisor's landmark count
        {"game.reward_instance_count(0)", "0"},
        {"game.get_reward_building_state('20')", "2"},
        {"game.building_is_group(s, 5)", "1"},
        {"game.building_is_group(s, 6)", "nil"},
        {"game.building_is_group(s)", "nil"},
        {"game.building_is_group(5, s)", "nil"},
        {"game.myvell_distance_to_closest_building(1)", "4294967295"},
        {"game.myvell_distance_to_closest_building(3)", "30"},
        {"game.myvell_distance_to_closest_building()", "nil"},
        {"game.myvell_distance_to_closest_landmark_or_reward(4)", "5"},
        {"game.myvell_local_school_grade(1)", "25"},
        {"game.myvell_local_hospital_grade(1)", "50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;

    // The ordinance texts are new text objects holding the ordinance's words.
    for (const auto& [call, words] : {std::pair{"text = game.ordinance_name(7)", "Pollution control"},
                                      std::pair{"text = game.ordinance_description(7)", "Cleaner air"}}) {
        ASSERT_EQ(lua->DoString(call), kLua5StatusOK);
        EXPECT_EQ(Eval("tag(text)"), std::to_string(city.textTag)) << call;
        lua->GetGlobal("text");
        auto* text = static_cast<cJNString*>(lua->ToUserTag(-1));
        lua->Pop(1);
        ASSERT_NE(text, nullptr) << call;
        EXPECT_EQ(text->str(), words);
        text->Release(); // the advisor system's collection method is not here to do it
    }

    ASSERT_EQ(lua->DoString("game.ordinance_set_off(7) game.myvell_dispatch_tool() game.nd_cancel(s) "
                            "game.unlock_reward_building(32) game.unlock_reward_building(99)"),
              kLua5StatusOK);
    // A building without a status starts from no instances.
    EXPECT_EQ(city.unlocked, (std::vector<std::vector<uint32>>{{32, 2, 1}, {99, 2, 0}}));
    EXPECT_EQ(Eval("game.ordinance_is_on(7)"), "nil");
    EXPECT_EQ(city.citizen.dispatched, 1);
    EXPECT_EQ(city.cancelled, std::vector<cIKWUnknown*>{&city.occupant});

    city.difficulty = 3;
    city.tutorial = 0xFFFFFFFFu;
    city.ownCitizen = false;
    EXPECT_EQ(Eval("game.difficulty_level()"), "-1");
    EXPECT_EQ(Eval("game.is_tutorial()"), "0");
    EXPECT_EQ(Eval("game.myvell_local_school_grade(1)"), "nil");
    for (Subject* clone : city.subject.clones)
        clone->Release();
}

// Of the functions with a message box, each shows its own caption and text, once, and only when
// the call fails (the advice summary always shows one); a numeric string counts as a number.
TEST_F(AdviceExtensionsTest, MessageBoxesOfTheFunctionsThatReportFailure) {
    UseHost();
    const struct {
        const char* call;
        const char* caption; // nullptr: no box
        const char* text;
    } cases[] = {
        {"game.camera_zoom()", "game.LUAExtension_camera_zoom()",
         "'zoom_level' was not specified or valid range of zooms."},
        {"game.camera_zoom(9)", "game.LUAExtension_camera_zoom()",
         "'zoom_level' was not specified or valid range of zooms."},
        {"game.camera_zoom('3')", nullptr, nullptr},
        {"game.trigger_event('x')", "LUAExtension_trigger_event()",
         "'eventGUID' was not specified or was not a valid number."},
        {"game.trigger_event(0)", "LUAExtension_trigger_event()",
         "'eventGUID' was not specified or was not a valid number."},
        {"game.trigger_event(-5)", nullptr, nullptr},
        {"game.unlock_reward_building()", "LUAExtension_unlock_reward_building()",
         "'buildingGUID' was not specified or was not a valid number."},
        {"game.unlock_reward_building(16)", nullptr, nullptr},
        {"game.advice_info()", "game.advice_info()", "\tAdvisor : Mayor 100%s\n\tAdvice title : Fire\n "},
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        host.texts.clear();
        ASSERT_EQ(lua->DoString(c.call), kLua5StatusOK) << c.call;
        if (c.caption == nullptr) {
            EXPECT_TRUE(host.boxes.empty()) << c.call;
            continue;
        }
        EXPECT_EQ(host.boxes, std::vector<std::string>{c.caption}) << c.call;
        EXPECT_EQ(host.texts, std::vector<std::string>{c.text}) << c.call;
    }
    EXPECT_EQ(host.zooms, (std::vector<int32>{9, 3}));
    EXPECT_EQ(host.events, (std::vector<int32>{0, -5}));
    // A known building keeps its count and becomes unlocked.
    EXPECT_EQ(host.unlocked, (std::vector<std::vector<uint32>>{{16, 2, 6}}));

    host.context = false;
    host.texts.clear();
    ASSERT_EQ(lua->DoString("game.advice_info()"), kLua5StatusOK);
    EXPECT_EQ(host.texts, std::vector<std::string>{"No context advice available...\n"});
}

TEST_F(AdviceExtensionsTest, EachToolAndWindowSendsItsOwnWordsAndTheQueryOpensTheSubjectsDialog) {
    struct QueryHost : Host {
        bool OpenQueryDialog(cIKWUnknown* object) override {
            queried.push_back(object);
            return true;
        }
        std::vector<cIKWUnknown*> queried;
    } view;
    view.subjectTag = lua->NewTag();
    view.textTag = lua->NewTag();
    cJNUnknown occupant;
    view.subject.object = &occupant;
    VX9SetAdviceScriptHost(&view);
    ASSERT_EQ(lua->DoString("game.tool_plop_network(1) game.tool_plop_zone(2) game.tool_plop_building(3) "
                            "game.tool_plop_flora(4) game.window_map(5) game.window_budget(6) game.window_graph(7) "
                            "game.window_graph()"),
              kLua5StatusOK);
    EXPECT_EQ(view.sent, (std::vector<std::vector<uint32>>{{3, 0x49D993D4, 0x4A2B2467, 1},
                                                           {3, 0x49D993D4, 0x4A2B2466, 2},
                                                           {3, 0x49D993D4, 0x6A2B245F, 3},
                                                           {3, 0x49D993D4, 0xEA5AD08D, 4},
                                                           {0x6A5BDFCD, 5, 0, 0},
                                                           {0xEA5BDFBC, 6, 0, 0},
                                                           {0x6A720993, 7, 0, 0}}));

    lua->PushUserTag(&view.subject, view.textTag);
    lua->SetGlobal("text");
    ASSERT_EQ(lua->DoString("s = game.advice_subject() game.window_query(s) game.window_query(text) "
                            "game.window_query()"),
              kLua5StatusOK);
    EXPECT_EQ(view.queried, std::vector<cIKWUnknown*>{&occupant}) << "only a subject opens a dialog";
    for (Subject* clone : view.subject.clones)
        clone->Release();
}

TEST_F(AdviceExtensionsTest, UserInterfaceCommands) {
    UseHost();
    ASSERT_EQ(lua->DoString("game.tool_plop_zone('5') game.tool_plop_zone(5) game.tool_button(1, 2) "
                            "game.tool_button(0) game.tool_button(7) game.window_map(2) game.window_budget()"),
              kLua5StatusOK);
    EXPECT_EQ(host.sent, (std::vector<std::vector<uint32>>{{3, 0x49D993D4, 0x4A2B2466, 5}, {0x6A5BDFCD, 2, 0, 0}}));
    EXPECT_EQ(host.filtered, (std::vector<std::vector<uint32>>{{3, 0x287259F6, 7, 0}}));
}

} // namespace
