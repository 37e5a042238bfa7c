// The zone tool's control: a dragged rectangle of cells tested, marked and zoned through the city's
// zone manager.
#include "view/tools/vx9_view_input_control_zone.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <set>
#include <utility>

#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "props/strings/vx9_load_string.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "util/text/jn_string.h"
#include "view/tools/vx9_tool_cell_pick.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

constexpr uint32 kZoneToolEscapeKey = 27;
// The texts of the zone manager's failure codes 1 to 5.
constexpr uint32 kZoneToolFailureTexts[5] = {0x6A711976, 0x6A711A47, 0xAA711A4E, 0x8A711A54, 0x6A711A59};

struct tZoneToolName {
    const char* name;
    int32 type;
};
constexpr tZoneToolName kZoneToolNames[] = {
    {"Dezone", 0},
    {"ZoneResidentialLow", 1},
    {"ZoneResidentialMedium", 2},
    {"ZoneResidentialHigh", 3},
    {"ZoneCommercialLow", 4},
    {"ZoneCommercialMedium", 5},
    {"ZoneCommercialHigh", 6},
    {"ZoneAgriculture", 7},
    {"ZoneIndustrialMedium", 8},
    {"ZoneIndustrialHigh", 9},
};

// The full region over a rectangle.
VX9CellRegion<int32> ZoneToolFullRegion(const VX9Rect<int32>& rect) {
    return VX9CellRegion<int32>(rect, true);
}

bool ZoneToolRegionHas(const VX9CellRegion<int32>& region, int32 x, int32 z) {
    const int64 a = int64(x) - region.rect.left, b = int64(z) - region.rect.top;
    return a >= 0 && b >= 0 && a < region.cells.FirstSize() && b < region.cells.SecondSize() &&
           region.cells.GetValue(uint32(a), uint32(b));
}

} // namespace

// The tool's part the animation tick manager holds while a drag lasts; cut from the tool when the
// tool goes, so that a late tick finds nobody.
class cVX9ViewInputControlZone::cTick final : public cIKWMessageTarget2 {
public:
    explicit cTick(cVX9ViewInputControlZone* tool) : mTool(tool) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs <= 1) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    bool DoMessage(cIKWMessage2* message) override {
        if (mTool == nullptr || message == nullptr || message->GetType() != kVX9MessageAnimationTick)
            return true;
        // Data word 3 holds the milliseconds since the last tick as a float's bits.
        const float ms = std::bit_cast<float>(static_cast<cIKWMessage2Standard*>(message)->GetData3());
        if (std::isfinite(ms) && ms > 0.0f)
            mTool->OnTick(ms / 1000.0f);
        return true;
    }
    void Cut() { mTool = nullptr; }

private:
    cVX9ViewInputControlZone* mTool;
    uint32 mRefs = 0;
};

cVX9ViewInputControlZone::cVX9ViewInputControlZone(int32 zoneType) : mZoneType(zoneType) {
    SetID(kVX9ZoneToolControlID);
    mTick = new cTick(this);
    mTick->AddRef();
}

cVX9ViewInputControlZone::~cVX9ViewInputControlZone() {
    Shutdown();
    mTick->Cut();
    mTick->Release();
}

bool cVX9ViewInputControlZone::Init() {
    if (IsInitialised())
        return true;
    if (QP::spZoneManager == nullptr || QP::spTerrain == nullptr || mZoneType < 0 ||
        mZoneType >= int32(kVX9ZoneTypeLandfill))
        return false;
    return cVX9ViewInputControl::Init();
}

bool cVX9ViewInputControlZone::Shutdown() {
    if (!IsInitialised())
        return true;
    EndInput();
    if (cIVX9View3DWin* view = GetView()) {
        view->ClearCursorText(kVX9ZoneToolCursorTextID);
        view->ClearCostIndicator(false);
    }
    return cVX9ViewInputControl::Shutdown();
}

bool cVX9ViewInputControlZone::CellAt(int32 x, int32 y, VX9Point<int32>& cell) const {
    return VX9ToolCellAt(GetView(), x, y, cell);
}

bool cVX9ViewInputControlZone::TestCell(VX9Point<int32> cell, VX9Point<int32> start) const {
    cIVX9ZoneManager* zones = QP::spZoneManager;
    if (zones == nullptr || std::abs(cell.x - start.x) >= kVX9ZoneToolFloodReach ||
        std::abs(cell.y - start.y) >= kVX9ZoneToolFloodReach)
        return false;
    const uint32 type = zones->GetZoneType(cell.x, cell.y);
    if (mZoneType == int32(kVX9ZoneTypeNone))
        return type != kVX9ZoneTypeNone && type != kVX9ZoneTypePlopped && type != kVX9ZoneTypeAirport &&
               type != kVX9ZoneTypeSeaport;
    if (type != kVX9ZoneTypeNone)
        return false;
    // A cell is free when a one-cell lot could stand there; without a lot manager none is.
    constexpr int32 kZoneToolLotFits = 8;
    const cIVX9LotManager* lots = QP::spLotManager;
    return lots != nullptr && lots->CanCreateLot(cell.x, cell.y, 1, 1, true, false) == kZoneToolLotFits;
}

