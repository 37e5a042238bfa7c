// cVX9ViewInputControlZone, zoning (or de-zoning) by dragging a rectangle of cells: a left press
// on the ground starts a drag in that cell; every cell the pointer reaches tests the rectangle from
// the press with the zone manager, marks its cells on the ground (green when it can be zoned, red
// when not), shows its cost in the view's cost figure and, when it cannot be zoned, the reason
// beside the pointer. The release zones the rectangle through the zone manager, which pays for it
// from the city's funds; the cost figure then rises and fades.
//
// Held still on the cell of the press for 0.75 s, the drag takes instead the free cells around it
// (unzoned cells where a lot could stand, or, for de-zoning, zoned cells other than airports,
// seaports and plopped buildings) up to 7 cells away, and zones those with no size limits. Escape
// during a drag cancels it and zones nothing; the tool stays. Escape without a drag is not taken.
// Any other key during a drag, a modifier included, tests the rectangle again.
//
// The start switch -Tool:Zone<type> (ZoneResidentialLow, ZoneCommercialHigh, ZoneAgriculture,
// ZoneIndustrialMedium, ..., and Dezone) takes the tool once the city shows. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/messages/kw_message2.h"
#include "util/data/jn_cell_map.h"
#include "util/data/jn_geometry.h"
#include "view/vx9_view_input_control.h"

class cIVX9View3DWin;

inline constexpr uint32 kVX9ZoneToolControlID = 0xA766C101;
// The id of the tool's text beside the pointer.
inline constexpr uint32 kVX9ZoneToolCursorTextID = 0xA9C87CF4;
// The group of the tool's texts: the failure reasons by the zone manager's codes.
inline constexpr uint32 kVX9ZoneToolStringGroup = 0x0A419226;
// How long the pointer rests on the press's cell before the drag takes the free cells around it.
inline constexpr float kVX9ZoneToolHoldSeconds = 0.75f;
// A flood-filled cell lies fewer than this many cells from the press's cell along x and z.
inline constexpr int32 kVX9ZoneToolFloodReach = 8;
// The animation tick's priority while a drag lasts (every frame).
inline constexpr uint32 kVX9ZoneToolTickPriority = 0xC0;

class cVX9ViewInputControlZone final : public cVX9ViewInputControl {
public:
    explicit cVX9ViewInputControlZone(int32 zoneType);
    ~cVX9ViewInputControlZone() override;

    // False without a zone manager or a terrain.
    bool Init() override;
    bool Shutdown() override;

    bool OnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool OnKeyDown(uint32 key, uint32 modifiers) override;
    bool OnKeyUp(uint32 key, uint32 modifiers) override;
    bool OnMouseExit() override;
    // Cancels a drag; the tool stays current.
    void EndInput() override;

    // The animation tick: `seconds` more of holding still.
    void OnTick(float seconds);

    int32 ZoneType() const { return mZoneType; }
    bool IsDragging() const { return mDragging; }
    // The cells the drag covers now (inclusive), and whether the free cells around the press
    // replaced the rectangle.
    const VX9Rect<int32>& SelectedRect() const { return mRect; }
    bool IsFloodFilled() const { return mFlood != nullptr; }
    const VX9CellRegion<int32>* FloodRegion() const { return mFlood.get(); }
    // The last test: its answer, cost and failure code (0: none).
    bool LastTestPassed() const { return mTestPassed; }
    int64 LastTestCost() const { return mTestCost; }
    int32 LastTestFailure() const { return mTestFailure; }
    // How many cells the last test marked on the ground.
    size_t MarkedCells() const { return mMarked; }
    // What the last drag ended in: "zoned", "not zoned", "cancelled"; empty before.
    const std::string& LastOutcome() const { return mLastOutcome; }

    // The free cells around `start` the drag takes when held still there (null when `start` itself
    // is not free): the region over their bounding box.
    std::unique_ptr<VX9CellRegion<int32>> FloodFillRegion(VX9Point<int32> start) const;

private:
    class cTick;

    bool CellAt(int32 x, int32 y, VX9Point<int32>& cell) const;
    bool TestCell(VX9Point<int32> cell, VX9Point<int32> start) const;
    // Tests the drag and marks it; whether it can be zoned.
    bool ComputeAndMarkSelectedArea();
    // The hold rule: resets off the press's cell, floods once held long enough on it.
    void DoCursorUpdate();
    void ShowCursorText(const std::string& text);
    void ClearHighlights();
    // Ends a drag (zoned or not): marks, texts, tick and capture.
    void FinishDrag();

    int32 mZoneType;
    cTick* mTick = nullptr; // one reference; the tick manager holds its own while registered
    bool mTicking = false;
    bool mDragging = false;
    bool mSavedCellCursor = false;
    VX9Point<int32> mStart, mCurrent;
    float mHeld = 0.0f;
    std::unique_ptr<VX9CellRegion<int32>> mFlood;
    VX9Rect<int32> mRect;
    std::string mCursorText;
    bool mTestPassed = false;
    int64 mTestCost = 0;
    int32 mTestFailure = 0;
    size_t mMarked = 0;
    std::string mLastOutcome;
};

// The zone type of a tool name ("ZoneResidentialLow", "Dezone", ...; case ignored); false for none.
bool VX9ZoneTypeOfToolName(const std::string& name, int32& zoneType);
// Makes the zone tool of the type current on the view (pushed on its stack); false when the city
// has no zone manager.
bool VX9TakeZoneTool(cIVX9View3DWin* view, int32 zoneType);
