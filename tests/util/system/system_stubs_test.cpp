#include <gtest/gtest.h>

#include "util/system/file_change_notification.h"
#include "util/system/process_mem_info.h"

TEST(ProcessMemInfo, ReportsZerosThisPlatformCannotSupply) {
    cProcessMemInfo info;
    info.pageFaultCount = info.peakResident = info.resident = info.swapUse = info.peakSwapUse = 77;
    EXPECT_TRUE(GetProcessMemInfo(&info));
    EXPECT_EQ(info.pageFaultCount + info.peakResident + info.resident + info.swapUse + info.peakSwapUse, 0u);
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
