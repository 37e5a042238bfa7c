// Automata controllers as props use them: the city's automata controller manager (reached through
// the city's GetAutomataControllerManager) makes a controller from a named template for an owning
// occupant; a controller spawns and steers automata while active. While the automata subsystem is
// absent the city has no manager (null): no controller is made, and an automata controller prop
// holds none and spawns nothing.
//
// A manager installed with VX9SetAutomataControllerManager is asked before the city's; nothing in the
// game installs one (it stands in for the city's own where no city exists).
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;
class cJNString;

// 0xCA14C9FC, as the city's component table gives it.
inline constexpr uint32 kIVX9AutomataControllerManagerIID =
    VX9CityComponentIID(kVX9CityAutomataControllerManager);

class cIVX9AutomataController : public cIKWUnknown {
public:
    virtual void Activate(bool active) = 0;

protected:
    ~cIVX9AutomataController() = default;
};

class cIVX9AutomataControllerManager : public cIKWUnknown {
public:
    // A controller from the template with a reference for the caller; null when no template of that
    // name exists. `position` may be null (the owner's place).
    virtual cIVX9AutomataController* AddControllerFromTemplateName(cIVX9Occupant* owner, const cJNString& name,
                                                                   const float* position) = 0;
    virtual bool RemoveController(cIVX9AutomataController* controller) = 0;

protected:
    ~cIVX9AutomataControllerManager() = default;
};

// A manager installed directly (no reference held; null removes it); users fall back to the city's.
inline cIVX9AutomataControllerManager*& VX9AutomataControllerManagerSlot() {
    static cIVX9AutomataControllerManager* manager = nullptr;
    return manager;
}
inline void VX9SetAutomataControllerManager(cIVX9AutomataControllerManager* manager) {
    VX9AutomataControllerManagerSlot() = manager;
}
