// The cheat codes that one city component registered with the cheat-code manager. The manager
// refuses a code whose text is registered already and unregisters by id alone (the first code with
// that id), so a component unregisters only the codes its own registration added: a second
// component offering the same code never takes away the first one's.
#pragma once

#include <vector>

#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "util/text/jn_string.h"

class cVX9CityCheatCodes {
public:
    // Registers the code; true when this call added it.
    bool Register(cIKWCheatCodeManager* manager, uint32 id, const char* text) {
        if (!manager)
            return false;
        // Room first: a code registered that this object could not note would never be taken away.
        mOwned.reserve(mOwned.size() + 1);
        if (!manager->RegisterCheatCode(id, cJNString(text)))
            return false;
        mOwned.push_back(id);
        return true;
    }
    // Unregisters every code this object added, latest first.
    void UnregisterAll(cIKWCheatCodeManager* manager) {
        if (manager)
            for (auto id = mOwned.rbegin(); id != mOwned.rend(); ++id)
                manager->UnregisterCheatCode(*id);
        mOwned.clear();
    }
    bool Owns(uint32 id) const {
        for (uint32 owned : mOwned)
            if (owned == id)
                return true;
        return false;
    }

private:
    std::vector<uint32> mOwned;
};
