// The texts shown beside the pointer: one record per id (a tool's own key), kept in priority order,
// highest first; among records of equal priority the latest set stands first. The first record is
// the one shown. Main thread only.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/text/jn_string.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

struct sVX9CursorText {
    uint32 id = 0;
    uint32 priority = 0;
    cJNString title;
    cJNString text;
    cIVX9View3DWin::CursorTextIcon icon = cIVX9View3DWin::kCursorTextNoIcon;
};

class cVX9CursorTexts {
public:
    // A title and a text both empty or null remove the id's record. Otherwise an existing record
    // takes the new title, text (either null or empty clears its line) and icon but keeps its
    // priority and place; a new one goes in front of every record of its priority or lower.
    void Set(uint32 id, uint32 priority, const cIKWString* title, const cIKWString* text,
             cIVX9View3DWin::CursorTextIcon icon);
    // Removes the id's record; false when there was none.
    bool Clear(uint32 id);
    // The record shown; null while there is none.
    const sVX9CursorText* Shown() const { return mTexts.empty() ? nullptr : &mTexts.front(); }
    const std::vector<sVX9CursorText>& Texts() const { return mTexts; }

private:
    std::vector<sVX9CursorText> mTexts;
};
