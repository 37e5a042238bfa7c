// The network tool's control: the pointer turned into cells for the tool's drag, and the drag's
// state shown over the city.
#include "view/vx9_view_input_control_network_tool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "city/city/vx9_city_interface.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/interfaces/vx9_network_manager_interface.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "networks/tool/ui/vx9_network_tool_ui.h"
#include "networks/tool/vx9_network_tool.h"
#include "os/alerts.h"
#include "render/renderer/vx9_3d_render.h"
#include "view/vx9_network_preview_view.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"
#include "view/interfaces/vx9_view3d_win_interface.h"
#include "view/tools/vx9_view_input_control_demolish.h"
#include "view/tools/vx9_view_input_control_zone.h"
#include "view/vx9_cost_indicator.h"

namespace {

constexpr uint32 kNetworkToolEscapeKey = 27;
constexpr uint32 kNetworkTypeCount = 13;
constexpr uint32 kNetworkToolShiftModifier = 1;
// The preview is drawn over the ground, after the city's models.
constexpr int32 kPreviewCellStage = 3;
constexpr uint32 kPreviewCellPriority = 900;

// The cost beside the pointer in the same words as the view's cost figure.
std::string NetworkToolMoneyText(int64 amount) {
    cJNString text;
    VX9ViewMoneyText(amount, text);
    return text.str();
}

cIVX9NetworkManager* CityNetworkManager() {
    return QP::spCity != nullptr ? QP::spCity->GetNetworkManager() : nullptr;
}

} // namespace

cVX9ViewInputControlNetworkTool::cVX9ViewInputControlNetworkTool(uint32 networkType) : mType(networkType) {
    SetID(kVX9NetworkToolControlID);
}

cVX9ViewInputControlNetworkTool::~cVX9ViewInputControlNetworkTool() {
    Shutdown();
    if (mCells != nullptr)
        mCells->Release();
}

size_t cVX9ViewInputControlNetworkTool::DrawnPreviewCells() const {
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    return mCellsDrawn && mCells != nullptr && mCells->Preview() != nullptr && renderer != nullptr &&
                   renderer->FindViewObject(mCells)
               ? mCells->Preview()->Size()
               : 0;
}

void cVX9ViewInputControlNetworkTool::DrawPreviewCells(bool on) {
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    cIVX9NetworkManager* manager = CityNetworkManager();
    cVX9NetworkTool* tool = manager != nullptr ? manager->GetNetworkTool(mType, false) : nullptr;
    cVX9NetworkPreview* preview = on && tool != nullptr ? tool->GetPreview() : nullptr;
    // A tool started again has a preview of its own.
    if (mCells != nullptr && (!on || mCells->Preview() != preview)) {
        if (mCellsDrawn && renderer != nullptr)
            renderer->RemoveViewObject(mCells);
        mCells->Release();
        mCells = nullptr;
        mCellsDrawn = false;
    }
    if (!on || renderer == nullptr || mUI == nullptr || preview == nullptr)
        return;
    if (mCells == nullptr) {
        mCells = new cVX9NetworkPreviewView(preview);
        mCells->AddRef();
    }
    if (!mCellsDrawn)
        mCellsDrawn = renderer->AddViewObject(mCells, kPreviewCellStage, kPreviewCellPriority);
}

bool cVX9ViewInputControlNetworkTool::Init() {
    if (IsInitialised())
        return true;
    cIVX9NetworkManager* manager = CityNetworkManager();
    cVX9NetworkTool* tool = manager != nullptr ? manager->GetNetworkTool(mType, false) : nullptr;
    if (tool == nullptr || !tool->Init())
        return false;
    mUI = std::make_unique<cVX9NetworkToolUI>(tool, mType);
    return cVX9ViewInputControl::Init();
}

bool cVX9ViewInputControlNetworkTool::Shutdown() {
    if (IsDragging())
        EndDrag(false, "cancelled");
    mUI.reset();
    return cVX9ViewInputControl::Shutdown();
}

bool cVX9ViewInputControlNetworkTool::IsDragging() const {
    return mUI != nullptr && mUI->IsDragging();
}

bool cVX9ViewInputControlNetworkTool::CellAt(int32 x, int32 y, bool anyGround, uint32& cellX, uint32& cellZ) const {
    cIVX9View3DWin* view = GetView();
    cILNDTerrain* terrain = QP::spTerrain;
    if (view == nullptr || terrain == nullptr || terrain->CellCountX() <= 0 || terrain->CellCountZ() <= 0)
        return false;
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (!view->PickTerrain(x, y, point, anyGround))
        return false;
    const float width = terrain->CellWidth() > 0.0f ? terrain->CellWidth() : 16.0f;
    const float fx = std::floor(point[0] / width), fz = std::floor(point[2] / width);
    const float maxX = float(terrain->CellCountX() - 1), maxZ = float(terrain->CellCountZ() - 1);
    // A pick off the city's edge (or not a number at all) is no cell of a press.
    if (!anyGround && !(fx >= 0.0f && fz >= 0.0f && fx <= maxX && fz <= maxZ))
        return false;
    cellX = uint32(std::isnan(fx) ? 0.0f : std::clamp(fx, 0.0f, maxX));
    cellZ = uint32(std::isnan(fz) ? 0.0f : std::clamp(fz, 0.0f, maxZ));
    return true;
}

