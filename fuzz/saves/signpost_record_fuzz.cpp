// Arbitrary bytes as a signpost's stored record. Nothing may crash, hang or allocate from an
// unchecked count; a record that reads must hold a text within the cap and a position that is a
// number, must write again and read back to the same bytes, and must lay itself out.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the signpost's own
// writer into that folder, for the committed corpus.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "ground/auto_ref_count.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/vx9_signpost_occupant.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

std::vector<uint8> Written(const cVX9SignpostOccupant& sign) {
    cJNMemOStream out;
    if (!sign.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9SignpostOccupant> sign(new cVX9SignpostOccupant);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!sign->Read(in))
        return;
    for (float v : {sign->Position()[0], sign->Position()[1], sign->Position()[2]})
        if (!std::isfinite(v))
            __builtin_trap();
    sign->RebuildModel();
    std::string text = sign->Text();
    if (VX9CapSignText(text))
        __builtin_trap();
    const std::vector<uint8> first = Written(*sign);
    cJNAutoRefCount<cVX9SignpostOccupant> again(new cVX9SignpostOccupant);
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again->Read(back) || Written(*again) != first)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9SignpostOccupant> plain(new cVX9SignpostOccupant);
    WriteSeed(folder + "/empty_text", Written(*plain));
    cJNAutoRefCount<cVX9SignpostOccupant> sign(new cVX9SignpostOccupant);
    const float at[3] = {120.0f, 4.0f, 64.0f};
    sign->SetPosition(at);
    sign->SetText(cJNString("Harbour Road"));
    WriteSeed(folder + "/labelled", Written(*sign));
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
