// Arbitrary bytes as the model maker's stored record. Outside a saved city the record's object
// references cannot be read, so every input must be refused without a crash, a hang or an
// allocation, and must leave the maker as it was (the saved-city round trip is in the tests).
#include <cstdint>
#include <cstdlib>

#include "ground/auto_ref_count.h"
#include "render/maker/vx9_model_maker.h"
#include "util/io/jn_mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9ModelMaker> maker(new cVX9ModelMaker);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (maker->Read(in))
        std::abort();
    if (maker->GetZoom() != -1 || maker->GetRotation() != -1 || maker->GetOccupantManager() != nullptr)
        std::abort();
    return 0;
}
