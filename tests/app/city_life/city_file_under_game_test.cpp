// The open city's file changed on the disk by something else while the game runs: cut short,
// emptied or overwritten in place by another city. The next save writes the city as it is in the
// game, and the file loads back whole.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

using namespace citylife;

namespace {

class CityFileUnderGame : public CityAppTest {};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CityFileUnderGame, ACityFileCutOrOverwrittenInPlaceIsSavedWholeAgain) {
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        ASSERT_NE(MakeCity(), nullptr);
        RunDays(2);
        ASSERT_TRUE(app->SaveCity(false));
        ASSERT_TRUE(app->CloseCity());
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
        RunDays(1);
        const CityState before = StateOf(app->GetCity());
        const std::string bytes = ReadAll(CityPath());
        ASSERT_GT(bytes.size(), 200u);
        if (change == 0) {
            std::filesystem::resize_file(CityPath(), bytes.size() / 2);
        } else if (change == 1) {
            std::filesystem::resize_file(CityPath(), 0);
        } else {
            // The same bytes moved along by a few: every offset in the index is now wrong.
            std::ofstream out(CityPath(), std::ios::binary | std::ios::trunc);
            out << "abcdefg" << bytes;
        }
        RunDays(1);
        EXPECT_TRUE(app->SaveCity(false));
        ASSERT_TRUE(app->CloseCity());
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr)) << "the saved file is whole";
        EXPECT_GE(StateOf(app->GetCity()).date, before.date);
        ASSERT_TRUE(app->CloseCity());
        std::filesystem::remove(CityPath());
    }
}

} // namespace
