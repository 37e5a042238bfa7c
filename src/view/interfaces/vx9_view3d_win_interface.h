// The city view window as the tools and other components see it: its window, renderer and model
// maker, zoom and rotation, the stack of view input controls, scrolling, picking, cursor texts, the
// cost indicator and the global effect triggers. Absent (QP::spView3D null) until the city view
// exists; props waiting on a trigger then keep their trigger bit as it is.
//
// Operations that later parts of the city view fill (commands, the mission panel, the GUI's menus)
// answer failure here (false, 0, null) until their implementations land.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWString;
class cIKWWin;
class cIKWWinKeyAccelerator;
class cIVX9Occupant;
class cIVX9OccupantFilter;
class cIVX9ViewInputControl;
class cIVX93DRender;
class cVX9ModelMaker;
class cY3DVector3;

inline constexpr uint32 kIVX9View3DWinIID = 0xFA47B3F9;
// Posted when a trigger is first asserted or last retracted: data word 1 the trigger id, data word
// 2 1 asserted, 0 retracted.
inline constexpr uint32 kVX9MsgEffectTrigger = 0xAA375FE8;
// Sent (not posted) around a change of the view filter, before and after it: void 1 the old
// cVX9ViewFilterInformation, void 2 the new one. The same for the view level.
inline constexpr uint32 kVX9MsgViewFilterWillChange = 0x06CDB65A;
inline constexpr uint32 kVX9MsgViewFilterDidChange = 0x06CDB65B;
inline constexpr uint32 kVX9MsgViewLevelWillChange = 0xC6CDBF1A;
inline constexpr uint32 kVX9MsgViewLevelDidChange = 0xC6CDBF1B;

// Which occupants the view shows.
struct cVX9ViewFilterInformation {
    cIVX9OccupantFilter* filter = nullptr;
};
// Which level of the city the view shows; 1 is the ground.
struct cVX9ViewLevelInformation {
    uint32 level = 1;
};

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

    // The ground point (x, y, z) under a window pixel; false, with the point at the origin, when no
    // ground is there (or the view has no renderer). `groundFallback` takes the plane at height 0
    // where the ray misses the terrain.
    virtual bool PickTerrain(int32, int32, float* point, bool /*groundFallback*/) {
        if (point != nullptr)
            point[0] = point[1] = point[2] = 0.0f;
        return false;
    }
    // The occupant whose model lies under a window pixel, with a reference for the caller; false and
    // null when there is none.
    virtual bool PickOccupant(int32, int32, cIVX9Occupant*& occupant) {
        occupant = nullptr;
        return false;
    }

    // Cursor texts: short texts beside the pointer, one per id (a tool's own key), the one of the
    // highest priority shown; among equal priorities the latest. A title and a text both empty (or
    // null) clear the id's text. Setting an id's text again keeps its priority and place.
    enum CursorTextIcon : int32 {
        kCursorTextNoIcon = 0,
        kCursorTextIcon = 1,
    };
    virtual void SetCursorText(uint32 /*id*/, uint32 /*priority*/, const cIKWString* /*title*/,
                               const cIKWString* /*text*/, CursorTextIcon /*icon*/) {}
    virtual void ClearCursorText(uint32 /*id*/) {}
    // Moves the cursor texts and the cost figure to where a world point shows.
    virtual void SetCursorTextPosition3D(const cY3DVector3&) {}

    // The cost figure beside the pointer. `cost` is what is shown (negative for a refund); the
    // figure is red when `amount` is more than the city's funds, yellow otherwise. Clearing with
    // `fade` lets a white figure rise and fade out over 1.5 s; without it, it goes at once.
    void SetCostIndicator(int64 cost) { SetCostIndicator(cost, cost); }
    virtual void SetCostIndicator(int64 /*cost*/, int64 /*amount*/) {}
    virtual void ClearCostIndicator(bool /*fade*/) {}

    // The view filter: Get adds a reference to the filter for the caller. Set sends the changing
    // and changed messages (also for the filter in force).
    virtual bool GetCurrentViewFilterInfo(cVX9ViewFilterInformation& info) const {
        info.filter = nullptr;
        return false;
    }
    virtual bool SetCurrentViewFilterInfo(const cVX9ViewFilterInformation&) { return false; }
    // Whether the view filter in force includes the occupant.
    virtual bool IsOccupantInViewFilter(cIVX9Occupant* /*occupant*/) const { return false; }
    // The view level: a change sends the changing and changed messages; the level in force sends
    // nothing.
    virtual bool GetCurrentViewLevelInfo(cVX9ViewLevelInformation& info) const {
        info.level = 1;
        return false;
    }
    virtual bool SetCurrentViewLevelInfo(const cVX9ViewLevelInformation&) { return false; }
    virtual uint32 GetCurrentViewLevel() const { return 1; }
    virtual bool SetCurrentViewLevel(uint32) { return false; }

    virtual bool GetGlobalEffectTriggerState(uint32 triggerId) const = 0;
    virtual void AssertGlobalEffectTrigger(uint32) {}
    virtual void RetractGlobalEffectTrigger(uint32) {}

    virtual uint32 GetLastSelectedBuilding() const { return 0; }
    virtual uint32 GetLastSelectedLot() const { return 0; }
    virtual void SetLastSelectedBuilding(uint32) {}
    virtual void SetLastSelectedLot(uint32) {}

protected:
    ~cIVX9View3DWin() = default;
};