std::unique_ptr<VX9CellRegion<int32>> cVX9ViewInputControlZone::FloodFillRegion(VX9Point<int32> start) const {
    cILNDTerrain* terrain = QP::spTerrain;
    if (terrain == nullptr || start.x < 0 || start.y < 0 || start.x >= terrain->CellCountX() ||
        start.y >= terrain->CellCountZ() || !TestCell(start, start))
        return nullptr;
    const int32 countX = terrain->CellCountX(), countZ = terrain->CellCountZ();
    // Breadth first over the cells within reach; the reach bounds the walk to 15 x 15 cells.
    std::set<std::pair<int32, int32>> seen{{start.x, start.y}};
    std::vector<VX9Point<int32>> cells{start};
    VX9Rect<int32> box(start.x, start.y, start.x, start.y);
    for (size_t i = 0; i < cells.size(); ++i) {
        const VX9Point<int32> c = cells[i];
        box.left = std::min(box.left, c.x), box.right = std::max(box.right, c.x);
        box.top = std::min(box.top, c.y), box.bottom = std::max(box.bottom, c.y);
        const VX9Point<int32> next[4] = {{c.x, c.y - 1}, {c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}};
        for (const VX9Point<int32>& n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= countX || n.y >= countZ || seen.count({n.x, n.y}) != 0)
                continue;
            seen.insert({n.x, n.y});
            if (TestCell(n, start))
                cells.push_back(n);
        }
    }
    auto region = std::make_unique<VX9CellRegion<int32>>(box, false);
    for (const VX9Point<int32>& c : cells)
        region->cells.SetValue(uint32(c.x - box.left), uint32(c.y - box.top), true);
    return region;
}

void cVX9ViewInputControlZone::ShowCursorText(const std::string& text) {
    cIVX9View3DWin* view = GetView();
    if (text == mCursorText || view == nullptr)
        return;
    mCursorText = text;
    if (text.empty()) {
        view->ClearCursorText(kVX9ZoneToolCursorTextID);
        return;
    }
    const cJNString shown(text);
    view->SetCursorText(kVX9ZoneToolCursorTextID, 0, nullptr, &shown, cIVX9View3DWin::kCursorTextIcon);
}

void cVX9ViewInputControlZone::ClearHighlights() {
    if (cILNDTerrainView* ground = QP::TerrainView())
        ground->ClearCurrentSelections();
    mMarked = 0;
}

bool cVX9ViewInputControlZone::ComputeAndMarkSelectedArea() {
    mRect = VX9Rect<int32>(std::min(mStart.x, mCurrent.x), std::min(mStart.y, mCurrent.y),
                           std::max(mStart.x, mCurrent.x), std::max(mStart.y, mCurrent.y));
    ClearHighlights();
    cIVX9ZoneManager* zones = QP::spZoneManager;
    cIVX9View3DWin* view = GetView();
    if (zones == nullptr)
        return false;
    // The manager takes the cells it cannot zone out of the region it is given: test a copy.
    VX9CellRegion<int32> tested = mFlood != nullptr ? *mFlood : ZoneToolFullRegion(mRect);
    mTestCost = 0;
    mTestFailure = 0;
    mTestPassed = zones->PlaceZone(tested, mZoneType, false, false, true, mFlood != nullptr,
                                   mZoneType != int32(kVX9ZoneTypeNone), &mTestCost, &mTestFailure, nullptr);
    cILNDTerrainView* ground = QP::TerrainView();
    if (mTestPassed) {
        if (view != nullptr)
            view->SetCostIndicator(mTestCost);
        ShowCursorText(std::string());
        std::vector<VX9Point<int32>> cells;
        for (int32 z = tested.rect.top; z <= tested.rect.bottom; ++z)
            for (int32 x = tested.rect.left; x <= tested.rect.right; ++x)
                if (ZoneToolRegionHas(tested, x, z))
                    cells.emplace_back(x, z);
        if (ground != nullptr && !cells.empty() && ground->MarkSelected(cells, kLNDHilightGreen, true))
            mMarked = cells.size();
        return true;
    }
    if (ground != nullptr && ground->MarkSelected(mRect, kLNDHilightRed, true))
        mMarked = size_t(mRect.right - mRect.left + 1) * size_t(mRect.bottom - mRect.top + 1);
    cJNString reason;
    if (mTestFailure >= kVX9ZoneFailureFunds && mTestFailure <= kVX9ZoneFailureCannotClear &&
        !VX9LoadString(reason, kVX9ZoneToolStringGroup, kZoneToolFailureTexts[mTestFailure - 1], nullptr))
        reason = cJNString("This area cannot be zoned.");
    ShowCursorText(reason.str());
    if (view != nullptr) {
        // De-zoning the city cannot pay for still shows what it would cost.
        if (mZoneType == int32(kVX9ZoneTypeNone) && mTestFailure == kVX9ZoneFailureFunds)
            view->SetCostIndicator(mTestCost, 0);
        else
            view->ClearCostIndicator(false);
    }
    return false;
}

