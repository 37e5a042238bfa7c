#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "command_set_test_support.h"
#include "framework/commands/kw_tool_command_set.h"

using namespace cmdtest;

namespace {

struct FakeTool : cIKWCommandNetworkTool {
    bool Init() override {
        journal.push_back("init");
        return initOk;
    }
    void Shutdown() override { journal.push_back("shutdown"); }
    bool PlaceNetworkOccupants(int32 x1, int32 z1, int32 x2, int32 z2) override {
        journal.push_back("place " + std::to_string(x1) + "," + std::to_string(z1) + "," +
                          std::to_string(x2) + "," + std::to_string(z2));
        return placeOk;
    }
    bool BeginUITool() override {
        journal.push_back("ui");
        return true;
    }
    void EndUITool() override { journal.push_back("ui end"); }
    bool initOk = true, placeOk = true;
    std::vector<std::string> journal;
};

struct FakeCity : cIKWCommandCity {
    int32 GetCellCountX() const override { return 64; }
    int32 GetCellCountZ() const override { return 32; }
    cIKWCommandNetworkTool* GetNetworkTool(int32 type) override {
        requestedTypes.push_back(type);
        return type == 12 || (type >= 0 && type <= 8) ? &tool : nullptr;
    }
    bool HasLotConfiguration(uint32 id) const override { return id == 0x1234; }
    bool PlaceLot(uint32 id, float x, float y, float z, int32 orientation, bool flag,
                  VX9Rect<int32>&) override {
        lots.push_back({id, x, y, z, orientation, flag});
        return true;
    }
    struct Lot {
        uint32 id;
        float x, y, z;
        int32 orientation;
        bool flag;
    };
    FakeTool tool;
    std::vector<int32> requestedTypes;
    std::vector<Lot> lots;
};

// The cells of a region, as "x,z" texts.
std::vector<std::string> Cells(const VX9CellRegion<int32>& r) {
    std::vector<std::string> out;
    for (int32 x = r.rect.left; x <= r.rect.right; ++x)
        for (int32 z = r.rect.top; z <= r.rect.bottom; ++z)
            if (r.cells.GetValue(uint32(x - r.rect.left), uint32(z - r.rect.top)))
                out.push_back(std::to_string(x) + "," + std::to_string(z));
    return out;
}

struct FakeZones : cIKWCommandZoneManager {
    bool PlaceZone(const VX9CellRegion<int32>& region, int32 zoneType, bool f1, bool f2, bool f3, bool f4,
                   bool f5, int64& cost) override {
        last = region;
        type = zoneType;
        flags = {f1, f2, f3, f4, f5};
        cost = 1234567890123;
        return result;
    }
    VX9CellRegion<int32> last;
    int32 type = -1;
    std::vector<bool> flags;
    bool result = true;
};

struct FakeDemolition : cIKWCommandDemolition {
    bool DemolishRegion(const VX9CellRegion<int32>& region, int32 p, uint32 e, int64& cost) override {
        last = region;
        privilege = p;
        effect = e;
        cost = 99;
        return true;
    }
    VX9CellRegion<int32> last;
    int32 privilege = -1;
    uint32 effect = 99;
};

struct FakeTerrain : cIKWCommandTerrain {
    float GetAltitude(float x, float z) const override { return x / 100.0f + z; }
};

struct FakeCamera : cIKWCommandCamera {
    void GetViewTargetPosition(float& px, float& py, float& pz) const override {
        px = x;
        py = y;
        pz = z;
    }
    bool SetViewTargetPosition(float px, float py, float pz) override {
        if (std::isnan(px) || std::isnan(py) || std::isnan(pz))
            return false;
        x = px;
        y = py;
        z = pz;
        return true;
    }
    void ProjectPointToViewportCoordinates2D(float point[3]) const override {
        point[0] = point[0] * 2.0f + 0.7f;
        point[1] = point[2] * 3.0f - 0.7f;
    }
    float x = 40.0f, y = 5.0f, z = -8.0f;
};

class ToolCommandSetTest : public CommandSetTest {
protected:
    ToolCommandSetTest() {
        services.city = &city;
        services.zoneManager = &zones;
        services.demolition = &demolition;
        services.terrain = &terrain;
        services.camera = &camera;
        KWSetCommandSetServices(services);
        set = new cKWToolCommandSystemSupport;
    }
    FakeCity city;
    FakeZones zones;
    FakeDemolition demolition;
    FakeTerrain terrain;
    FakeCamera camera;
    cKWCommandSetServices services;
    cJNAutoRefCount<cKWToolCommandSystemSupport> set;
};

} // namespace

