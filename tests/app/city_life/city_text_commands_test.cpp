// The text commands of the running game reach the application, its resources and cheat codes, and
// the open city: each answers from the real object, not "absent".
#include "app/city_life/city_app_fixture.h"
#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/auto_ref_count.h"
#include "util/data/kw_variant.h"

using namespace citylife;

namespace {

class CityTextCommands : public CityAppTest {
protected:
    // Runs the command text; the status, with output 0 as text in `output`.
    int32 Run(const char* text, std::string* output = nullptr) {
        cIKWCommandServer* server = QP::spCommandServer;
        if (server == nullptr)
            return -1;
        cJNAutoRefCount<cIKWCommandParameterSet> out;
        if (!server->CreateCommandParameterSet(out.AsPPTypeParam()))
            return -1;
        const int32 status = server->ExecuteCommand(text, kKWCommandTextToNul, out);
        if (output != nullptr) {
            cJNString value;
            if (cIKWVariant* first = out->GetParameter(0))
                first->GetValString(value);
            *output = value.str();
        }
        return status;
    }
};

} // namespace

TEST_F(CityTextCommands, TheApplicationItsResourcesAndCheatsAnswer) {
    std::string text;
    EXPECT_EQ(Run("GetAppState", &text), kKWCommandStatusDone);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(Run("GetDirectory UserData", &text), kKWCommandStatusDone);
    EXPECT_EQ(text, folder.UserDirectory());
    EXPECT_EQ(Run("ExecuteCheat XJ"), kKWCommandStatusDone) << "the background-pause cheat is known";
    EXPECT_EQ(Run("ExecuteCheat NoSuchCheat"), kKWCommandStatusFailed);

    const cIKWCommandResources* resources = KWGetCommandSetServices().resources;
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetRecordSize(1, 1, 'b'), 5u) << "\"b.dat\" as the data folder holds it";
    std::string record;
    EXPECT_TRUE(resources->ReadRecord(1, 1, 'b', record));
    EXPECT_EQ(record, "b.dat");
    EXPECT_EQ(resources->GetRecordSize(9, 9, 9), 0u);
}

TEST_F(CityTextCommands, AnOpenCityIsSeenAndForgottenWhenItCloses) {
    EXPECT_FALSE(VX9GetIsInCity());
    EXPECT_EQ(Run("GetOccupantCount Prop"), kKWCommandStatusFailed) << "no city is open";

    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_TRUE(VX9GetIsInCity());
    const cIKWCommandCity* side = KWGetCommandSetServices().city;
    EXPECT_EQ(side->GetCellCountX(), city->CellCountX());
    EXPECT_EQ(side->GetCellCountZ(), city->CellCountZ());
    std::string count;
    EXPECT_EQ(Run("GetOccupantCount Prop", &count), kKWCommandStatusDone);
    EXPECT_EQ(count, "0");

    ASSERT_TRUE(app->CloseCity());
    EXPECT_FALSE(VX9GetIsInCity());
}
