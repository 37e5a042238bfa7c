#include "networks/tool/ui/vx9_network_tool_ui.h"

#include "framework/core/qp_pointers.h"
#include "networks/tool/ui/vx9_network_sounds.h"
#include "sim/services/vx9_budget_simulator_interface.h"

cVX9NetworkToolUI::cVX9NetworkToolUI(cVX9NetworkTool* tool, uint32 type) : mTool(tool), mType(type) {}

cVX9NetworkToolUI::~cVX9NetworkToolUI() { Cancel(); }

bool cVX9NetworkToolUI::Preview() {
    mTool->Reset();
    mTool->SetAnchorPoints({mAnchor, mCurrent});
    mTool->PlaceAllSegments(false, mSnap, false, mType);
    mShownCost = mTool->GetFailureState() ? 0 : mTool->GetCostOfSolution();
    if (mTool->GetFailureState())
        return false;
    const cIVX9BudgetSimulator* budget = QP::spBudgetSim;
    return !budget || budget->GetTotalFunds() >= int64(mShownCost);
}

void cVX9NetworkToolUI::PreviewWithSound() {
    VX9PostNetworkSound(Preview() ? kVX9NetworkDragSound : kVX9NetworkDragErrorSound);
}

void cVX9NetworkToolUI::OnPress(uint32 x, uint32 z, bool snap) {
    if (!mTool)
        return;
    mDragging = true;
    mSnap = snap;
    mAnchor = mCurrent = {x, z};
    VX9PostNetworkSound(kVX9NetworkDragSound);
    PreviewWithSound();
}

bool cVX9NetworkToolUI::OnMove(uint32 x, uint32 z) {
    if (!mDragging || (mCurrent.x == x && mCurrent.y == z))
        return false;
    mCurrent = {x, z};
    PreviewWithSound();
    return true;
}

cVX9NetworkToolUI::eRelease cVX9NetworkToolUI::OnRelease() {
    if (!mDragging)
        return eRelease::NoDrag;
    Preview();
    eRelease result = eRelease::Failed;
    if (!mTool->GetFailureState() && mTool->GetValidStepCount() > 0) {
        cIVX9BudgetSimulator* budget = QP::spBudgetSim;
        if (budget && budget->GetTotalFunds() < int64(mShownCost)) {
            result = eRelease::TooExpensive;
        } else {
            mTool->Reset();
            mTool->SetAnchorPoints({mAnchor, mCurrent});
            mTool->PlaceAllSegments(true, mSnap, false, mType);
            if (budget && mTool->GetCostOfLastBuild() > 0)
                budget->WithdrawFunds(std::min<int64>(mTool->GetCostOfLastBuild(), budget->GetTotalFunds()));
            result = eRelease::Built;
            VX9PostNetworkSound(VX9NetworkPlopSound(mType));
        }
    } else {
        VX9PostNetworkSound(kVX9NetworkRefusedReleaseSound);
    }
    Cancel();
    return result;
}

void cVX9NetworkToolUI::Cancel() {
    if (mTool) {
        mTool->ClearCellPreviews();
        mTool->ClearOccupantHighlights();
        mTool->SetAnchorPoints({});
    }
    mDragging = false;
}

std::string cVX9NetworkToolUI::GetCursorText(std::string (*money)(int64)) const {
    if (!mDragging)
        return std::string();
    if (mTool->GetFailureState())
        return mTool->GetFailureReasonString();
    return money != nullptr ? money(int64(mShownCost)) : "\xC2\xA7" + std::to_string(mShownCost);
}
