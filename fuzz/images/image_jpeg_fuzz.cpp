// Feeds arbitrary bytes to the image library's JPEG module: open, info and read of the first
// frames, then the frames written back (see dravo_fuzz_harness.h).
#include "dravo_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dravofuzz::Decode(kDravoFormatJPEG, data, size);
}
