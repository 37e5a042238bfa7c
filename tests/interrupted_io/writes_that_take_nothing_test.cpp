// Writes the system answers with 0 (it took nothing of a non-empty buffer): each writer of the
// game's files reports the write as failed at once, where it reports at all, and none of them asks
// again and again for ever. A writer that tried again would spend every such answer the fault
// gives before the writes pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "at_scope_end.h"
#include "framework/commands/log/kw_log_file_stream.h"
#include "interrupted_io/io_faults.h"
#include "os/alerts.h"
#include "os/preferences_store.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_file.h"

namespace {

namespace fs = std::filesystem;

class WritesThatTakeNothing : public ::testing::Test {
protected:
    const TestFolder scratch{"writes_that_take_nothing"};
    fs::path folder = scratch.Path();
};

TEST_F(WritesThatTakeNothing, EveryWriterGivesUpAtOnce) {
    const std::string text(5000, 'v');
    struct Writer {
        const char* name;
        // Writes `text` under the fault; false when the writer reported a failure.
        std::function<bool(const fs::path& folder, const std::string& text)> write;
        bool reports; // whether the writer tells its caller of a failed write
    };
    const Writer writers[] = {
        {"the file class",
         [](const fs::path& folder, const std::string& text) {
             cJNFile file((folder / "plain").c_str());
             file.SetBuffering(0, 0);
             if (!file.Open(cJNFile::kAccessWrite, cJNFile::kCreateAlways, cJNFile::kShareRead))
                 return false;
             return file.Write(text.data(), uint32(text.size()));
         },
         true},
        {"the platform preferences",
         [](const fs::path& folder, const std::string& text) {
             platform::SetPreferencesFilePath((folder / "platform.conf").string());
             MacPreferences::PutString("long", text.c_str());
             return MacPreferences::Synchronize();
         },
         true},
        {"the console log",
         [](const fs::path& folder, const std::string& text) {
             if (!platform::SetConsoleLogFile((folder / "console.log").string()))
                 return false;
             platform::WriteConsoleText(text.substr(0, 40));
             return false; // the console tells only of the standard error's write
         },
         false},
        {"a log file",
         [](const fs::path& folder, const std::string& text) {
             nKWLog::cFileStream log((folder / "game.log").string(), true, false);
             return log.SetJNCharStr(text.c_str());
         },
         true},
    };
    const AtScopeEnd restore([] {
        platform::SetPreferencesFilePath("");
        platform::SetConsoleLogFile("");
    });
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const uint64_t before = iofaults::IoFaults::Made();
        bool written = true;
        {
            const iofaults::IoFaults on(iofaults::Fault::kNothingWritten);
            written = writer.write(folder, text);
        }
        const uint64_t answered = iofaults::IoFaults::Made() - before;
        EXPECT_GT(answered, 0u) << "the writer never met a write that took nothing";
        EXPECT_LT(answered, iofaults::kNothingWrittenLimit)
            << "the writer asked again after the system took nothing";
        if (writer.reports)
            EXPECT_FALSE(written) << "a write that took nothing was reported as done";
    }
}

} // namespace