TEST_F(ToolCommandSetTest, EveryCommandFailsWithoutACity) {
    KWClearCommandSetServices();
    for (const cKWCommandSetEntry& e : std::vector<cKWCommandSetEntry>(
             cKWToolCommandSystemSupport::kCommands,
             cKWToolCommandSystemSupport::kCommands + cKWToolCommandSystemSupport::kCommandCount))
        EXPECT_EQ(Exec(*set, e.id, {"1", "1", "1", "2", "2"}).status, 2) << e.name;
}

TEST_F(ToolCommandSetTest, PlaceNetworkTakesNamesAndNumbersBelow13) {
    struct Case {
        const char* type;
        int32 status;
        int32 requested; // -2: no tool asked for
    } cases[] = {{"street", 0, 3}, {"LightRail", 0, 8}, {"12", 0, 12}, {"13", 2, -2},
                 {"-1", 2, -2},    {"lane", 2, -2},     {"9", 2, 9}};
    for (const Case& c : cases) {
        city.requestedTypes.clear();
        EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {c.type, "1", "2", "3", "4"}).status, c.status)
            << c.type;
        if (c.requested == -2) {
            EXPECT_TRUE(city.requestedTypes.empty()) << c.type;
        } else {
            EXPECT_EQ(city.requestedTypes, std::vector<int32>{c.requested}) << c.type;
        }
    }
    city.tool.journal.clear();
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "2", "3", "4"}).status, 0);
    EXPECT_EQ(city.tool.journal, (std::vector<std::string>{"init", "place 1,2,3,4", "shutdown"}));
    city.tool.placeOk = false;
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "2", "3", "4"}).status, 2);
    city.tool.initOk = false;
    city.tool.journal.clear();
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "2", "3", "4"}).status, 2);
    EXPECT_EQ(city.tool.journal, (std::vector<std::string>{"init"}));
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "two", "3", "4"}).status, 2);
}

TEST_F(ToolCommandSetTest, PlaceNetworkThroughTheUserInterfaceDragsWithWindowCommands) {
    Result r = Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "2", "3", "4", "true"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(city.tool.journal, (std::vector<std::string>{"init", "ui", "ui end", "shutdown"}));
    // Start (24, 2.24, 40) projected: (48.7, 119.3) -> 48, 119; end (56, ., 72): (112.7, 215.3).
    EXPECT_EQ(server->texts,
              (std::vector<std::string>{
                  "KWWinEnableUserInput 0 cursor", "KWWinMoveCursorToPosition 48 119 200 true",
                  "KWWinGenerateInputEvent cursorKey down left", "KWWinMoveCursorToPosition 112 215 200 true",
                  "KWWinGenerateInputEvent cursorKey up left", "KWWinEnableUserInput 1 cursor"}));
    EXPECT_FLOAT_EQ(camera.x, 24.0f);
    EXPECT_FLOAT_EQ(camera.z, 40.0f);
    // Without the camera the drag cannot be made.
    services.camera = nullptr;
    KWSetCommandSetServices(services);
    server->texts.clear();
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetwork, {"Road", "1", "2", "3", "4", "true"}).status, 2);
    EXPECT_TRUE(server->texts.empty());
}

TEST_F(ToolCommandSetTest, PlaceNetworkIntersectionIsNotSupported) {
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceNetworkIntersection, {"1", "1", "2", "3", "4"}).status, 2);
}

TEST_F(ToolCommandSetTest, PlaceLotPlacesAtTheCellCorner) {
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceLot, {"0x1234", "3", "5", "West", "true"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceLot, {"0x1234", "3", "5", "2"}).status, 0);
    ASSERT_EQ(city.lots.size(), 2u);
    EXPECT_FLOAT_EQ(city.lots[0].x, 48.0f);
    EXPECT_FLOAT_EQ(city.lots[0].y, 0.0f);
    EXPECT_FLOAT_EQ(city.lots[0].z, 80.0f);
    EXPECT_EQ(city.lots[0].orientation, 0);
    EXPECT_TRUE(city.lots[0].flag);
    EXPECT_EQ(city.lots[1].orientation, 2);
    EXPECT_FALSE(city.lots[1].flag);
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceLot, {"0x9999", "3", "5"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceLot, {"0", "3", "5"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceLot, {"0x1234", "x", "5"}).status, 2);
    EXPECT_EQ(city.lots.size(), 2u);
}

