// A city whose folder cannot be listed to the end (a failing disk, a network folder gone) still
// loads: the leftovers of its saves are looked for in that listing, and a listing that fails only
// leaves those it did not reach.
#include <gtest/gtest.h>

#include <string>

#include "app/city_life/city_app_fixture.h"
#include "interrupted_io/folder_read_faults.h"
#include "util/io/jn_file.h"

using namespace citylife;

namespace {

class FolderReadErrors : public CityAppTest {};

TEST_F(FolderReadErrors, ACityLoadsWhenTheListingOfItsFolderFails) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->SaveCity(false));
    cJNString leftover;
    ASSERT_TRUE(cJNFile::MakeReplacementFile(cJNString(CityPath().c_str()), leftover));
    ASSERT_TRUE(app->CloseCity());

    const uint64_t before = iofaults::FolderReadFault::Made();
    {
        const iofaults::FolderReadFault fault(regionsFolder);
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    }
    EXPECT_GT(iofaults::FolderReadFault::Made(), before) << "the load never listed the city's folder";
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(StateOf(app->GetCity()), state);

    // Listed again, the folder loses the leftover as usual.
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_TRUE(LeftoversBeside({"City - Lakeside.vx9"}).empty());
}

} // namespace
