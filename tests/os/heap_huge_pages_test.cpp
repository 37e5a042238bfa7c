// The heap kept for later blocks is advised to take huge pages as it grows: the first growth at
// start-up and whatever it grows by later, once JNAdviseHeapHugePages is called. Checked in a child
// process, since the heap settings hold for the whole process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ground/sanitizers.h"
#include "os/heap.h"

namespace {

// Whether the mapping that holds `address` carries the huge page advice (VmFlags "hg"); -1 when no
// mapping of the process holds it.
int AdvisedForHugePages(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') > line.find('-')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            std::string flag;
            while (flags >> flag)
                if (flag == "hg")
                    return 1;
            return 0;
        }
    }
    return -1;
}

// Runs `check` in a child process: its exit status, 77 when the C library did not take the heap
// settings (as under the sanitizers).
template <typename Check> int HeapCheckInChild(Check check) {
    const pid_t child = fork();
    if (child == 0) {
        if (!JNKeepFreedHeapMemory())
            _exit(77);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(HeapHugePages, TheHeapIsAdvisedAsItGrows) {
#ifdef VELDRANE_THREAD_SANITIZER
    // The thread checker's allocator serves every block from mappings of its own: the C library
    // takes the heap settings, but its heap never grows for them.
    GTEST_SKIP() << "the thread checker's allocator stands in for the C library's heap";
#endif
    const int status = HeapCheckInChild([] {
        // A block made after start-up, too large for any spare block the heap had before, lies
        // in the first growth, advised already.
        // (Its middle: its first bytes may share a page with blocks before it.)
        const auto firstSize = static_cast<std::size_t>(kJNHeapGrowthBytes / 4);
        char* first = static_cast<char*>(std::malloc(firstSize));
        if (first == nullptr || AdvisedForHugePages(first + firstSize / 2) != 1)
            return 1;
        // Blocks past it grow the heap again: advised once asked.
        std::vector<void*> blocks;
        for (std::size_t made = 0; made < 3 * kJNHeapGrowthBytes; made += 4096)
            blocks.push_back(std::malloc(4000));
        void* last = blocks.back();
        JNAdviseHeapHugePages();
        const int advised = AdvisedForHugePages(last);
        // Asking again with nothing grown changes nothing.
        JNAdviseHeapHugePages();
        const int again = AdvisedForHugePages(last);
        for (void* block : blocks)
            std::free(block);
        std::free(first);
        return advised == 1 && again == 1 ? 0 : 2;
    });
    if (status == 77)
        GTEST_SKIP() << "the C library did not take the heap settings";
    EXPECT_EQ(0, status) << "1: the first growth was not advised; 2: a later one was not";
}
