// The pie menu's owner-draw interface: a caller that wants its own look for the menu's labels hands
// the menu one of these (SetOwnerDraw), and the menu asks it at each label it measures and paints.
// A Measure answering true replaces the text measurement with the rectangle's width and height; a
// Draw answering true skips the menu's own drawing of that label; the offsets move the text inside
// a label the menu draws itself; the Done calls follow each label painted, whoever drew it. The
// toolkit has no implementation of its own: what an owner measures and draws is the owner's concern.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWString;
class cIKWWinPieMenu;
struct tKWPieMenuItem;

class cIKWWinPieMenuOwnerDraw : public cIKWUnknown {
public:
    virtual bool MeasureItemLabel(cIKWWinPieMenu* menu, int32 index, const tKWPieMenuItem* item,
                                  cJNRect& rect) = 0;
    virtual bool MeasureTitleLabel(cIKWWinPieMenu* menu, const cIKWString& title, cJNRect& rect) = 0;
    // `text` is the item's; colours are native, `fill` the menu window's fill colour.
    virtual bool DrawItemLabel(cIKWWinPieMenu* menu, int32 index, const cIKWString& text, int32 x, int32 y,
                               int32 width, int32 height, uint32 textColour, uint32 fill) = 0;
    virtual void GetItemLabelOffset(cIKWWinPieMenu* menu, int32 index, const tKWPieMenuItem* item, int32& dx,
                                    int32& dy) = 0;
    virtual void DrawItemLabelDone(cIKWWinPieMenu* menu, int32 index, const cIKWString& text, int32 x,
                                   int32 y, int32 width, int32 height, uint32 textColour, uint32 fill) = 0;
    virtual bool DrawTitleLabel(cIKWWinPieMenu* menu, const cIKWString& title, int32 x, int32 y, int32 width,
                                int32 height, uint32 selectedColour, uint32 fill) = 0;
    // `item` is always null: the title is no item.
    virtual void GetTitleLabelOffset(cIKWWinPieMenu* menu, const tKWPieMenuItem* item, int32& dx,
                                     int32& dy) = 0;
    virtual void DrawTitleLabelDone(cIKWWinPieMenu* menu, const cIKWString& title, int32 x, int32 y,
                                    int32 width, int32 height, uint32 selectedColour, uint32 fill) = 0;

protected:
    ~cIKWWinPieMenuOwnerDraw() = default;
};
