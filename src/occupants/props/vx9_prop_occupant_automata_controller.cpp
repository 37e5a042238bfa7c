#include "occupants/props/vx9_prop_occupant_automata_controller.h"

#include <cstdio>
#include <cstring>

#include "automata/interfaces/vx9_automata_controller_manager_interface.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "props/vx_property_help.h"

cJNFastAllocator<cVX9PropOccupantAutomataController> cVX9PropOccupantAutomataController::sAllocator;

namespace {

cIVX9AutomataControllerManager* ControllerManager() {
    if (cIVX9AutomataControllerManager* installed = VX9AutomataControllerManagerSlot())
        return installed;
    return QP::spCity ? QP::spCity->GetAutomataControllerManager() : nullptr;
}

} // namespace

cVX9PropOccupantAutomataController::~cVX9PropOccupantAutomataController() {
    DropController();
}

bool cVX9PropOccupantAutomataController::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropOccupantAutomataControllerIID || iid == kVX9PropOccupantAutomataControllerCLSID) {
        *out = static_cast<cIVX9PropOccupantAutomataController*>(this);
        AddRef();
        return true;
    }
    return cVX9PropOccupant::QueryInterface(iid, out);
}

// Takes the controller out of its manager (when there still is one) and lets it go.
void cVX9PropOccupantAutomataController::DropController() {
    cIVX9AutomataController* controller = mController;
    if (!controller)
        return;
    mController = nullptr;
    if (cIVX9AutomataControllerManager* manager = ControllerManager())
        manager->RemoveController(controller);
    controller->Release();
}

void cVX9PropOccupantAutomataController::SetControllerTemplate(const char* name) {
    const char* text = name ? name : "";
    if (std::strcmp(mTemplate.ToChar(), text) == 0)
        return;
    mTemplate.FromChar(text);
    RestartController();
}

bool cVX9PropOccupantAutomataController::ActivateController(bool active) {
    if (mController)
        mController->Activate(active);
    mActive = active;
    return active;
}

void cVX9PropOccupantAutomataController::RestartController() {
    const bool wasActive = mActive;
    if (mController) {
        mController->Activate(false);
        DropController();
    }
    // A prop the city has shut down still hears of state changes until the news of its removal has
    // gone round; a controller made now would steer automata for a prop that is gone.
    if (mTemplate.Strlen() != 0 && !mShutDown) {
        cJNString name = mTemplate;
        if (GetState() != 0) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%u", static_cast<unsigned>(GetState()));
            name = cJNString((std::string(mTemplate.ToChar()) + suffix).c_str());
        }
        if (cIVX9AutomataControllerManager* manager = ControllerManager())
            mController = manager->AddControllerFromTemplateName(this, name, nullptr);
    }
    ActivateController(wasActive);
}

bool cVX9PropOccupantAutomataController::Init() {
    if (IsInitialized())
        return true;
    mShutDown = false;
    float size[3];
    VX9ReadPropSize(this, size);
    SetSize(size);
    cJNString name;
    if (!cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyStateEffectNames, name))
        cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyExemplarName, name);
    if (name.Strlen() == 0)
        name = mTemplate; // a prop read from a stream keeps the template it was saved with
    if (name.Strlen() != 0) {
        if (std::strcmp(name.ToChar(), mTemplate.ToChar()) != 0)
            SetControllerTemplate(name.ToChar());
        else if (!mController)
            RestartController();
        mActive = true;
    }
    cVX9PropOccupant::Init();
    if (mActive && mController && IsFlagSet(kVX9OccupantFlagModelsInRenderer))
        mController->Activate(true);
    return true;
}

bool cVX9PropOccupantAutomataController::Shutdown() {
    if (IsInitialized()) {
        DropController();
        mShutDown = true;
        cVX9PropOccupant::Shutdown();
    }
    return true;
}

void cVX9PropOccupantAutomataController::SetState(uint32 state) {
    if (static_cast<uint8>(state) == GetState())
        return;
    mPropState.store(static_cast<uint8>(state), std::memory_order_relaxed);
    RestartController();
}

bool cVX9PropOccupantAutomataController::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    stream.SetUint8(mActive ? 1 : 0);
    stream.SetJNCharStr(mTemplate.ToChar());
    return !stream.GetError();
}

bool cVX9PropOccupantAutomataController::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    uint8 active = 0;
    cJNString name;
    if (!stream.GetUint8(active) || !stream.GetKWStr(name) || stream.GetError())
        return false;
    mActive = active != 0;
    mTemplate = name;
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9PropOccupantAutomataController() {
    return static_cast<cIVX9PropOccupant*>(new cVX9PropOccupantAutomataController);
}
