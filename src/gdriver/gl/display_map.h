// The map of the displays in the display picker's dialog: every usable display's bounds scaled into
// the map's rectangle (the arrangement kept, centred, its aspect ratio kept), the highlighted
// display, and what clicks and the Tab key do to it. The dialog window draws the rectangles and
// feeds its mouse and key events here; keeping the map apart from the window lets its arithmetic
// and its clicks be checked without one.
//
// A click on another display highlights it; a second click on the highlighted display within the
// double-click time chooses it, as OK does. Both clicks of that pair must land on the display that
// was already highlighted, so a quick double click on another display only highlights it. Tab
// moves to the next display and Shift-Tab to the previous one, each wrapping around.
#pragma once

#include <vector>

#include "gdriver/gl/display_picker.h"
#include "ground/types.h"

namespace DisplayPicker {

// A rectangle of the map in the dialog's pixels: right and bottom are one past the last pixel.
struct MapRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    bool Contains(int32 x, int32 y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const MapRect&) const = default;
};

// The displays' bounds scaled into `item`, one rectangle each in the order given. Displays without
// area, or an item without area, give empty rectangles at the item's corner.
std::vector<MapRect> ScaleDisplaysIntoMap(const std::vector<DisplayInfo>& displays, const MapRect& item);

class cDisplayMap {
public:
    enum class eClick {
        kNotHandled, // not on a display: the dialog's own handling goes on
        kHandled,    // on a display: the map changed or waits for a second click
        kChosen,     // a double click on the highlighted display: the dialog answers OK
    };

    // `highlighted` is an index into `displays`; one outside the list highlights the first.
    cDisplayMap(const std::vector<DisplayInfo>& displays, int32 highlighted, const MapRect& item);

    const std::vector<MapRect>& Rects() const { return mRects; }
    int32 Highlighted() const { return mHighlighted; }

    // A mouse press at (x, y) in the dialog's pixels, at `timeMs` on a steady clock, with the
    // system's double-click time.
    eClick Click(int32 x, int32 y, uint64 timeMs, uint32 doubleClickMs);
    // The Tab key: the next display, or the previous one with Shift.
    void Tab(bool shift);

private:
    std::vector<MapRect> mRects;
    int32 mHighlighted = 0;
    bool mHaveClick = false;
    uint64 mLastClickMs = 0;
};

} // namespace DisplayPicker
