// The box that shows the cursor text beside the pointer: a title line over a text line in the
// control manager's system font, after the cursor-text icon when the text asks for it (the UI
// image 0x14416160, left out where it is missing), on a dark half see-through ground, its top-left
// corner a little below and right of its point of interest and kept within its parent. Text for
// the eye only: it takes neither the focus nor the mouse. Main thread only.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cIKWBuffer;

class cVX9CursorTextWin : public cKWWin {
public:
    static constexpr uint32 kWinID = 0x8AD7C3E2;
    static constexpr uint32 kFont = 0xE2B14587;
    static constexpr uint32 kFallbackFont = 0x68963C4C;
    // From the point of interest to the box's corner.
    static constexpr int32 kOffsetX = 18, kOffsetY = 20;

    static constexpr uint32 kIconImage = 0x14416160;

    cVX9CursorTextWin();
    ~cVX9CursorTextWin() override;

    void SetTitleAndText(const cJNString& title, const cJNString& text);
    // Shows the icon before the text (loaded the first time it is shown); false hides it.
    void SetIcon(bool shown);
    bool IconShown() const { return mIconShown && mIcon != nullptr; }
    void SetPointOfInterest(int32 x, int32 y);
    const cJNString& Title() const { return mTitle; }
    const cJNString& Text() const { return mText; }

    bool KWPaint() override;

private:
    void Place();

    cIKWBuffer* mIcon = nullptr; // one reference, once loaded
    bool mIconShown = false;
    bool mIconTried = false;
    cJNString mTitle;
    cJNString mText;
    int32 mX = 0, mY = 0;
};
