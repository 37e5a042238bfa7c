#include "networks/tool/ui/vx9_network_tool_ui.h"

#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_budget_simulator_interface.h"

cVX9NetworkToolUI::cVX9NetworkToolUI(cVX9NetworkTool* tool, uint32 type) : mTool(tool), mType(type) {}

cVX9NetworkToolUI::~cVX9NetworkToolUI() { Cancel(); }

void cVX9NetworkToolUI::Preview() {
    mTool->Reset();
    mTool->SetAnchorPoints({mAnchor, mCurrent});
    mTool->PlaceAllSegments(false, mSnap, false, mType);
    mShownCost = mTool->GetFailureState() ? 0 : mTool->GetCostOfSolution();
}

void cVX9NetworkToolUI::OnPress(uint32 x, uint32 z, bool snap) {
    if (!mTool)
        return;
    mDragging = true;
    mSnap = snap;
    mAnchor = mCurrent = {x, z};
    Preview();
}

bool cVX9NetworkToolUI::OnMove(uint32 x, uint32 z) {
    if (!mDragging || (mCurrent.x == x && mCurrent.y == z))
        return false;
    mCurrent = {x, z};
    Preview();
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
        }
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
