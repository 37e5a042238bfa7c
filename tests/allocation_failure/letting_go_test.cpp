// What objects do as they close, with one allocation after another failing: a message target
// unregistered and the framework's cached services dropped need no memory (a closing city does both
// from its parts' shutdowns and destructors, where a failure would leave it half closed or end the
// program). A file stream let go of as it replaces its file leaves the old file or the new one,
// and nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/message_test_targets.h"
#include "os/test_env.h"
#include "util/io/jn_of_stream.h"

using namespace allocfail;

namespace {

TEST(LettingGoUnderFailingAllocations, AnUnregisteredTargetIsGoneAndHeldNoLonger) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    msgtest::Journal journal;
    cJNAutoRefCount<msgtest::Target2> first(new msgtest::Target2("first", journal));
    cJNAutoRefCount<msgtest::Target2> second(new msgtest::Target2("second", journal));
    server->AddNotification(first, 5);
    server->AddNotification(second, 5);
    const uint32 held = second->refs;
    const Tally tally = WalkAllocations(
        [&] {
            server->RemoveNotification(second, 5);
            return server->GetNotificationCount(5) == 1;
        },
        [&](Outcome outcome) {
            EXPECT_EQ(outcome, Outcome::kSucceeded);
            EXPECT_EQ(server->GetNotificationCount(5), 1u);
            EXPECT_EQ(second->refs, held - 1) << "the registration's reference is kept";
            server->MessageSend(msgtest::MakeMessage(5));
            EXPECT_EQ(journal, msgtest::Journal{"first:5"});
            journal.clear();
            server->AddNotification(second, 5);
        });
    EXPECT_EQ(tally.total, 0u) << "an unregistration allocates";
    std::printf("unregister: %s\n", ::testing::PrintToString(tally).c_str());
}

class ServiceCachesUnderFailingAllocations : public citylife::CityAppTest {};

TEST_F(ServiceCachesUnderFailingAllocations, DroppingTheCachesNeedsNoMemory) {
    const Tally tally = WalkAllocations(
        [&] {
            JNDropServiceCaches();
            return true;
        },
        [&](Outcome outcome) {
            EXPECT_EQ(outcome, Outcome::kSucceeded);
            // Asked again, the service is looked up afresh and cached for the next drop.
            EXPECT_NE(JN::MS2(), nullptr);
        });
    EXPECT_EQ(tally.total, 0u) << "dropping the caches allocates";
    std::printf("drop caches: %s\n", ::testing::PrintToString(tally).c_str());
}

TEST(LettingGoUnderFailingAllocations, AFileStreamLetGoOfLeavesTheOldFileOrTheNewOne) {
    TempFolder folder;
    const std::string target = folder / "settings.txt";
    const auto reset = [&] { std::ofstream(target, std::ios::binary | std::ios::trunc) << "old"; };
    reset();
    const Tally tally = WalkAllocations(
        [&] {
            {
                // Closed by its destructor: a commit that throws there would end the program.
                cJNOFStream stream(target.c_str(), true, true, false, false);
                stream.SetVoid("new", 3);
            }
            return ReadFile(target) == "new";
        },
        [&](Outcome) {
            const std::string kept = ReadFile(target);
            EXPECT_TRUE(kept == "old" || kept == "new") << "the file holds \"" << kept << "\"";
            size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
                ++entries;
            EXPECT_EQ(entries, 1u) << "a new file is left beside the old one";
            reset();
        });
    EXPECT_GT(tally.total, 0u);
    std::printf("file stream: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace
