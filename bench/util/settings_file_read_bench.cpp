// Reading a large text settings file line by line, as the start-up reads the ini files (the
// program's ini, the font styles) and the graphics rules: 64 MiB of short "key = value" lines
// (a temporary file, removed at exit), through
//
//   ini:   cJNIniFile indexing the sections and listing the entries of the one big section;
//   text:  cJNTextFile handing out every line;
//   floor: the C library's buffered fgets over the same file.
//
// Figures are bytes of the file per second of the wall clock; the file stays in the page cache,
// so the figures are the readers' own cost, not the disk's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "util/io/jn_ini_file.h"
#include "util/io/jn_text_file.h"

namespace {

constexpr size_t kFileBytes = size_t(64) << 20;

class cSettingsFile {
public:
    cSettingsFile() {
        char name[] = "/tmp/settings_read_bench_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        close(fd);
        mPath = name;
        std::FILE* out = std::fopen(name, "w");
        std::fputs("[Font Aliases]\narial = Helvetica\n[Font Styles]\n", out);
        size_t written = 0;
        for (unsigned i = 0; written < kFileBytes; ++i) {
            char line[96];
            const int n = std::snprintf(line, sizeof line, "Style%u = \"Arial\",12,0x00FFFFFF,normal\n", i);
            std::fputs(line, out);
            written += size_t(n);
            ++mLines;
        }
        std::fputs("[Last]\nend = 1\n", out);
        std::fclose(out);
        mBytes = int64_t(written);
    }
    ~cSettingsFile() {
        if (!mPath.empty())
            unlink(mPath.c_str());
    }
    const std::string& Path() const { return mPath; }
    int64_t Bytes() const { return mBytes; }
    unsigned Lines() const { return mLines; }

private:
    std::string mPath;
    int64_t mBytes = 0;
    unsigned mLines = 0;
};

const cSettingsFile& File() {
    static const cSettingsFile file;
    return file;
}

void CountEntry(const cJNString&, const cJNString&, void* context) {
    ++*static_cast<unsigned*>(context);
}

void BM_IniEnumerate(benchmark::State& state) {
    const cSettingsFile& file = File();
    for (auto _ : state) {
        cJNIniFile ini{cJNString(file.Path().c_str())};
        unsigned entries = 0;
        ini.EnumEntries(cJNString("Font Styles"), &CountEntry, &entries);
        if (entries != file.Lines())
            state.SkipWithError("entries missing");
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_IniEnumerate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TextFileLines(benchmark::State& state) {
    const cSettingsFile& file = File();
    for (auto _ : state) {
        cJNTextFile text(file.Path().c_str());
        cJNString line;
        unsigned lines = 0;
        while (text.ReadLine(line))
            ++lines;
        if (lines != file.Lines() + 5)
            state.SkipWithError("lines missing");
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_TextFileLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FgetsFloor(benchmark::State& state) {
    const cSettingsFile& file = File();
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.Path().c_str(), "r");
        char line[256];
        unsigned lines = 0;
        while (std::fgets(line, sizeof line, in) != nullptr)
            ++lines;
        std::fclose(in);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_FgetsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
