// A write that fails for want of room tells that as its reason even when the close that follows it
// is interrupted: Linux lets go of the descriptor then, so the close counts as done, and the
// interruption is no reason of the failed write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "interrupted_io/io_faults.h"
#include "os/descriptor_calls.h"
#include "util/io/file_size_limit.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

namespace fs = std::filesystem;

class FailureReasons : public ::testing::Test {
protected:
    // One close of a regular file, so that the next run's closes fall on the other half of those
    // the fault interrupts.
    void OneClose() const {
        const int fd = ::open((folder / "spare").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const TestFolder scratch{"interrupted_failure_reasons"};
    fs::path folder = scratch.Path();
};

TEST_F(FailureReasons, AnInterruptedCloseKeepsTheReasonOfTheFailureBeforeIt) {
    const std::string content(20000, 'r');
    ASSERT_TRUE(cJNFile::WriteFileAtomically(cJNString((folder / "source").c_str()), content.data(),
                                             uint32(content.size())));
    struct Writer {
        const char* name;
        // Writes `content` in `folder`; the errno it leaves when it fails.
        std::function<int(const fs::path&, const std::string&)> failure;
    };
    const Writer writers[] = {
        {"a descriptor written and closed",
         [](const fs::path& folder, const std::string& content) {
             const int fd =
                 ::open((folder / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
             if (fd < 0)
                 return -1;
             bool ok = platform::WriteAll(fd, content.data(), content.size());
             ok = platform::CloseDescriptor(fd) && ok;
             return ok ? 0 : errno;
         }},
        {"a file written whole",
         [](const fs::path& folder, const std::string& content) {
             return cJNFile::WriteFileAtomically(cJNString((folder / "whole").c_str()), content.data(),
                                                 uint32(content.size()))
                        ? 0
                        : errno;
         }},
        {"a copy",
         [](const fs::path& folder, const std::string&) {
             cJNFile copy((folder / "copy").c_str());
             return copy.Copy(cJNString((folder / "source").c_str()), true) ? 0 : int(copy.GetLastError());
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const uint64_t before = iofaults::IoFaults::Made();
        // Twice, a close apart: one of the two runs has its own close interrupted.
        for (int run = 0; run < 2; ++run) {
            FileSizeLimit limit(4096);
            const iofaults::IoFaults faults(iofaults::Fault::kSyncAndCloseInterrupted);
            if (run == 1)
                OneClose();
            EXPECT_EQ(writer.failure(folder, content), EFBIG) << "run " << run;
        }
        EXPECT_GT(iofaults::IoFaults::Made(), before);
    }
}

} // namespace
