// The animation coordinator: decides which occupants with animated models actually animate, and
// keeps exactly those registered with the animation tick manager (every frame, priority 192). An
// occupant animates while the graphic-detail preference is high, the view is zoomed in to zoom 2 or
// nearer, its square of the city is in view, it has power when its properties ask for power
// (0xEA5393ED), and its building's funding reaches the share its properties ask for (0x8A5F88E3:
// purpose, minimum percent).
//
// Animatable occupants are kept in a grid of 16 x 16-cell squares, so that a view move re-evaluates
// only the squares entering or leaving the view, and a power or funding change only the squares of
// the cells it touched. Each square keeps its occupants in the order they came, so the order they
// are registered in depends only on what happened, never on addresses.
//
// The model maker makes one when the city is set up and tells it whenever it shows, hides, adds or
// removes an occupant's models. The view (zoom and the visible ground rectangle) is read through a
// seam a test can replace; by default from the city view's view utilities.
//
// Main thread only.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "render/animation/vx9_animatable_occupant_filter.h"
#include "util/data/jn_geometry.h"

class cIVX9AnimationTickManager;
class cIVX9Occupant;
class cIVXPropertyHolder;

inline constexpr uint32 kVX9PropertyAnimateOnlyWithPower = 0xEA5393ED;
inline constexpr uint32 kVX9PropertyFundingToAnimate = 0x8A5F88E3;
inline constexpr uint32 kVX9AnimationTickPriority = 192;

inline constexpr uint32 kVX9MsgViewVisibleAreaChanged = 0xA6B79612;
inline constexpr uint32 kVX9MsgViewZoomRotationChangedPairs = 0xA6B79602;
inline constexpr uint32 kVX9MsgOccupantFundingChanged = 0x6A5FD3FD;
inline constexpr uint32 kVX9MsgPreferencesChanged = 0x231BBF91;

class cVX9AnimationCoordinator final : public cIKWMessageTarget2, public cJNRefCount {
public:
    static constexpr int32 kSquareCells = 16;
    static constexpr float kSquareWorld = 256.0f;
    static constexpr int32 kZoomThreshold = 2;

    // The view: its zoom (0 farthest to 4 nearest) and the ground rectangle it shows (min x, min z,
    // max x, max z, world units); false while there is no view.
    using tViewSource = std::function<bool(int32& zoom, float rect[4])>;

    cVX9AnimationCoordinator();
    ~cVX9AnimationCoordinator() override;
    cVX9AnimationCoordinator(const cVX9AnimationCoordinator&) = delete;
    cVX9AnimationCoordinator& operator=(const cVX9AnimationCoordinator&) = delete;

    // Ids 1 and 0x452294AA.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // Takes the tick manager (`ticks`, or the framework's service) and the city's size, subscribes to
    // its messages, reads the view and the preference.
    bool Init(cIVX9AnimationTickManager* ticks = nullptr);
    // Unsubscribes and empties the grid; occupants registered for ticks stay registered.
    bool Shutdown();
    bool DoMessage(cIKWMessage2* message) override;

    // The model maker: the occupant's models were shown or added (true), or hidden or removed.
    void SetOccupantAnimation(cIVX9Occupant* occupant, bool add);

    void EvaluatePreferences();
    bool ShouldAnimate(cIVX9Occupant* occupant);
    static bool RequiresFundingToAnimate(const cIVXPropertyHolder* holder, uint32& purpose, uint32& minimumPercent);
    static float GetActualFundingForOccupant(cIVX9Occupant* occupant, uint32 purpose);
    void DoOccupantBudgetChanged(cIVX9Occupant* occupant);
    void AddToTickManager(cIVX9Occupant* occupant, bool add);

    void GetOccupantSetCell(cIVX9Occupant* occupant, int32& x, int32& z) const;
    void RectToOccupantSetRect(const float world[4], VX9Rect<int32>& squares) const;
    void CityCellRectToOccupantSetRect(const VX9Rect<int32>& cells, VX9Rect<int32>& squares) const;
    // The squares of a not in b, x outer and z inner.
    static void GetCellRectDifferences(std::vector<VX9Point<int32>>& out, const VX9Rect<int32>& a,
                                       const VX9Rect<int32>& b);
    void UpdateAnimatableOccupants(int32 x, int32 z);
    void UpdateAnimatableOccupants(const VX9Rect<int32>& squares);
    void UpdateAllAnimatableOccupants();
    void UpdateAnimatableOccupantsCityCellRect(const VX9Rect<int32>& cells);
    void UpdateVisibleOccupantSetRect();

    // ---- Seams and inspection ----
    void SetViewSource(tViewSource source);
    int32 GetGridSize() const { return mGridSize; }
    uint32 GetOccupantCount() const { return mOccupantCount; }
    const VX9Rect<int32>& GetVisibleSetRect() const { return mVisibleSet; }
    int32 GetZoom() const { return mZoom; }
    bool GetAnimationPreference() const { return mAnimationPreference; }

private:
    // One square's occupants in arrival order, each held once.
    struct Square {
        std::vector<cIVX9Occupant*> order;
        std::unordered_map<cIVX9Occupant*, size_t> index;
        bool Insert(cIVX9Occupant* o);
        bool Erase(cIVX9Occupant* o);
    };

    bool AnimateTest(cIVX9Occupant* occupant, int32 x, int32 z);
    bool ReadView(int32& zoom, VX9Rect<int32>& squares);
    Square& At(int32 x, int32 z) { return mGrid[size_t(x) * size_t(mGridSize) + size_t(z)]; }
    void EmptyGrid();
    void Subscribe(bool on);

    bool mInitialized = false;
    cJNAutoRefCount<cIVX9AnimationTickManager> mTicks;
    cJNAutoRefCount<cVX9AnimatableOccupantFilter> mAnimatable;
    cJNAutoRefCount<cVX9VisibleAnimatableOccupantFilter> mVisibleAnimatable;
    int32 mZoom = 4;
    VX9Rect<int32> mVisibleSet{0, 0, 0, 0};
    std::vector<Square> mGrid; // [x][z], x major
    // The square each occupant is filed in: flora and props move, so the square their position
    // gives now may not be the one they were filed in.
    std::unordered_map<cIVX9Occupant*, size_t> mFiledAt;
    int32 mGridSize = 0;
    uint32 mOccupantCount = 0;
    bool mAnimationPreference = true;
    tViewSource mView;
};