TEST_F(ToolCommandSetTest, PlaceZoneBuildsTheRegionOfItsRectangles) {
    Result r = Exec(*set, kKWToolCommandPlaceZone, {"2", "2", "3", "4", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out->At(0).GetValSint64(), 1234567890123);
    EXPECT_EQ(zones.type, 2);
    EXPECT_EQ(Cells(zones.last), (std::vector<std::string>{"2,3", "3,3", "4,3"}));
    EXPECT_EQ(zones.flags, (std::vector<bool>{true, false, true, true, false}));

    EXPECT_EQ(
        Exec(*set, kKWToolCommandPlaceZone, {"1", "0", "0", "1", "1", "10", "10", "12", "12", "Sim"}).status,
        0);
    EXPECT_EQ(zones.last.rect, (VX9Rect<int32>(0, 0, 12, 12)));
    EXPECT_EQ(Cells(zones.last).size(), 13u);
    EXPECT_FALSE(zones.flags[2]);

    // Corners in any order, and single-column further rectangles, as for the first.
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceZone, {"1", "4", "3", "2", "3", "6", "6", "6", "7"}).status, 0);
    EXPECT_EQ(Cells(zones.last), (std::vector<std::string>{"2,3", "3,3", "4,3", "6,6", "6,7"}));
    // The list ends at the first group that is not four numbers.
    EXPECT_EQ(
        Exec(*set, kKWToolCommandPlaceZone, {"1", "0", "0", "0", "0", "x", "1", "1", "1", "5", "5", "5", "5"})
            .status,
        0);
    EXPECT_EQ(Cells(zones.last), (std::vector<std::string>{"0,0"}));
    zones.result = false;
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceZone, {"2", "2", "3", "4", "3"}).status, 2);
}

TEST_F(ToolCommandSetTest, RectanglesAreClippedToTheCityBeforeAnythingIsSized) {
    // A degenerate rectangle from a script would otherwise size a map of billions of cells.
    EXPECT_EQ(
        Exec(*set, kKWToolCommandDemolish, {"2147483647", "-2147483648", "-2147483648", "2147483647"}).status,
        0);
    EXPECT_EQ(demolition.last.rect, (VX9Rect<int32>(0, 0, 63, 31)));
    EXPECT_EQ(demolition.last.cells.FirstSize(), 64u);
    EXPECT_EQ(demolition.last.cells.SecondSize(), 32u);
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"0", "0", "1", "1", "-50", "-50", "1000", "2"}).status, 0);
    EXPECT_EQ(demolition.last.rect, (VX9Rect<int32>(0, 0, 63, 2)));
    // Wholly outside, or not four numbers: status 2 and nothing demolished.
    demolition.effect = 99;
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"100", "0", "200", "5"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"0", "0", "1", "1", "70", "0", "80", "5"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"0", "0", "1"}).status, 2);
    // Coordinates past 32 bits do not wrap onto cells of the city.
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"4294967296", "0", "4294967297", "1"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandPlaceZone, {"low", "0", "0", "1", "1"}).status, 2);
    EXPECT_EQ(demolition.effect, 99u);
}

