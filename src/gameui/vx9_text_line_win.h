// A window that shows one line of text in one of the control manager's system fonts, over its fill
// colour or over nothing: the game window's frame-rate line. Setting a different text repaints it;
// the same text again changes nothing.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cVX9TextLineWin : public cKWWin {
public:
    // `fontId` names a system font of the window control manager.
    explicit cVX9TextLineWin(uint32 fontId);

    void SetText(const cJNString& text);
    const cJNString& GetText() const { return mText; }
    // Draw the fill colour behind the text (off: the text alone).
    void SetOpaque(bool opaque) { mOpaque = opaque; }

    bool KWPaint() override;

private:
    uint32 mFontId;
    cJNString mText;
    bool mOpaque = true;
};
