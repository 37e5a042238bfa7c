// cVX9View3DWin, the city screen: the one window that shows the 3D city. It owns the camera, the
// camera control, the city renderer, the model maker and the animation tick manager, hands every key
// and mouse event meant for the city to its stack of view input controls, scrolls, zooms and centres
// the view when no control takes an event, follows the city through its messages and saves its view
// (zoom, rotation, target, global effect triggers) with the city.
//
// Two lives. The window's own (Init and Shutdown) follows the city screen: the application hands
// the window to the game window as its city screen, which adds it (Init: id, caption, area, cursor,
// key accelerator) and takes it away again (Shutdown: controls and accelerator let go of). The 3D
// view's (Start and Stop) follows the city: Start before the city's components initialise, Stop when
// the city closes. Between them the city is the graphic system's scene: it paints first, the windows
// over it; an idle pass (Draw) asks for a frame only when the renderer says the city's picture may
// have changed, or the view moved, so a still city costs next to nothing. Without a graphic system
// the view draws and presents through the driver itself. Without a driver (no video mode, as in the
// tests) nothing 3D is made and nothing is drawn.
//
// The light follows the 24-hour clock (hour plus minutes / 60) once the city is set up and each time
// the clock's visual time moves on; the day/night preference decides whether it follows the clock.
// -StarterProps places a small square of the packed starter models around the view's centre once the
// terrain shows (a viewing aid, kept out of saved cities); -CityZoom:N starts at zoom N.
//
// A right-button press that no control takes starts a right-drag scroll control; a right click that
// did not drag and has no modifier centres the view on the model or the ground under it; the wheel
// zooms; the pointer within a pixel of an edge scrolls (unless the current control scrolls itself).
// Keys reach the controls through the toolkit's "key not handled" message and, when none takes them,
// the view's key accelerator runs its command.
//
// Tools ask the view what lies under the pointer (the ground's point, the occupant whose model is
// there) and show their state over the city: cursor texts by priority in a box beside the pointer
// and a cost figure, both made the first time a tool shows one. A scroll is announced as it starts
// and ends, and draws less where the renderer keeps no partial copies of its picture. A budget
// failure waits until a dialog may open, at the end of a frame.
//
// Main thread only.
#pragma once

#include <vector>

#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ui/base/win/kw_win.h"
#include "ground/types.h"
#include "view/interfaces/vx9_view3d_win_interface.h"
#include "view/vx9_cost_indicator.h"
#include "view/vx9_cursor_texts.h"
#include "view/vx9_view_input_routing.h"
#include "view/vx9_view_scrolling.h"
#include "view/vx9_view_state_record.h"

class cIKWMessage2;
class cIKWPersistDBSegment;
class cIVX9AnimationTickManager;
class cVX9PropOccupant;
class cVX93DRender;
class cVX9CameraControl;
class cVX9CursorTextWin;
class cVX9ZoneOverlayView;
class cY3DCamera;

inline constexpr uint32 kVX9View3DWinID = 0x9A47B417;
inline constexpr uint32 kVX9ViewDefaultCursor = 0xC16C4E1B;
// Posted when the current view input control changed: void 1 and the object the old control, void
// 2 the new one (either may be null).
inline constexpr uint32 kVX9MsgChangeInputControl = 0x09C8B8EA;
// The hidden pause holds the simulation this long after the camera last moved.
inline constexpr uint32 kVX9HiddenPauseHoldMilliseconds = 2000;

