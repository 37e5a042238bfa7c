// The dirty-rectangle queue's merge rules.
#include "render/renderer/vx9_dirty_rectangle_queue.h"

#include <algorithm>

#include "model3d/interfaces/y3d_model_instance_interface.h"

VX9DirtyRectangleQueue::eResult VX9DirtyRectangleQueue::Add(int32 layer, const cJNRect& rect,
                                                            cIY3DModelInstance* model, int32 urgency,
                                                            int32 frame) {
    return AddInternal(layer, rect, model, urgency, frame);
}

VX9DirtyRectangleQueue::eResult VX9DirtyRectangleQueue::AddInternal(int32 layer, const cJNRect& rect,
                                                                    cIY3DModelInstance* model, int32 urgency,
                                                                    int32 frame) {
    if (layer != 0)
        model = nullptr;
    const int64 area = VX9RectArea(rect);
    if (mItems.empty())
        mFirstDirtyFrame = frame - urgency;
    else if (kDirtyRectUseMerging)
        mFirstDirtyFrame -= urgency;

    if (kDirtyRectUseMerging && !mItems.empty()) {
        size_t best = 0;
        double bestScore = -1.0e300;
        for (size_t i = 0; i < mItems.size(); ++i) {
            const VX9DirtyRectangle& item = mItems[i];
            const int64 itemArea = VX9RectArea(item.rect);
            double score = double(itemArea + area - VX9RectArea(VX9RectUnion(item.rect, rect)));
            if (layer == 0 || item.layer == 0)
                score -= double(std::min(area, itemArea));
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (mItems.size() >= kDirtyRectMaxRects || bestScore >= double(kDirtyRectMergeScoreThreshold)) {
            VX9DirtyRectangle& winner = mItems[best];
            const cJNRect united = VX9RectUnion(winner.rect, rect);
            const int64 growth = VX9RectArea(united) - VX9RectArea(winner.rect);
            mTotalArea += growth;
            if (mTotalArea >= mAreaLimit)
                return kOverflow;
            if (winner.model != nullptr) {
                winner.model->Release();
                winner.model = nullptr;
            }
            if (growth > 0 && mItems.size() > 1) {
                // The grown union may now merge with another item: take it out and add it again.
                mTotalArea -= VX9RectArea(united);
                mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(best));
                const eResult again = AddInternal(6, united, nullptr, 0, frame);
                return again == kOverflow ? kOverflow : kMerged;
            }
            winner.layer = 6;
            winner.rect = united;
            return kMerged;
        }
    }
    mTotalArea += area;
    if (mTotalArea >= mAreaLimit)
        return kOverflow;
    if (model != nullptr)
        model->AddRef();
    mItems.push_back({layer, rect, model});
    return kAppended;
}

void VX9DirtyRectangleQueue::Clear() {
    for (VX9DirtyRectangle& item : mItems)
        if (item.model != nullptr)
            item.model->Release();
    mItems.clear();
    mTotalArea = 0;
}

std::vector<VX9DirtyRectangle> VX9DirtyRectangleQueue::Take() {
    std::vector<VX9DirtyRectangle> out;
    out.swap(mItems);
    mTotalArea = 0;
    return out;
}

void VX9DirtyRectangleQueue::Translate(int32 dx, int32 dy) {
    for (VX9DirtyRectangle& item : mItems) {
        item.rect.left -= dx;
        item.rect.right -= dx;
        item.rect.top += dy;
        item.rect.bottom += dy;
    }
}
