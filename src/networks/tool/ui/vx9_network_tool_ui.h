// The player's side of a network drag: a press anchors the drag in a cell, every move into another
// cell previews the drag from the anchor to that cell (with its cost, or the reason it cannot be
// built), and the release builds it when the city can pay for it. The price checked is the one the
// preview showed; what the build actually cost (the segments it built) is taken from the city's
// funds after it. A city without a budget builds free. Each step plays its sound through the sound
// system when there is one (networks/tool/ui/vx9_network_sounds.h).
#pragma once

#include <string>

#include "ground/auto_ref_count.h"
#include "networks/tool/vx9_network_tool.h"

class cVX9NetworkToolUI {
public:
    enum class eRelease { Built, Failed, TooExpensive, NoDrag };

    // The tool must be initialised; the UI holds a reference to it.
    explicit cVX9NetworkToolUI(cVX9NetworkTool* tool, uint32 type);
    ~cVX9NetworkToolUI();

    // `snap` (the default) bends the drag to straight and 45-degree runs; a drag pressed with Shift
    // held goes where the pointer goes, at any angle, until it ends.
    void OnPress(uint32 x, uint32 z, bool snap = true);
    // True when the cell changed and the preview was made again.
    bool OnMove(uint32 x, uint32 z);
    eRelease OnRelease();
    // Ends a drag without building.
    void Cancel();

    bool IsDragging() const { return mDragging; }
    bool IsSnapping() const { return mSnap; }
    uint32 GetShownCost() const { return mShownCost; }
    // The failure reason, or the cost as `money` writes it ("§<cost>" without one); empty without a
    // drag.
    std::string GetCursorText(std::string (*money)(int64) = nullptr) const;

private:
    // True when the drag can be built and paid for.
    bool Preview();
    // Previews with the drag sound, or the drag error sound when the drag cannot be built or paid.
    void PreviewWithSound();

    cJNAutoRefCount<cVX9NetworkTool> mTool;
    uint32 mType;
    bool mDragging = false;
    bool mSnap = true;
    cVX9NetworkTool::tPoint mAnchor{}, mCurrent{};
    uint32 mShownCost = 0;
};
