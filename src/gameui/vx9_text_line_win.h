// A window that shows one line of text in one of the control manager's system fonts, over its fill
// colour or over nothing: the game window's frame-rate line. Setting a different text repaints it;
// the same text again changes nothing; a text set while the parent paints shows in that frame. The
// text has a colour of its own (white unless set): the system fonts are shared, and their colour is
// whatever a control last gave them.
#pragma once

#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cVX9TextLineWin : public cKWWin {
public:
    // `fontId` names a system font of the window control manager.
    explicit cVX9TextLineWin(uint32 fontId);

    void SetText(const cJNString& text);
    // Sets the text from within the parent's paint: the parent paints before its children, so the
    // text is drawn in the frame under way and asks for no frame of its own. (The frame-rate line
    // takes a new number at every paint; asking for the next frame each time kept the screen
    // drawing at every pass of the frame loop.)
    void SetTextWhileParentPaints(const cJNString& text) { mText = text; }
    const cJNString& GetText() const { return mText; }
    // Draw the fill colour behind the text (off: the text alone).
    void SetOpaque(bool opaque) { mOpaque = opaque; }
    // The text's colour as 0xRRGGBB.
    void SetTextColor(uint32 rgb) { mTextColor = rgb & 0xffffffu; }

    bool KWPaint() override;

private:
    uint32 mFontId;
    cJNString mText;
    bool mOpaque = true;
    uint32 mTextColor = 0xffffffu;
};
