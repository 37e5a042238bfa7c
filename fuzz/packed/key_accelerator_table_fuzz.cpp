// Arbitrary bytes as a key accelerator table record: the resource reads it without failing,
// every key it takes has its code in 16 bits and only the shift, control, alt and release flags
// above it, and the table it fills an accelerator with answers every one of its keys.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "ui/base/keys/accelerator_text.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/base/keys/jn_win_key_accelerator_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > nKWAccelText::kMaxTableSize)
        return 0;
    cJNAutoRefCount<cJNWinKeyAcceleratorRes> table(new cJNWinKeyAcceleratorRes);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(std::vector<uint8>(data, data + size)));
    if (!table->SerialRead(*record))
        std::abort(); // any text is a table, possibly empty
    constexpr uint32 kAllowed =
        nKWAccelKey::kCodeMask | nKWAccelKey::kModifiers | nKWAccelKey::kRelease;
    cJNAutoRefCount<cJNWinKeyAccelerator> accelerator(new cJNWinKeyAccelerator);
    table->RegisterResources(accelerator);
    for (const auto& [key, message] : table->Entries()) {
        if ((key & ~kAllowed) != 0 || (key & nKWAccelKey::kCodeMask) == 0)
            std::abort();
        cKWMessage mapped{};
        const uint32 code = key & nKWAccelKey::kCodeMask;
        const uint32 modifiers = ((key & nKWAccelKey::kShift) ? 1u : 0u) | ((key & nKWAccelKey::kControl) ? 2u : 0u) |
                                 ((key & nKWAccelKey::kAlt) ? 4u : 0u);
        const bool down = (key & nKWAccelKey::kRelease) == 0;
        const bool modifierKey = code == 16 || code == 17 || code == 18;
        if (!modifierKey && (!accelerator->TestForAccelerator(code, modifiers, down, mapped) || !(mapped == message)))
            std::abort();
    }
    return 0;
}
