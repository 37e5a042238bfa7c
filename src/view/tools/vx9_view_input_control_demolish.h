// cVX9ViewInputControlDemolish, the bulldozer: a left press on the ground starts a drag there;
// every cell the pointer reaches selects the rectangle from the press, widened to every whole lot
// it touches, asks the city's demolition service what demolishing it would cost, marks it on the
// ground (green when it may be demolished and the city can pay, red when not) and shows the cost.
// The release demolishes a selection the funds cover and then takes the real cost from the funds;
// a refused selection is demolished not at all and costs nothing. Escape during a drag cancels it;
// the tool stays. The start switch -Tool:Demolish takes it. Main thread only.
#pragma once

#include <string>

#include "util/data/jn_cell_map.h"
#include "util/data/jn_geometry.h"
#include "view/vx9_view_input_control.h"

class cIVX9View3DWin;

inline constexpr uint32 kVX9DemolishToolControlID = 0x46DDB5F1;

class cVX9ViewInputControlDemolish final : public cVX9ViewInputControl {
public:
    cVX9ViewInputControlDemolish();
    ~cVX9ViewInputControlDemolish() override;

    bool Shutdown() override;
    bool OnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool OnKeyDown(uint32 key, uint32 modifiers) override;
    bool OnMouseExit() override;
    // Cancels a drag; the tool stays current.
    void EndInput() override;

    bool IsDragging() const { return mDragging; }
    // The selection of the last change: its cells, whether it may be demolished now, its cost.
    const VX9CellRegion<int32>& Selection() const { return mRegion; }
    bool IsValid() const { return mValid; }
    int64 Cost() const { return mCost; }
    // What the last drag ended in: "demolished", "refused", "cancelled"; empty before.
    const std::string& LastOutcome() const { return mLastOutcome; }

    // The rectangle widened to every whole lot on it that is past its first states: its cells with
    // those lots' cells.
    static VX9CellRegion<int32> WidenToLots(const VX9Rect<int32>& rect);

private:
    void UpdateSelectedRegion();
    void ClearSelectedRegion();

    bool mDragging = false;
    VX9Point<int32> mStart, mCurrent;
    VX9CellRegion<int32> mRegion;
    bool mValid = false;
    int64 mCost = 0;
    std::string mLastOutcome;
};

// Makes the bulldozer current on the view (pushed on its stack).
bool VX9TakeDemolishTool(cIVX9View3DWin* view);
