#include <gtest/gtest.h>

#include <sys/mman.h>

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

    // Memory the process touches shows in the resident figure, in kibibytes. The block is mapped
    // afresh: the heap may hand out pages an earlier test left resident, which would not grow it.
    const size_t bytes = 32u << 20;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* block = static_cast<volatile char*>(mapped);
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = char(i);
    cProcessMemInfo after;
    ASSERT_TRUE(GetProcessMemInfo(&after));
    EXPECT_GE(after.resident + 1024, info.resident + (bytes >> 10)) << "32 MiB more, within a MiB";
    EXPECT_LT(after.resident, info.resident + 4 * (bytes >> 10));
    EXPECT_GT(after.pageFaultCount, info.pageFaultCount);
    munmap(mapped, bytes);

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
