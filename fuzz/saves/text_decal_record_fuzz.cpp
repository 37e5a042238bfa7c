// Arbitrary bytes as a text decal's stored record. Nothing may crash, hang or allocate from an
// unchecked count; a record that reads must hold an orientation of 0 to 3, a height strictly between
// 0 and 8 and a text within the cap, and must write again and read back to the same bytes.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the decal's own
// writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "ground/auto_ref_count.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/vx9_text_decal_occupant.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

std::vector<uint8> Written(const cVX9TextDecalOccupant& decal) {
    cJNMemOStream out;
    if (!decal.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9TextDecalOccupant> decal(new cVX9TextDecalOccupant);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!decal->Read(in))
        return;
    if (decal->TextOrientation() < 0 || decal->TextOrientation() > 3 || !(decal->TextHeight() > 0.0f) ||
        !(decal->TextHeight() < 8.0f))
        __builtin_trap();
    std::string text = decal->Text();
    if (VX9CapSignText(text))
        __builtin_trap();
    const std::vector<uint8> first = Written(*decal);
    cJNAutoRefCount<cVX9TextDecalOccupant> again(new cVX9TextDecalOccupant);
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again->Read(back) || Written(*again) != first)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9TextDecalOccupant> plain(new cVX9TextDecalOccupant);
    WriteSeed(folder + "/empty_text", Written(*plain));
    cJNAutoRefCount<cVX9TextDecalOccupant> decal(new cVX9TextDecalOccupant);
    const float at[3] = {120.0f, 0.0f, 64.0f};
    decal->SetPosition(at);
    decal->SetText(cJNString("Harbour Road"));
    decal->SetTextHeight(3.5f);
    decal->SetTextColor(cY3DVector3(0.2f, 0.4f, 0.6f));
    decal->SetAlpha(0.75f);
    decal->SetOrientation(cIVX9TextDecalOccupant::kDiagonalA);
    WriteSeed(folder + "/labelled", Written(*decal));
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