TEST_F(ToolCommandSetTest, DemolishPassesPrivilegeAndEffect) {
    struct Case {
        std::vector<const char*> words;
        int32 privilege;
        uint32 effect;
    } cases[] = {{{}, 1, 1}, {{"Sim"}, 0, 1}, {{"none"}, 1, 0}, {{"Explode", "None"}, 1, 2}};
    for (const Case& c : cases) {
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        FillTexts(*in, {"1", "1", "2", "2"});
        for (const char* w : c.words)
            in->AppendParameter(cJNVariant(static_cast<const cIKWString&>(cJNString(w))));
        cJNAutoRefCount<ParameterSet> out(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(kKWToolCommandDemolish);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        set->DoMessage(m);
        EXPECT_EQ(out->Status(), 0);
        EXPECT_EQ(out->At(0).GetValSint64(), 99);
        EXPECT_EQ(demolition.privilege, c.privilege);
        EXPECT_EQ(demolition.effect, c.effect);
    }
    services.demolition = nullptr;
    KWSetCommandSetServices(services);
    EXPECT_EQ(Exec(*set, kKWToolCommandDemolish, {"1", "1", "2", "2"}).status, 2);
}

TEST_F(ToolCommandSetTest, ViewTargetInWorldAndCellCoordinates) {
    Result r = Exec(*set, kKWToolCommandGetViewTarget, {"cell"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out->At(0).GetValSint32(), 2);
    EXPECT_EQ(r.out->At(1).GetValSint32(), 0); // truncated toward zero, not floored
    r = Exec(*set, kKWToolCommandGetViewTarget, {});
    EXPECT_FLOAT_EQ(r.out->At(0).GetValFloat32(), 40.0f);
    EXPECT_FLOAT_EQ(r.out->At(1).GetValFloat32(), 5.0f);
    EXPECT_FLOAT_EQ(r.out->At(2).GetValFloat32(), -8.0f);

    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"cell", "3", "4"}).status, 0);
    EXPECT_FLOAT_EQ(camera.x, 56.0f);
    EXPECT_FLOAT_EQ(camera.y, 72.56f);
    EXPECT_FLOAT_EQ(camera.z, 72.0f);
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"", "10", "-1", "20"}).status, 0);
    EXPECT_FLOAT_EQ(camera.y, 20.1f);
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"", "10", "nan", "20"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"", "10", "3"}).status, 2);
    // A point past the float range, and cell numbers past 32 bits, are no point of the city.
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"", "1e39", "3", "20"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"cell", "4294967299", "4"}).status, 2);
    services.camera = nullptr;
    KWSetCommandSetServices(services);
    EXPECT_EQ(Exec(*set, kKWToolCommandGetViewTarget, {}).status, 2);
    EXPECT_EQ(Exec(*set, kKWToolCommandSetViewTarget, {"cell", "1", "1"}).status, 2);
}

// A script's numbers are doubles: a cell coordinate of 3e9 kept its low 32 bits as -1294967296, so
// a rectangle meant to reach past the city's far edge was clipped to its first column instead.
TEST_F(ToolCommandSetTest, AScriptNumberNoInt32HoldsIsNoCellCoordinateOrLot) {
    demolition.effect = 99;
    for (const double n : {std::nan(""), double(INFINITY), -double(INFINITY), 2147483648.0, 3e9, 4294967301.0, 1e300}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ExecScript(*set, kKWToolCommandDemolish, {0, 0, n, 1}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWToolCommandPlaceZone, {1, n, 0, 1, 1}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWToolCommandDemolish, {0, 0, 1, 1, 5, 5, n, 6}).status, 2);
    }
    for (const double n : NumbersNoInt32Holds())
        EXPECT_EQ(ExecScript(*set, kKWToolCommandSetViewTarget, {"cell", n, 4}).status, 2) << n;
    EXPECT_EQ(ExecScript(*set, kKWToolCommandSetViewTarget, {"cell", -1, 4}).status, 2);
    EXPECT_EQ(demolition.effect, 99u);
    // The lot configuration 0x1234 a whole turn of 32 bits on, and orientations that are no number.
    EXPECT_EQ(ExecScript(*set, kKWToolCommandPlaceLot, {4294967296.0 + 0x1234, 1, 1}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWToolCommandPlaceLot, {0x1234, 1, 1, std::nan("")}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWToolCommandPlaceLot, {0x1234, 1, 1, 4294967297.0}).status, 2);
    EXPECT_TRUE(city.lots.empty());
    EXPECT_EQ(ExecScript(*set, kKWToolCommandPlaceLot, {0x1234, 1, 1, 2}).status, 0);
    ASSERT_EQ(city.lots.size(), 1u);
    EXPECT_EQ(city.lots[0].orientation, 2);
    // Within the range, a rectangle past the edge is clipped to the city as before.
    EXPECT_EQ(ExecScript(*set, kKWToolCommandDemolish, {0, 0, 2147483647.0, 1.5}).status, 0);
    EXPECT_EQ(demolition.last.rect, (VX9Rect<int32>(0, 0, 63, 1)));
}