class cVX9View3DWin final : public cKWWin,
                            public cIVX9View3DWin,
                            private cIKWGraphicSystemScene,
                            private cIVX9ViewInputRoutingHost {
public:
    cVX9View3DWin();
    ~cVX9View3DWin() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    // The window's life (the city screen).
    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool DoMessage(cKWMessage& message) override;
    using cKWWin::DoMessage;

    // The 3D view's life (the city). Start is true when the renderer runs (also when it ran already).
    bool Start();
    void Stop();
    // One idle pass: the view's own steps and the animations' tick, then a frame when something
    // changed; false when nothing runs.
    bool Draw();
    // The zones over the ground, handed to the renderer once a city zones.
    void ShowZones();
    // How many zoned cells the last frame drew.
    size_t ZoneCellsDrawn() const;
    bool IsRunning() const { return mRenderer != nullptr; }
    cVX93DRender* GetRenderer3D() const { return mRenderer; }
    cVX9CameraControl* GetCameraControl() const { return mControl; }
    cIVX9AnimationTickManager* GetAnimationTickManager() const { return mTicks; }
    // Takes the starter props out of the city (false), so that a save does not keep them, and files
    // them in it again (true).
    void FileStarterProps(bool filed);
    // The saved view state: written into a city being saved (by the saver, whose save fails with
    // it), taken from a city being loaded (when its loader says the saved objects were read). A
    // record that is missing or refused leaves the view as a new city has it (said on the console
    // for a refused one); false then.
    bool SaveViewState(cIKWPersistDBSegment* segment);
    bool LoadViewState(cIKWPersistDBSegment* segment);
    bool IsNewCity() const { return mNewCity; }

    // cIVX9View3DWin
    cIKWWin* AsIKWWin() override { return this; }
    cIVX93DRender* GetRenderer() const override;
    cVX9ModelMaker* GetModelMaker() const override { return mModelMaker; }
    bool SetZoom(int32 zoom) override;
    bool ZoomIn() override;
    bool ZoomOut() override;
    void SetZoomLimits(int32 minimum, int32 maximum) override;
    bool CanZoomIn() const override;
    bool CanZoomOut() const override;
    bool SetRotation(int32 rotation) override;
    bool RotateLeft() override;
    bool RotateRight() override;
    bool SetZoomAndRotation(int32 zoom, int32 rotation) override;
    cIVX9ViewInputControl* GetCurrentViewInputControl() const override { return mRouting.Current(); }
    bool SetCurrentViewInputControl(cIVX9ViewInputControl* control, ViewInputControlStackOperation operation) override {
        return mRouting.SetCurrent(control, operation);
    }
    bool RemoveCurrentViewInputControl(bool quiet) override { return mRouting.RemoveCurrent(quiet); }
    bool RemoveAllViewInputControls(bool quiet) override { return mRouting.RemoveAll(quiet); }
    bool AddPersistentViewInputControl(cIVX9ViewInputControl* control) override {
        return mRouting.AddPersistent(control);
    }
    bool RemovePersistentViewInputControl(cIVX9ViewInputControl* control) override {
        return mRouting.RemovePersistent(control);
    }
    bool RemoveAllPersistentViewInputControls() override { return mRouting.RemoveAllPersistent(); }
    cIKWWinKeyAccelerator* GetKeyAccelerator() const override { return mAccelerator; }
    void SetKeyAccelerator(cIKWWinKeyAccelerator* accelerator) override;
    void SetScrolling(bool on, float angle, float speed) override;
    void ScrollStop() override;
    void KillKeyboardScrolling() override;
    bool PickTerrain(int32 x, int32 y, float* point, bool groundFallback) override;
    bool PickOccupant(int32 x, int32 y, cIVX9Occupant*& occupant) override;
    void SetCursorText(uint32 id, uint32 priority, const cIKWString* title, const cIKWString* text,
                       CursorTextIcon icon) override;
    void ClearCursorText(uint32 id) override;
    void SetCursorTextPosition3D(const cY3DVector3& point) override;
    using cIVX9View3DWin::SetCostIndicator;
    void SetCostIndicator(int64 cost, int64 amount) override;
    void ClearCostIndicator(bool fade) override;
    bool GetCurrentViewFilterInfo(cVX9ViewFilterInformation& info) const override;
    bool SetCurrentViewFilterInfo(const cVX9ViewFilterInformation& info) override;
    bool IsOccupantInViewFilter(cIVX9Occupant* occupant) const override;
    bool GetCurrentViewLevelInfo(cVX9ViewLevelInformation& info) const override;
    bool SetCurrentViewLevelInfo(const cVX9ViewLevelInformation& info) override;
    uint32 GetCurrentViewLevel() const override { return mViewLevel; }
    bool SetCurrentViewLevel(uint32 level) override;
    bool GetGlobalEffectTriggerState(uint32 triggerId) const override;
    void AssertGlobalEffectTrigger(uint32 triggerId) override;
    void RetractGlobalEffectTrigger(uint32 triggerId) override;
    const tVX9EffectTriggers& GetGlobalEffectTriggers() const { return mTriggers; }
    uint32 GetLastSelectedBuilding() const override { return mLastBuildingSet ? mLastBuilding : 0; }
    uint32 GetLastSelectedLot() const override { return mLastLotSet ? mLastLot : 0; }
    void SetLastSelectedBuilding(uint32 id) override {
        mLastBuilding = id;
        mLastBuildingSet = true;
    }
    void SetLastSelectedLot(uint32 id) override {
        mLastLot = id;
        mLastLotSet = true;
    }

    // The window's input handlers, as the window manager calls them.
    bool KWOnCharacter(char c) override;
    // Keys come through the "key not handled" message only.
    bool KWOnKeyDown(uint32, uint32) override { return false; }
    bool KWOnKeyUp(uint32, uint32) override { return false; }
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpR(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta) override;
    bool KWOnMouseExit(cIKWWin* entered) override;

    // For the tests and the frame log.
    const cVX9ViewScrolling& Scrolling() const { return mScrolling; }
    const cVX9ViewInputRouting& Routing() const { return mRouting; }
    bool IsRightDragging() const { return mRightDrag; }
    bool IsHiddenPaused() const { return mHiddenPaused; }
    bool IsDetailReduced() const { return mDetailReduced; }
    uint32 FramesRequested() const { return mFramesRequested; }
    const cVX9CursorTexts& CursorTexts() const { return mCursorTexts; }
    // The window showing the cursor text (null while the view's window is not up).
    cIKWWin* CursorTextWindow() const;
    const cVX9CostIndicator& CostIndicator() const { return mCost; }
    // The budget failures waiting for a moment when a dialog may open.
    size_t DeferredMessageCount() const { return mDeferred.size(); }

private:
    class cMessages;

    // cIKWGraphicSystemScene
    void PaintScene() override;
    // cIVX9ViewInputRoutingHost
    cIKWWin* ControlWindow() override { return this; }
    void ReleaseMouseCapture() override;
    void ShowCursor(cIKWCursor* cursor) override;
    void PostControlChange(cIVX9ViewInputControl* old, cIVX9ViewInputControl* now) override;

    bool ProcessKeyDown(uint32 key, uint32 modifiers);
    bool ProcessKeyUp(uint32 key, uint32 modifiers);
    bool HandleUnhandledKey(const cKWMessage& message);
    void StartRightDrag(int32 x, int32 y);
    void CentreOn(int32 x, int32 y);
    void UpdateEdgeScrolling(int32 x, int32 y);
    void RecalcScrollVelocity();
    // Runs the start or the end of a scroll when the scrolling state changed since it last ran.
    void SyncScrollDetail();
    void DoScrollBegin();
    void DoScrollEnd();
    void ReadScrollTuning();
    void CursorTextChanged();
    void UpdateCursorTextPositions(int32 x, int32 y);
    void MakeOverlays();
    void DeferBudgetFailure(cIKWMessage2* message);
    void ShowDeferredMessage();
    void DropDeferredMessages();
    void RemoveOverlays();
    // The frame's own steps: the scroll, the hidden pause's end, the target and starter props.
    void Step();
    void DoTemporarySimHiddenPause();
    void DoTemporarySimHiddenResume();
    void LoadKeyAccelerator();
    void ReleaseScreenMessages();

    void StartAnimationAndModels();
    void StopAnimationAndModels();
    void PlaceStarterProps();
    uint32 CountStarterPropsInRenderer() const;
    void ReportStarterProps();
    void RemoveStarterProps();
    void DoMessage2(cIKWMessage2* message);
    void UpdateAmbientLightLevel();
    void ApplyDayNightMode();
    void PutViewTargetOnGround();
    void TakeCitySize();
    void ApplyLoadedState();

    cVX9ViewInputRouting mRouting{*this};
    cVX9CursorTexts mCursorTexts;
    cVX9CursorTextWin* mCursorTextWin = nullptr; // one reference; a child of the view
    cVX9CostIndicator mCost;
    std::vector<cIKWMessage2*> mDeferred; // one reference each, at most one of a type
    cIVX9OccupantFilter* mViewFilter = nullptr;  // one reference; made as the city is set up
    uint32 mViewLevel = 1;
    cVX9ViewScrolling mScrolling;
    // While a scroll runs: its start was announced, and the render properties it turned down.
    bool mScrollBegun = false;
    bool mDetailReduced = false;
    bool mSavedShadows = false, mSavedDecals = false, mSavedAutomata = false, mSavedParticles = false;
    float mSavedModelThreshold = 0.0f;
    cIKWWinKeyAccelerator* mAccelerator = nullptr; // one reference
    uint32 mLastModifiers = 0;
    bool mMouseInside = false;
    int32 mRightPressX = 0, mRightPressY = 0;
    bool mRightDrag = false;

    // Frame timing and the hidden pause, on the view's clock.
    uint64 mLastFrameMicroseconds = 0;
    uint64 mLastCameraMoveMicroseconds = 0;
    bool mHiddenPaused = false;
    bool mViewMoved = false;
    uint32 mFramesRequested = 0;

    int32 mZoomMin = 0, mZoomMax = 4;
    tVX9EffectTriggers mTriggers;
    uint32 mLastBuilding = 0, mLastLot = 0;
    bool mLastBuildingSet = false, mLastLotSet = false;
    bool mNewCity = true;
    sVX9ViewState mLoaded; // what a loaded city's record held, applied once the camera runs
    bool mLoadedPending = false;

    cIVX9AnimationTickManager* mTicks = nullptr;
    cVX9ModelMaker* mModelMaker = nullptr;
    bool mStarterPropsAsked = false;
    bool mStartToolPending = false; // -Tool: once the terrain shows
    cVX9ZoneOverlayView* mZoneOverlay = nullptr; // one reference; with the renderer while a zone manager runs
    bool mStarterPropsPlaced = false;
    bool mStarterPropsReported = false;
    uint32 mStarterPropPasses = 0;
    std::vector<cVX9PropOccupant*> mStarterProps; // one reference each
    bool mStarterPropsOut = false;
    cIKWGraphicSystem* mGraphics = nullptr;   // while the view is its scene; no reference held
    cIKWGraphicSystem2* mGraphics2 = nullptr; // the same service's second face
    cMessages* mMessages = nullptr;           // one reference; registered on message server 2
    cMessages* mScreenMessages = nullptr;     // the same, for the city screen's commands
    bool mTargetOnGround = false;
    cVX93DRender* mRenderer = nullptr;
    cVX9CameraControl* mControl = nullptr;
    cY3DCamera* mCamera = nullptr;
};
