// Arbitrary bytes as the cheat-code block of a saved city: the manager either refuses the block and
// keeps what it held, or takes it, and what it then saves reads back to the same saved bytes. The
// imported lock is then tried with a password from the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

namespace {

std::vector<char> Saved(cKWCheatCodeManager& manager) {
    uint32 size = 0;
    if (!manager.GetCheatCodeSaveData(nullptr, size))
        std::abort();
    std::vector<char> bytes(size);
    uint32 capacity = size;
    if (!manager.GetCheatCodeSaveData(bytes.data(), capacity) || capacity != size)
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    cJNAutoRefCount<cKWCheatCodeManager> manager(new cKWCheatCodeManager);
    manager->Init();
    manager->RegisterCheatCode(0x1234, cJNString("fund"));
    manager->SetCheatState(0x1234, true);
    const std::vector<char> before = Saved(*manager);

    if (!manager->SetCheatCodeSaveData(reinterpret_cast<const char*>(data), uint32(size))) {
        if (Saved(*manager) != before)
            std::abort(); // a refused block changes nothing
    } else {
        const std::vector<char> first = Saved(*manager);
        cJNAutoRefCount<cKWCheatCodeManager> again(new cKWCheatCodeManager);
        again->Init();
        if (!again->SetCheatCodeSaveData(first.data(), uint32(first.size())) || Saved(*again) != first)
            std::abort(); // what is saved reads back the same
        again->Shutdown();
    }

    // The lock (imported or not) with a password from the input's last bytes.
    const std::string password(reinterpret_cast<const char*>(data) + (size > 12 ? size - 12 : 0),
                               size > 12 ? 12 : size);
    manager->SetEnableDisableStrings(cJNString("enablecheats"), cJNString("disablecheats"));
    uint32 id = 0;
    manager->DoDefaultCheatCodeProcessing(cJNString(("disablecheats " + password).c_str()), id);
    manager->DoDefaultCheatCodeProcessing(cJNString(("EnableCheats " + password).c_str()), id);
    manager->DoDefaultCheatCodeProcessing(cJNString("fund"), id);
    manager->Shutdown();
    return 0;
}
