#include "render/animation/vx9_animation_coordinator.h"

#include <algorithm>
#include <cmath>

#include "app_interface/vx9_preferences.h"
#include "city/city/vx9_city_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/view/vx9_view_utilities.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"

namespace {

constexpr uint32 kCoordinatorMessages[] = {kVX9MsgPowerChanged, kVX9MsgOccupantFundingChanged,
                                           kVX9MsgPreferencesChanged, kVX9MsgViewVisibleAreaChanged,
                                           kVX9MsgViewZoomRotationChangedPairs};

// The city view's own answer: the view utilities' zoom and the ground rectangle the renderer keeps.
bool ViewFromViewUtilities(int32& zoom, float rect[4]) {
    auto* view = dynamic_cast<VX9ViewUtilities*>(QP::spViewUtilities);
    if (!view)
        return false;
    int32 rotation = 0;
    view->GetZoomAndRotation(zoom, rotation);
    std::copy(view->visibleRect, view->visibleRect + 4, rect);
    return true;
}

} // namespace

// ---- Squares ----

bool cVX9AnimationCoordinator::Square::Insert(cIVX9Occupant* o) {
    if (index.count(o) != 0)
        return false;
    o->AddRef();
    index.emplace(o, order.size());
    order.push_back(o);
    return true;
}

bool cVX9AnimationCoordinator::Square::Erase(cIVX9Occupant* o) {
    const auto it = index.find(o);
    if (it == index.end())
        return false;
    const size_t at = it->second;
    index.erase(it);
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < order.size(); ++i)
        index[order[i]] = i;
    o->Release();
    return true;
}

// ---- Life cycle ----

cVX9AnimationCoordinator::cVX9AnimationCoordinator() : mView(&ViewFromViewUtilities) {}

cVX9AnimationCoordinator::~cVX9AnimationCoordinator() {
    Shutdown();
    EmptyGrid();
}

bool cVX9AnimationCoordinator::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

void cVX9AnimationCoordinator::SetViewSource(tViewSource source) {
    mView = source ? std::move(source) : tViewSource(&ViewFromViewUtilities);
}

void cVX9AnimationCoordinator::Subscribe(bool on) {
    if (!QP::spMS2)
        return;
    for (uint32 type : kCoordinatorMessages)
        if (on)
            QP::spMS2->AddNotification(this, type);
        else
            QP::spMS2->RemoveNotification(this, type);
}

bool cVX9AnimationCoordinator::Init(cIVX9AnimationTickManager* ticks) {
    if (mInitialized)
        return true;
    // A start that runs out of memory part way is undone as a shutdown undoes a start.
    try {
        mAnimatable = new cVX9AnimatableOccupantFilter;
        mVisibleAnimatable = new cVX9VisibleAnimatableOccupantFilter;
        if (ticks) {
            mTicks = ticks;
        } else {
            nJNSysServ::tAnimationTickManager service;
            mTicks = service.get();
        }
        Subscribe(true);
        // Squares of 16 cells; a city smaller than one square still has one.
        const int32 cells = QP::spCity ? QP::spCity->CellCountX() : 0;
        mGridSize = cells > 0 ? std::max(1, cells / kSquareCells) : 0;
        mGrid.assign(size_t(mGridSize) * size_t(mGridSize), Square());
        int32 zoom = mZoom;
        VX9Rect<int32> squares;
        if (ReadView(zoom, squares)) {
            mZoom = zoom;
            mVisibleSet = squares;
        }
        EvaluatePreferences();
    } catch (...) {
        mInitialized = true;
        Shutdown();
        throw;
    }
    mInitialized = true;
    return true;
}

bool cVX9AnimationCoordinator::Shutdown() {
    if (!mInitialized)
        return true;
    Subscribe(false);
    mTicks = nullptr;
    mAnimatable = nullptr;
    mVisibleAnimatable = nullptr;
    EmptyGrid();
    mInitialized = false;
    return true;
}

