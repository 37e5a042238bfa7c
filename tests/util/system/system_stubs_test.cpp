#include <gtest/gtest.h>

#include <vector>

#include "util/system/file_change_notification.h"
#include "util/system/process_mem_info.h"

// The running process has memory and faults of its own: a diagnostic that answered 0 for them
// (with success) told a script watching a long session nothing.
TEST(ProcessMemInfo, ReportsTheProcesssOwnFigures) {
    cProcessMemInfo info;
    ASSERT_TRUE(GetProcessMemInfo(&info));
    EXPECT_GT(info.resident, 0u);
    EXPECT_GE(info.peakResident, info.resident);
    EXPECT_GT(info.pageFaultCount, 0u);
    EXPECT_GE(info.peakSwapUse, info.swapUse);

    // Memory the process touches shows in the resident figure, in kibibytes.
    const size_t bytes = 32u << 20;
    std::vector<char> block(bytes);
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = char(i);
    cProcessMemInfo after;
    ASSERT_TRUE(GetProcessMemInfo(&after));
    EXPECT_GE(after.resident + 1024, info.resident + (bytes >> 10)) << "32 MiB more, within a MiB";
    EXPECT_LT(after.resident, info.resident + 4 * (bytes >> 10));
    EXPECT_GT(after.pageFaultCount, info.pageFaultCount);
    volatile char keep = block[4096];
    (void)keep;

    EXPECT_FALSE(GetProcessMemInfo(nullptr));
}

TEST(FileChangeNotification, AcceptsEverythingAndWatchesNothing) {
    FileChangeNotification watcher;
    EXPECT_TRUE(watcher.Init());
    EXPECT_TRUE(watcher.SetWatchedDirectory(cJNString("/tmp/plugins/")));
    EXPECT_TRUE(watcher.SetChangeTypeFlags(3));
    EXPECT_TRUE(watcher.SetOptionFlags(1));
    watcher.SetNotificationTarget(nullptr);
    EXPECT_TRUE(watcher.Start());
    EXPECT_FALSE(watcher.IsStarted());
    cJNString dir("previous");
    EXPECT_TRUE(watcher.GetWatchedDirectory(dir));
    EXPECT_TRUE(dir.empty());
    EXPECT_TRUE(watcher.Stop());
    EXPECT_TRUE(watcher.Shutdown());
}
