// The queue of dirty rectangles of the static picture: viewport rectangles that the renderer must
// redraw into its backing store, held back for a few frames and merged so that many small changes
// become a few regions.
//
// Layers: 0 a model that only has to be drawn over the picture (the item keeps the model), 1 a
// model drawn as a region of its own, 2 a removed model, 3 any other change, 6 the union of merged
// rectangles. Only layer 0 keeps a model.
//
// Merging: a new rectangle is scored against every queued one as (area of both) - (area of their
// union), less the smaller area when either is of layer 0 (two models that merely touch are better
// drawn apart). The best partner (the first on ties) takes it when the score reaches -2500 or the
// queue is full (16); a union larger than the partner is taken out and added again as layer 6 so
// that it may merge further. Every area added counts against the area limit; reaching it asks for
// a full view update (Add answers kOverflow) and the queue then stays as it was.
//
// Age: the queue's first-dirty frame starts at the frame of its first rectangle less that
// rectangle's urgency; every further urgency moves it back too.
//
// Main thread only.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIY3DModelInstance;

struct VX9DirtyRectangle {
    int32 layer = 0;
    cJNRect rect;
    cIY3DModelInstance* model = nullptr; // one reference, layer 0 only
};

class VX9DirtyRectangleQueue {
public:
    static constexpr bool kDirtyRectUseMerging = true;
    static constexpr uint32 kDirtyRectMaxRects = 16;
    static constexpr float kDirtyRectMergeScoreThreshold = -2500.0f;

    enum eResult { kAppended, kMerged, kOverflow };

    VX9DirtyRectangleQueue() = default;
    VX9DirtyRectangleQueue(const VX9DirtyRectangleQueue&) = delete;
    VX9DirtyRectangleQueue& operator=(const VX9DirtyRectangleQueue&) = delete;
    ~VX9DirtyRectangleQueue() { Clear(); }

    // The rectangle is taken as given (the caller clamps it to the viewport).
    eResult Add(int32 layer, const cJNRect& rect, cIY3DModelInstance* model, int32 urgency, int32 frame);
    // Releases every model and empties the queue; the area total goes back to 0.
    void Clear();
    // Hands the items over (their model references with them) and empties the queue.
    std::vector<VX9DirtyRectangle> Take();
    // Moves every rectangle with a scrolled picture.
    void Translate(int32 dx, int32 dy);

    bool Empty() const { return mItems.empty(); }
    size_t Count() const { return mItems.size(); }
    const std::vector<VX9DirtyRectangle>& Items() const { return mItems; }
    int32 FirstDirtyFrame() const { return mFirstDirtyFrame; }
    int64 TotalArea() const { return mTotalArea; }
    void SetAreaLimit(int64 limit) { mAreaLimit = limit; }

private:
    eResult AddInternal(int32 layer, const cJNRect& rect, cIY3DModelInstance* model, int32 urgency,
                        int32 frame);

    std::vector<VX9DirtyRectangle> mItems;
    int32 mFirstDirtyFrame = 0;
    int64 mTotalArea = 0;
    int64 mAreaLimit = 0x7FFFFFFF;
};

// Rectangle arithmetic shared with the renderer.
inline int64 VX9RectArea(const cJNRect& r) {
    return int64(r.right - r.left) * int64(r.bottom - r.top);
}
inline cJNRect VX9RectUnion(const cJNRect& a, const cJNRect& b) {
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