void cVX9AnimationCoordinator::EmptyGrid() {
    std::vector<Square> grid;
    grid.swap(mGrid);
    mFiledAt.clear();
    for (Square& square : grid)
        for (cIVX9Occupant* o : square.order)
            o->Release();
    mOccupantCount = 0;
}

bool cVX9AnimationCoordinator::ReadView(int32& zoom, VX9Rect<int32>& squares) {
    float rect[4];
    if (!mView || !mView(zoom, rect))
        return false;
    RectToOccupantSetRect(rect, squares);
    return true;
}

// ---- Squares of occupants and rectangles ----

void cVX9AnimationCoordinator::GetOccupantSetCell(cIVX9Occupant* occupant, int32& x, int32& z) const {
    float position[3] = {0, 0, 0};
    occupant->GetPosition(position);
    const int32 last = std::max(0, mGridSize - 1);
    // Outside the city (or not a number): the nearest edge square.
    auto square = [last](float v) {
        const float s = std::floor(v / kSquareWorld);
        return s >= float(last) ? last : (s > 0.0f ? int32(s) : 0);
    };
    x = square(position[0]);
    z = square(position[2]);
}

void cVX9AnimationCoordinator::RectToOccupantSetRect(const float world[4], VX9Rect<int32>& squares) const {
    const int32 last = mGridSize - 1;
    auto square = [](float v) {
        const float s = v / kSquareWorld;
        return s >= 1e9f ? 1000000000 : (s <= -1e9f ? -1000000000 : int32(s)); // toward zero
    };
    squares.left = std::max(0, square(world[0]));
    squares.top = std::max(0, square(world[1]));
    squares.right = std::min(last, square(world[2]));
    squares.bottom = std::min(last, square(world[3]));
}

void cVX9AnimationCoordinator::CityCellRectToOccupantSetRect(const VX9Rect<int32>& cells,
                                                             VX9Rect<int32>& squares) const {
    const int32 last = mGridSize - 1;
    squares.left = std::max(0, cells.left / kSquareCells);
    squares.top = std::max(0, cells.top / kSquareCells);
    squares.right = std::min(last, cells.right / kSquareCells);
    squares.bottom = std::min(last, cells.bottom / kSquareCells);
}

void cVX9AnimationCoordinator::GetCellRectDifferences(std::vector<VX9Point<int32>>& out, const VX9Rect<int32>& a,
                                                      const VX9Rect<int32>& b) {
    for (int32 x = a.left; x <= a.right; ++x)
        for (int32 z = a.top; z <= a.bottom; ++z)
            if (x < b.left || x > b.right || z < b.top || z > b.bottom)
                out.emplace_back(x, z);
}

// ---- The animate test ----

bool cVX9AnimationCoordinator::RequiresFundingToAnimate(const cIVXPropertyHolder* holder, uint32& purpose,
                                                        uint32& minimumPercent) {
    std::vector<uint32> words;
    if (!holder || !cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyFundingToAnimate, words) ||
        words.size() < 2)
        return false;
    purpose = words[0];
    minimumPercent = words[1];
    return true;
}

float cVX9AnimationCoordinator::GetActualFundingForOccupant(cIVX9Occupant* occupant, uint32 purpose) {
    if (!QP::spLotManager || !QP::spBudgetSim)
        return kVX9PercentageZero;
    cIVX9Lot* lot = QP::spLotManager->GetOccupantLot(occupant);
    if (!lot)
        return kVX9PercentageZero;
    float funding = kVX9PercentageZero;
    cIVX9Occupant* building = lot->GetBuilding();
    float fraction = 0.0f;
    if (building && QP::spBudgetSim->GetFundingForPurpose(building->AsPropertyHolder(), purpose, fraction))
        funding = fraction;
    lot->Release();
    return funding;
}

