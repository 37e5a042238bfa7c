// The city view window as the tools and other components see it: its window, renderer and model
// maker, zoom and rotation, the stack of view input controls, scrolling, picking, cursor texts, the
// cost indicator and the global effect triggers. Absent (QP::spView3D null) until the city view
// exists; props waiting on a trigger then keep their trigger bit as it is.
//
// Operations that later parts of the city view fill (commands, view filter and level, the mission
// panel, the GUI's menus) answer failure here (false, 0, null) until their implementations land.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWWin;
class cIKWWinKeyAccelerator;
class cIVX9Occupant;
class cIVX9ViewInputControl;
class cIVX93DRender;
class cVX9ModelMaker;
class cY3DVector3;

inline constexpr uint32 kIVX9View3DWinIID = 0xFA47B3F9;
// Posted when a trigger is first asserted or last retracted: data word 1 the trigger id, data word
// 2 1 asserted, 0 retracted.
inline constexpr uint32 kVX9MsgEffectTrigger = 0xAA375FE8;

class cIVX9View3DWin : public cIKWUnknown {
public:
    // How a control becomes current: pushed on the stack, replacing the top, or replacing them all.
    enum ViewInputControlStackOperation : int32 {
        kPush = 0,
        kReplaceTop = 1,
        kReplaceAll = 2,
    };

    virtual cIKWWin* AsIKWWin() { return nullptr; }
    // Not referenced; null while the view has none.
    virtual cIVX93DRender* GetRenderer() const { return nullptr; }
    virtual cVX9ModelMaker* GetModelMaker() const { return nullptr; }

    // Zoom 0 is the farthest; false when the view has no camera or the zoom is out of its limits.
    virtual bool SetZoom(int32) { return false; }
    virtual bool ZoomIn() { return false; }
    virtual bool ZoomOut() { return false; }
    virtual void SetZoomLimits(int32, int32) {}
    virtual bool CanZoomIn() const { return false; }
    virtual bool CanZoomOut() const { return false; }
    virtual bool SetRotation(int32) { return false; }
    virtual bool RotateLeft() { return false; }
    virtual bool RotateRight() { return false; }
    virtual bool SetZoomAndRotation(int32, int32) { return false; }

    // The control stack (the top is the current tool) and the persistent controls beside it.
    virtual cIVX9ViewInputControl* GetCurrentViewInputControl() const { return nullptr; }
    virtual bool SetCurrentViewInputControl(cIVX9ViewInputControl*, ViewInputControlStackOperation) {
        return false;
    }
    // `quiet`: no change message and the cursor left as it is (the view or the city shuts down).
    virtual bool RemoveCurrentViewInputControl(bool /*quiet*/) { return false; }
    virtual bool RemoveAllViewInputControls(bool /*quiet*/) { return false; }
    virtual bool AddPersistentViewInputControl(cIVX9ViewInputControl*) { return false; }
    virtual bool RemovePersistentViewInputControl(cIVX9ViewInputControl*) { return false; }
    virtual bool RemoveAllPersistentViewInputControls() { return false; }
    virtual cIKWWinKeyAccelerator* GetKeyAccelerator() const { return nullptr; }
    virtual void SetKeyAccelerator(cIKWWinKeyAccelerator*) {}

    // Scrolling in screen terms: angle 0 to the right, pi / 2 downward; speed 0 to 1.
    virtual void SetScrolling(bool, float /*angle*/, float /*speed*/) {}
    virtual void ScrollStop() {}
    virtual void KillKeyboardScrolling() {}

    // The ground point under a window pixel; false when nothing is there.
    virtual bool PickTerrain(int32, int32, float* /*point*/, bool) { return false; }
    virtual bool PickOccupant(int32, int32, cIVX9Occupant*& occupant) {
        occupant = nullptr;
        return false;
    }

    // Cursor texts by id, highest priority first; 0 for the colour keeps the standard colour.
    virtual void SetCursorText(uint32 /*id*/, const char* /*text*/, uint32 /*priority*/, uint32 /*colour*/) {}
    virtual void ClearCursorText(uint32 /*id*/) {}
    virtual void SetCursorTextPosition3D(const cY3DVector3&) {}
    // The cost figure beside the cursor: a cost (negative for a refund), optionally over a limit
    // that turns it red.
    virtual void SetCostIndicator(int64 /*cost*/) {}
    virtual void SetCostIndicator(int64 /*cost*/, int64 /*funds*/) {}
    virtual void ClearCostIndicator(bool /*fade*/) {}

    virtual bool GetGlobalEffectTriggerState(uint32 triggerId) const = 0;
    virtual void AssertGlobalEffectTrigger(uint32) {}
    virtual void RetractGlobalEffectTrigger(uint32) {}

    virtual uint32 GetLastSelectedBuilding() const { return 0; }
    virtual uint32 GetLastSelectedLot() const { return 0; }
    virtual void SetLastSelectedBuilding(uint32) {}
    virtual void SetLastSelectedLot(uint32) {}

    // Whether the view filter in force includes the occupant.
    virtual bool IsOccupantInViewFilter(cIVX9Occupant* occupant) const { return false; }

protected:
    ~cIVX9View3DWin() = default;
};