void cVX9ViewInputControlNetworkTool::ShowPreview() {
    cIVX9View3DWin* view = GetView();
    if (view == nullptr || mUI == nullptr)
        return;
    const cJNString text(mUI->GetCursorText(&NetworkToolMoneyText));
    view->SetCursorText(kVX9NetworkToolCursorTextID, 0, nullptr, &text, cIVX9View3DWin::kCursorTextIcon);
    // A drag that cannot be built shows its reason only; one the city cannot pay for keeps its
    // figure, which the view shows in red.
    if (mUI->GetShownCost() == 0)
        view->ClearCostIndicator(false);
    else
        view->SetCostIndicator(int64(mUI->GetShownCost()));
    DrawPreviewCells(true);
}

void cVX9ViewInputControlNetworkTool::EndDrag(bool fade, const char* outcome) {
    if (mUI != nullptr && mUI->IsDragging())
        mUI->Cancel();
    DrawPreviewCells(false);
    if (cIVX9View3DWin* view = GetView()) {
        view->ClearCostIndicator(fade);
        view->ClearCursorText(kVX9NetworkToolCursorTextID);
    }
    if (mLocked) {
        mLocked = false;
        if (QP::spCity != nullptr)
            QP::spCity->UIDecreaseLockCount();
    }
    ReleaseCapture();
    mLastOutcome = outcome;
}

bool cVX9ViewInputControlNetworkTool::OnMouseDownL(int32 x, int32 y, uint32 modifiers) {
    if (mUI == nullptr || GetView() == nullptr)
        return false;
    if (IsDragging())
        EndDrag(false, "cancelled");
    uint32 cellX = 0, cellZ = 0;
    if (!CellAt(x, y, false, cellX, cellZ))
        return true;
    // The city may have shut the tool down since the last drag (it does so after removals it
    // runs itself): a drag wants it up, with its preview.
    cIVX9NetworkManager* manager = CityNetworkManager();
    cVX9NetworkTool* tool = manager != nullptr ? manager->GetNetworkTool(mType, false) : nullptr;
    if (tool == nullptr || !tool->Init())
        return true;
    if (QP::spCity != nullptr) {
        QP::spCity->UIIncreaseLockCount();
        mLocked = true;
    }
    SetCapture();
    mUI->OnPress(cellX, cellZ, (modifiers & kNetworkToolShiftModifier) == 0);
    ShowPreview();
    return true;
}

bool cVX9ViewInputControlNetworkTool::OnMouseMove(int32 x, int32 y, uint32) {
    if (!IsDragging())
        return false;
    uint32 cellX = 0, cellZ = 0;
    if (CellAt(x, y, true, cellX, cellZ) && mUI->OnMove(cellX, cellZ))
        ShowPreview();
    return true;
}

bool cVX9ViewInputControlNetworkTool::OnMouseUpL(int32, int32, uint32) {
    if (!IsDragging())
        return false;
    const cVX9NetworkToolUI::eRelease result = mUI->OnRelease();
    const bool built = result == cVX9NetworkToolUI::eRelease::Built;
    EndDrag(built, built                                              ? "built"
                   : result == cVX9NetworkToolUI::eRelease::TooExpensive ? "too expensive"
                                                                         : "not built");
    return true;
}

bool cVX9ViewInputControlNetworkTool::OnMouseDownR(int32, int32, uint32) {
    if (!IsDragging())
        return false;
    EndDrag(false, "cancelled");
    return true;
}

bool cVX9ViewInputControlNetworkTool::OnKeyDown(uint32 key, uint32) {
    if (key != kNetworkToolEscapeKey)
        return false;
    if (IsDragging())
        EndDrag(false, "cancelled");
    else
        EndInput();
    return true;
}

bool VX9NetworkTypeOfName(const std::string& name, uint32& type) {
    cIVX9NetworkManager* manager = CityNetworkManager();
    if (manager == nullptr || name.empty())
        return false;
    for (uint32 t = 0; t < kNetworkTypeCount; ++t) {
        const char* known = manager->GetEnglishNetworkName(t);
        if (known != nullptr && JNStricmpAImp(known, name.c_str()) == 0) {
            type = t;
            return true;
        }
    }
    return false;
}

bool VX9TakeNetworkTool(cIVX9View3DWin* view, uint32 type) {
    cIVX9NetworkManager* manager = CityNetworkManager();
    if (view == nullptr || manager == nullptr || manager->GetNetworkTool(type, false) == nullptr)
        return false;
    auto* control = new cVX9ViewInputControlNetworkTool(type);
    control->AddRef();
    view->SetCurrentViewInputControl(control, cIVX9View3DWin::kPush);
    const bool taken = view->GetCurrentViewInputControl() == control;
    control->Release();
    return taken;
}

bool VX9TakeStartTool(cIVX9View3DWin* view) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("Tool"), value, true))
        return false;
    if (JNStricmpAImp(value.str().c_str(), "Demolish") == 0) {
        const bool taken = VX9TakeDemolishTool(view);
        MacDebug::MessageToConsole(taken ? "Tool: %s taken." : "Tool: %s was not taken.", value.str().c_str());
        return taken;
    }
    int32 zoneType = 0;
    if (VX9ZoneTypeOfToolName(value.str(), zoneType)) {
        if (!VX9TakeZoneTool(view, zoneType)) {
            MacDebug::MessageToConsole("Tool: \"%s\" needs a city that zones.", value.str().c_str());
            return false;
        }
        MacDebug::MessageToConsole("Tool: %s taken.", value.str().c_str());
        return true;
    }
    uint32 type = 0;
    if (!VX9NetworkTypeOfName(value.str(), type) || !VX9TakeNetworkTool(view, type)) {
        MacDebug::MessageToConsole("Tool: \"%s\" names no tool of this city.", value.str().c_str());
        return false;
    }
    MacDebug::MessageToConsole("Tool: %s taken.", value.str().c_str());
    return true;
}