bool cVX9AnimationCoordinator::ShouldAnimate(cIVX9Occupant* occupant) {
    const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    if (holder && holder->HasProperty(kVX9PropertyAnimateOnlyWithPower)) {
        // Power is known per cell: the cell under the occupant's position.
        float position[3] = {0, 0, 0};
        occupant->GetPosition(position);
        const int32 x = int32(std::floor(std::clamp(position[0], -1e6f, 1e6f) / 16.0f));
        const int32 z = int32(std::floor(std::clamp(position[2], -1e6f, 1e6f) / 16.0f));
        if (!QP::spPowerSim || !QP::spPowerSim->IsPowered(x, z))
            return false;
    }
    uint32 purpose = 0, minimum = 0;
    if (RequiresFundingToAnimate(holder, purpose, minimum)) {
        const float funding = GetActualFundingForOccupant(occupant, purpose);
        return !(100.0f * funding < float(minimum));
    }
    return true;
}

bool cVX9AnimationCoordinator::AnimateTest(cIVX9Occupant* occupant, int32 x, int32 z) {
    return mAnimationPreference && mZoom >= kZoomThreshold && x >= mVisibleSet.left && x <= mVisibleSet.right &&
           z >= mVisibleSet.top && z <= mVisibleSet.bottom && ShouldAnimate(occupant);
}

void cVX9AnimationCoordinator::AddToTickManager(cIVX9Occupant* occupant, bool add) {
    cJNAutoRefCount<cIKWMessageTarget2> target;
    if (!occupant->QueryInterface(kIKWMessageTarget2IID, target.AsPPVoidParam()) || !target)
        return;
    if (add) {
        if (mTicks)
            mTicks->AddTickableObject(target, kVX9AnimationTickPriority);
        occupant->SetFlag(kVX9OccupantFlagAnimated);
    } else {
        if (mTicks)
            mTicks->RemoveTickableObject(target, kVX9AnimationTickPriority);
        occupant->ClearFlag(kVX9OccupantFlagAnimated);
    }
}

void cVX9AnimationCoordinator::SetOccupantAnimation(cIVX9Occupant* occupant, bool add) {
    if (!occupant || !mAnimatable || mGridSize == 0)
        return;
    const auto filed = mFiledAt.find(occupant);
    // One never filed is in no square: its removal has nothing to undo unless it is still marked
    // animated. A city closing removes every occupant, most of them never animated, so this spares
    // a model class test for each.
    if (!add && filed == mFiledAt.end() && !occupant->IsFlagSet(kVX9OccupantFlagAnimated))
        return;
    // One that is filed leaves the grid on removal even if it no longer passes the filter.
    if (!(filed != mFiledAt.end() && !add) && !mAnimatable->IsOccupantIncluded(occupant))
        return;
    int32 x = 0, z = 0;
    GetOccupantSetCell(occupant, x, z);
    const size_t at = size_t(x) * size_t(mGridSize) + size_t(z);
    const size_t was = filed != mFiledAt.end() ? filed->second : at;
    if (add) {
        if (mGrid[at].Insert(occupant))
            ++mOccupantCount;
        mFiledAt[occupant] = at;
    } else {
        mFiledAt.erase(occupant);
    }
    // Out of the square it was filed in: moved since, or removed.
    if ((was != at || !add) && mGrid[was].Erase(occupant))
        --mOccupantCount;
    const bool animate = add && AnimateTest(occupant, x, z);
    if (animate != occupant->IsFlagSet(kVX9OccupantFlagAnimated))
        AddToTickManager(occupant, animate);
}

// ---- Updates ----

void cVX9AnimationCoordinator::UpdateAnimatableOccupants(int32 x, int32 z) {
    if (x < 0 || z < 0 || x >= mGridSize || z >= mGridSize)
        return;
    // Registration changes nothing in the square, so it can be walked as it stands.
    for (cIVX9Occupant* occupant : At(x, z).order) {
        const bool animate = AnimateTest(occupant, x, z);
        if (animate != occupant->IsFlagSet(kVX9OccupantFlagAnimated))
            AddToTickManager(occupant, animate);
    }
}

void cVX9AnimationCoordinator::UpdateAnimatableOccupants(const VX9Rect<int32>& squares) {
    if (mOccupantCount == 0)
        return;
    for (int32 x = squares.left; x <= squares.right; ++x)
        for (int32 z = squares.top; z <= squares.bottom; ++z)
            UpdateAnimatableOccupants(x, z);
}