void cVX9ViewInputControlZone::DoCursorUpdate() {
    if (!(mCurrent == mStart)) {
        mHeld = 0.0f;
        mFlood.reset();
        return;
    }
    if (mHeld > kVX9ZoneToolHoldSeconds && mFlood == nullptr) {
        mFlood = FloodFillRegion(mStart);
        if (mFlood != nullptr)
            ComputeAndMarkSelectedArea();
    }
}

void cVX9ViewInputControlZone::OnTick(float seconds) {
    if (!mDragging)
        return;
    mHeld += seconds;
    DoCursorUpdate();
}

bool cVX9ViewInputControlZone::OnMouseDownL(int32 x, int32 y, uint32) {
    if (!IsInitialised() || GetView() == nullptr)
        return false;
    if (mDragging)
        EndInput();
    VX9Point<int32> cell;
    if (!CellAt(x, y, cell))
        return true;
    mDragging = true;
    GetView()->KillKeyboardScrolling();
    SetCapture();
    mStart = mCurrent = cell;
    if (cILNDTerrainView* ground = QP::TerrainView())
        mSavedCellCursor = ground->SetAutomaticCellCursorUpdateStatus(false);
    mHeld = 0.0f;
    mFlood.reset();
    ComputeAndMarkSelectedArea();
    nJNSysServ::tAnimationTickManager ticks;
    if (!mTicking && ticks)
        mTicking = ticks->AddTickableObject(mTick, kVX9ZoneToolTickPriority);
    return true;
}

bool cVX9ViewInputControlZone::OnMouseMove(int32 x, int32 y, uint32) {
    if (!mDragging)
        return false;
    VX9Point<int32> cell;
    if (CellAt(x, y, cell) && !(cell == mCurrent)) {
        mCurrent = cell;
        DoCursorUpdate();
        ComputeAndMarkSelectedArea();
    }
    return true;
}

bool cVX9ViewInputControlZone::OnMouseUpL(int32 x, int32 y, uint32) {
    if (!mDragging)
        return false;
    VX9Point<int32> cell;
    if (CellAt(x, y, cell) && !(cell == mCurrent)) {
        mCurrent = cell;
        DoCursorUpdate();
    }
    bool zoned = false;
    if (ComputeAndMarkSelectedArea() && QP::spZoneManager != nullptr) {
        VX9CellRegion<int32> region = mFlood != nullptr ? *mFlood : ZoneToolFullRegion(mRect);
        zoned = QP::spZoneManager->PlaceZone(region, mZoneType, true, false, true, mFlood != nullptr,
                                             mZoneType != int32(kVX9ZoneTypeNone), nullptr, nullptr, nullptr);
    }
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(zoned);
    FinishDrag();
    mLastOutcome = zoned ? "zoned" : "not zoned";
    return true;
}

void cVX9ViewInputControlZone::FinishDrag() {
    ShowCursorText(std::string());
    ClearHighlights();
    if (mDragging) {
        if (cILNDTerrainView* ground = QP::TerrainView())
            ground->SetAutomaticCellCursorUpdateStatus(mSavedCellCursor);
    }
    if (mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->RemoveTickableObject(mTick, kVX9ZoneToolTickPriority);
        mTicking = false;
    }
    mFlood.reset();
    mHeld = 0.0f;
    if (mDragging)
        ReleaseCapture();
    mDragging = false;
}

void cVX9ViewInputControlZone::EndInput() {
    const bool dragging = mDragging;
    FinishDrag();
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(false);
    if (dragging)
        mLastOutcome = "cancelled";
}

bool cVX9ViewInputControlZone::OnKeyDown(uint32 key, uint32) {
    if (!IsOnTop() || !mDragging)
        return false;
    if (key == kZoneToolEscapeKey) {
        EndInput();
        return true;
    }
    ComputeAndMarkSelectedArea();
    return false;
}

bool cVX9ViewInputControlZone::OnKeyUp(uint32, uint32) {
    if (IsOnTop() && mDragging)
        ComputeAndMarkSelectedArea();
    return false;
}

bool cVX9ViewInputControlZone::OnMouseExit() {
    ShowCursorText(std::string());
    if (cIVX9View3DWin* view = GetView())
        view->ClearCostIndicator(false);
    return true;
}

bool VX9ZoneTypeOfToolName(const std::string& name, int32& zoneType) {
    for (const tZoneToolName& entry : kZoneToolNames)
        if (name.size() == std::char_traits<char>::length(entry.name) &&
            std::equal(name.begin(), name.end(), entry.name, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            zoneType = entry.type;
            return true;
        }
    return false;
}

bool VX9TakeZoneTool(cIVX9View3DWin* view, int32 zoneType) {
    if (view == nullptr || QP::spZoneManager == nullptr)
        return false;
    auto* control = new cVX9ViewInputControlZone(zoneType);
    control->AddRef();
    view->SetCurrentViewInputControl(control, cIVX9View3DWin::kPush);
    const bool taken = view->GetCurrentViewInputControl() == control;
    control->Release();
    return taken;
}
