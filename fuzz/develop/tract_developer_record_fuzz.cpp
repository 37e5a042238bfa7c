// Arbitrary bytes as the tract developer's stored record (versions 0 to 3). Nothing may crash or
// leak; a record that reads must write again and read back to the same bytes.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records of each version into that
// folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "develop/tracts/vx9_tract_developer.h"
#include "util/io/jn_mem_stream.h"

namespace {

std::vector<uint8> Written(const cVX9TractDeveloper& developer) {
    cJNMemOStream out;
    if (!developer.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9TractDeveloper> developer(new cVX9TractDeveloper);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!developer->Read(in))
        return;
    if (developer->GetCurrentStyleIndex() < 0 ||
        (developer->GetCurrentStyleIndex() > 0 &&
         size_t(developer->GetCurrentStyleIndex()) >= developer->GetActiveStyles().size()))
        __builtin_trap();
    const std::vector<uint8> first = Written(*developer);
    cJNAutoRefCount<cVX9TractDeveloper> again(new cVX9TractDeveloper);
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again->Read(back) || Written(*again) != first)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9TractDeveloper> developer(new cVX9TractDeveloper);
    developer->SetActiveStyles({0x2000, 0x2001, 0x2002});
    developer->SetYearsBetweenStyleChanges(40);
    WriteSeed(folder + "/version3", Written(*developer));
    WriteSeed(folder + "/version1", {1, 0, 2, 0, 0, 0, 9, 0, 0, 0});
    WriteSeed(folder + "/version2", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0x20, 0, 0});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