void cVX9AnimationCoordinator::UpdateAllAnimatableOccupants() {
    UpdateAnimatableOccupants(VX9Rect<int32>(0, 0, mGridSize - 1, mGridSize - 1));
}

void cVX9AnimationCoordinator::UpdateAnimatableOccupantsCityCellRect(const VX9Rect<int32>& cells) {
    VX9Rect<int32> squares;
    CityCellRectToOccupantSetRect(cells, squares);
    UpdateAnimatableOccupants(squares);
}

void cVX9AnimationCoordinator::UpdateVisibleOccupantSetRect() {
    int32 zoom = mZoom;
    VX9Rect<int32> squares;
    if (!ReadView(zoom, squares))
        return;
    const VX9Rect<int32> old = mVisibleSet;
    if (squares.left == old.left && squares.top == old.top && squares.right == old.right &&
        squares.bottom == old.bottom)
        return;
    if (mOccupantCount != 0 && mZoom >= kZoomThreshold) {
        std::vector<VX9Point<int32>> changed;
        GetCellRectDifferences(changed, squares, old);
        GetCellRectDifferences(changed, old, squares);
        mVisibleSet = squares;
        for (const VX9Point<int32>& p : changed)
            UpdateAnimatableOccupants(p.x, p.y);
    } else {
        mVisibleSet = squares;
    }
}

void cVX9AnimationCoordinator::DoOccupantBudgetChanged(cIVX9Occupant* occupant) {
    if (!QP::spLotManager || !occupant)
        return;
    cIVX9Lot* lot = QP::spLotManager->GetOccupantLot(occupant);
    if (!lot)
        return;
    VX9Rect<int32> cells;
    if (lot->GetBoundingRect(cells))
        UpdateAnimatableOccupantsCityCellRect(cells);
    lot->Release();
}

// The preference is read whether or not occupants are filed yet: Init runs before the first one is,
// and a city opened with a low graphic detail must start with its animations off.
void cVX9AnimationCoordinator::EvaluatePreferences() {
    const bool on = QP::spPreferences && QP::spPreferences->video.graphicDetail > 1;
    if (on == mAnimationPreference)
        return;
    mAnimationPreference = on;
    if (mInitialized && mOccupantCount != 0)
        UpdateAllAnimatableOccupants();
}

bool cVX9AnimationCoordinator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kVX9MsgViewVisibleAreaChanged:
        UpdateVisibleOccupantSetRect();
        break;
    case kVX9MsgViewZoomRotationChangedPairs: {
        const auto* before = static_cast<const int32*>(standard->GetVoid1());
        const auto* after = static_cast<const int32*>(standard->GetVoid2());
        if (!before || !after)
            break;
        mZoom = after[0];
        const bool crossed = (before[0] >= kZoomThreshold) != (after[0] >= kZoomThreshold);
        const bool turned = before[1] != after[1] && before[0] >= kZoomThreshold && after[0] >= kZoomThreshold;
        if (mOccupantCount != 0 && (crossed || turned)) {
            int32 zoom = mZoom;
            VX9Rect<int32> squares;
            if (ReadView(zoom, squares))
                mVisibleSet = squares;
            UpdateAllAnimatableOccupants();
        }
        break;
    }
    case kVX9MsgPowerChanged:
        UpdateAnimatableOccupantsCityCellRect(VX9Rect<int32>(int32(standard->GetData1()), int32(standard->GetData2()),
                                                             int32(standard->GetData3()), int32(standard->GetData4())));
        break;
    case kVX9MsgOccupantFundingChanged: {
        cJNAutoRefCount<cIVX9Occupant> occupant;
        if (cIKWUnknown* object = standard->GetIKWUnknown())
            object->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam());
        if (occupant)
            DoOccupantBudgetChanged(occupant);
        break;
    }
    case kVX9MsgPreferencesChanged:
        EvaluatePreferences();
        break;
    default:
        break;
    }
    return true;
}
