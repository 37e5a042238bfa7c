// The automata-controller prop: a prop that runs an automata controller of the city's automata
// controller manager, made from a named template (the template name itself in state 0, the name
// followed by "_<state>" in any other state) and made again at every state change.
//
// Stored form, version 3: u16 version, the prop record, u8 active, the template name (counted
// string).
#pragma once

#include "occupants/props/vx9_prop_occupant.h"
#include "util/text/jn_string.h"

class cIVX9AutomataController;

class cVX9PropOccupantAutomataController : public cVX9PropOccupant, public cIVX9PropOccupantAutomataController {
public:
    static constexpr uint16 kVersion = 3;

    cVX9PropOccupantAutomataController() = default;
    ~cVX9PropOccupantAutomataController() override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    // cIVX9PropOccupantAutomataController
    cIVX9Occupant* AsOccupant() override { return this; }
    cIVX9PropOccupant* AsPropOccupant() override { return this; }
    void SetControllerTemplate(const char* name) override;
    bool ActivateController(bool active) override;

    bool Init() override;
    bool Shutdown() override;
    // A new state makes the controller again (no state message, no animation frames).
    void SetState(uint32 state) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9PropOccupantAutomataControllerCLSID; }

    cIVX9AutomataController* GetController() const { return mController; }
    const cJNString& GetTemplateName() const { return mTemplate; }
    bool IsActive() const { return mActive; }

    static cJNFastAllocator<cVX9PropOccupantAutomataController> sAllocator;

private:
    void RestartController();
    void DropController();

    cIVX9AutomataController* mController = nullptr; // one reference
    cJNString mTemplate;
    bool mActive = false;
    bool mShutDown = false; // shut down since it was last started: it makes no controller
};

cIKWUnknown* KWCOM_CreatecVX9PropOccupantAutomataController();
