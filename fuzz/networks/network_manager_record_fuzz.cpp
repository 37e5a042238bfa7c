// Arbitrary bytes as the network manager's record in a saved city. Nothing may crash or allocate
// from the count unchecked; a record that reads writes again as version 1 with the pieces it kept.
#include <cstddef>
#include <cstdint>

#include "networks/manager/vx9_network_manager.h"
#include "util/io/jn_mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* manager = static_cast<cVX9NetworkManager*>(static_cast<cIVX9NetworkManager*>(KWCOM_CreatecVX9NetworkManager()));
    manager->AddRef();
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (manager->Read(in)) {
        cJNMemOStream out;
        if (!manager->Write(out) || out.GetSize() < 6 || out.GetData()[0] != 1 || out.GetData()[1] != 0)
            __builtin_trap();
    }
    manager->Release();
    return 0;
}
