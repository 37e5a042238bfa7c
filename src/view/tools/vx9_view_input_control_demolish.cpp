// The bulldozer's control: a dragged selection widened to whole lots, tested, paid and demolished
// through the city's demolition service.
#include "view/tools/vx9_view_input_control_demolish.h"

#include <algorithm>
#include <vector>

#include "develop/interfaces/vx9_demolition_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"
#include "view/tools/vx9_tool_cell_pick.h"

namespace {

constexpr uint32 kDemolishEscapeKey = 27;
// A lot in its first states (planned, being laid out) widens no selection.
constexpr uint32 kDemolishFirstCountingState = 2;

// The lot's cells when it counts for widening.
bool DemolishLotRect(int32 x, int32 z, VX9Rect<int32>& out) {
    const cIVX9LotManager* lots = QP::spLotManager;
    const cIVX9Lot* lot = lots != nullptr ? lots->GetLot(x, z, false) : nullptr;
    return lot != nullptr && lot->GetState() >= kDemolishFirstCountingState && lot->GetBoundingRect(out);
}

bool DemolishRectInside(const VX9Rect<int32>& inner, const VX9Rect<int32>& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

} // namespace

cVX9ViewInputControlDemolish::cVX9ViewInputControlDemolish() {
    SetID(kVX9DemolishToolControlID);
}

cVX9ViewInputControlDemolish::~cVX9ViewInputControlDemolish() {
    Shutdown();
}

bool cVX9ViewInputControlDemolish::Shutdown() {
    if (!IsInitialised())
        return true;
    EndInput();
    return cVX9ViewInputControl::Shutdown();
}

VX9CellRegion<int32> cVX9ViewInputControlDemolish::WidenToLots(const VX9Rect<int32>& rect) {
    VX9Rect<int32> box = rect;
    for (int32 z = rect.top; z <= rect.bottom; ++z)
        for (int32 x = rect.left; x <= rect.right; ++x) {
            VX9Rect<int32> lot;
            if (DemolishLotRect(x, z, lot) && !DemolishRectInside(lot, rect))
                box = VX9Rect<int32>(std::min(box.left, lot.left), std::min(box.top, lot.top),
                                     std::max(box.right, lot.right), std::max(box.bottom, lot.bottom));
        }
    if (box == rect)
        return VX9CellRegion<int32>(rect, true);
    VX9CellRegion<int32> region(box, false);
    for (int32 z = box.top; z <= box.bottom; ++z)
        for (int32 x = box.left; x <= box.right; ++x) {
            const bool inBase = x >= rect.left && x <= rect.right && z >= rect.top && z <= rect.bottom;
            // Outside the rectangle, a cell of a lot that reaches into it.
            VX9Rect<int32> lot;
            const bool widened = !inBase && DemolishLotRect(x, z, lot) && lot.left <= rect.right &&
                                 lot.right >= rect.left && lot.top <= rect.bottom && lot.bottom >= rect.top;
            if (inBase || widened)
                region.cells.SetValue(uint32(x - box.left), uint32(z - box.top), true);
        }
    return region;
}

void cVX9ViewInputControlDemolish::UpdateSelectedRegion() {
    const VX9Rect<int32> rect(std::min(mStart.x, mCurrent.x), std::min(mStart.y, mCurrent.y),
                              std::max(mStart.x, mCurrent.x), std::max(mStart.y, mCurrent.y));
    mRegion = WidenToLots(rect);
    mCost = 0;
    cIVX9DemolitionUtility* demolition = QP::spDemolition;
    mValid = demolition != nullptr && demolition->DemolishRegion(false, mRegion, &mCost);
    // What the city cannot pay for is refused as well (with no budget, all but what is free).
    const cIVX9BudgetSimulator* budget = QP::spBudgetSim;
    if (mValid && mCost > 0 && (budget == nullptr || budget->GetTotalFunds() < mCost))
        mValid = false;
    std::vector<VX9Point<int32>> cells;
    for (int32 z = mRegion.rect.top; z <= mRegion.rect.bottom; ++z)
        for (int32 x = mRegion.rect.left; x <= mRegion.rect.right; ++x)
            if (mRegion.cells.GetValue(uint32(x - mRegion.rect.left), uint32(z - mRegion.rect.top)))
                cells.emplace_back(x, z);
    if (cILNDTerrainView* ground = QP::TerrainView())
        ground->MarkSelected(cells, mValid ? kLNDHilightGreen : kLNDHilightRed, true);
    if (cIVX9View3DWin* view = GetView())
        view->SetCostIndicator(mCost, 0);
}

void cVX9ViewInputControlDemolish::ClearSelectedRegion() {
    if (cILNDTerrainView* ground = QP::TerrainView())
        ground->ClearCurrentSelections();
    mRegion = VX9CellRegion<int32>();
}

bool cVX9ViewInputControlDemolish::OnMouseDownL(int32 x, int32 y, uint32) {
    if (!IsInitialised() || GetView() == nullptr)
        return false;
    if (mDragging)
        EndInput();
    VX9Point<int32> cell;
    if (!VX9ToolCellAt(GetView(), x, y, cell))
        return true;
    mDragging = true;
    SetCapture();
    mStart = mCurrent = cell;
    UpdateSelectedRegion();
    return true;
}

bool cVX9ViewInputControlDemolish::OnMouseMove(int32 x, int32 y, uint32) {
    if (!mDragging)
        return false;
    VX9Point<int32> cell;
    if (VX9ToolCellAt(GetView(), x, y, cell) && !(cell == mCurrent)) {
        mCurrent = cell;
        UpdateSelectedRegion();
    }
    return true;
}

bool cVX9ViewInputControlDemolish::OnMouseUpL(int32 x, int32 y, uint32) {
    if (!mDragging)
        return false;
    VX9Point<int32> cell;
    if (VX9ToolCellAt(GetView(), x, y, cell))
        mCurrent = cell;
    UpdateSelectedRegion();
    bool demolished = false;
    if (mValid && QP::spDemolition != nullptr) {
        int64 cost = 0;
        demolished = QP::spDemolition->DemolishRegion(true, mRegion, &cost);
        // Paid once it is done: the real cost.
        if (demolished && cost != 0 && QP::spBudgetSim != nullptr)
            QP::spBudgetSim->SetTotalFunds(QP::spBudgetSim->GetTotalFunds() - cost);
    }
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(demolished);
    ClearSelectedRegion();
    mDragging = false;
    ReleaseCapture();
    mLastOutcome = demolished ? "demolished" : "refused";
    return true;
}

void cVX9ViewInputControlDemolish::EndInput() {
    if (mDragging) {
        mDragging = false;
        ReleaseCapture();
        ClearSelectedRegion();
        mLastOutcome = "cancelled";
    }
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(false);
}

bool cVX9ViewInputControlDemolish::OnKeyDown(uint32 key, uint32) {
    if (!IsOnTop() || key != kDemolishEscapeKey || !mDragging)
        return false;
    EndInput();
    return true;
}

bool cVX9ViewInputControlDemolish::OnMouseExit() {
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(false);
    return false;
}

bool VX9TakeDemolishTool(cIVX9View3DWin* view) {
    if (view == nullptr)
        return false;
    auto* control = new cVX9ViewInputControlDemolish();
    control->AddRef();
    view->SetCurrentViewInputControl(control, cIVX9View3DWin::kPush);
    const bool taken = view->GetCurrentViewInputControl() == control;
    control->Release();
    return taken;
}
