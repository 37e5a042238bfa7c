// The box that shows the cursor text beside the pointer: a title line over a text line in the
// control manager's system font, on a dark half see-through ground, its top-left corner a little
// below and right of its point of interest and kept within its parent. Text for the eye only: it
// takes neither the focus nor the mouse. Main thread only.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cVX9CursorTextWin : public cKWWin {
public:
    static constexpr uint32 kWinID = 0x8AD7C3E2;
    static constexpr uint32 kFont = 0xE2B14587;
    static constexpr uint32 kFallbackFont = 0x68963C4C;
    // From the point of interest to the box's corner.
    static constexpr int32 kOffsetX = 18, kOffsetY = 20;

    cVX9CursorTextWin();

    void SetTitleAndText(const cJNString& title, const cJNString& text);
    void SetPointOfInterest(int32 x, int32 y);
    const cJNString& Title() const { return mTitle; }
    const cJNString& Text() const { return mText; }

    bool KWPaint() override;

private:
    void Place();

    cJNString mTitle;
    cJNString mText;
    int32 mX = 0, mY = 0;
};
