// cVX9ViewInputControlNetworkTool, laying a network by dragging over the city: the control of one
// network type (Road, ...) that takes the left button. A press in a cell starts a drag there; every
// move into another cell previews the drag from the press to that cell, with its cost in the view's
// cost figure and, beside the pointer, the cost or the reason it cannot be built; the release builds
// it (paid from the city's funds when the city has a budget) and the cost figure rises and fades. A
// drag runs straight or at 45 degrees, unless Shift was held at the press: then it goes where the
// pointer goes. A right press or Escape while dragging cancels the drag; Escape without a drag puts
// the tool away. The cost beside the pointer is written as the cost figure writes it.
//
// Cells come from the ground under the pointer: a press that finds no ground starts nothing; a move
// off the terrain is taken on the flat ground plane and kept inside the city. A drag raises the
// city's input lock for as long as it lasts. The preview shows while the drag lasts: its cells as
// the road pieces they will be, tinted, at the heights the road will have.
//
// The start switch -Tool:<name> (a network's name, e.g. -Tool:Road) takes that tool once the city
// shows; the view's "road tool" key does the same for roads. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "view/vx9_view_input_control.h"

class cVX9NetworkToolUI;
class cIVX9View3DWin;
class cVX9NetworkPreviewView;

inline constexpr uint32 kVX9NetworkToolControlID = 0x8A4C72D1;
// The id of the tool's text beside the pointer.
inline constexpr uint32 kVX9NetworkToolCursorTextID = 0xE9C87F80;

class cVX9ViewInputControlNetworkTool final : public cVX9ViewInputControl {
public:
    explicit cVX9ViewInputControlNetworkTool(uint32 networkType);
    ~cVX9ViewInputControlNetworkTool() override;

    // False when the city has no tool of the type.
    bool Init() override;
    bool Shutdown() override;

    bool OnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool OnMouseDownR(int32 x, int32 y, uint32 modifiers) override;
    bool OnKeyDown(uint32 key, uint32 modifiers) override;

    uint32 NetworkType() const { return mType; }
    bool IsDragging() const;
    // How many of the preview's cells the renderer draws now.
    size_t DrawnPreviewCells() const;
    // What the last drag ended in: "built", "not built", "too expensive", "cancelled"; empty before.
    const std::string& LastOutcome() const { return mLastOutcome; }

private:
    // The cell under the window pixel; with `anyGround`, the ground plane where the terrain is
    // missed, and the cell kept inside the city.
    bool CellAt(int32 x, int32 y, bool anyGround, uint32& cellX, uint32& cellZ) const;
    void ShowPreview();
    // The tool's preview over the city (its cells as the road they will build), drawn while a drag
    // lasts.
    void DrawPreviewCells(bool on);
    // Ends a drag without building; `fade` lets the cost figure rise.
    void EndDrag(bool fade, const char* outcome);

    uint32 mType;
    std::unique_ptr<cVX9NetworkToolUI> mUI;
    bool mLocked = false;
    cVX9NetworkPreviewView* mCells = nullptr; // one reference; registered with the renderer while drawn
    bool mCellsDrawn = false;
    std::string mLastOutcome;
};

// The network type of a name ("Road", "rail", ...; case ignored); false for none.
bool VX9NetworkTypeOfName(const std::string& name, uint32& type);
// Makes the tool of the type current on the view (pushed on its stack); false when the city has no
// such tool.
bool VX9TakeNetworkTool(cIVX9View3DWin* view, uint32 type);
// -Tool:<name>: takes the named tool (a network's, a zone tool's, see the zone tool, or Demolish); a name no tool has is said on the console. False when the
// switch is absent or names no tool.
bool VX9TakeStartTool(cIVX9View3DWin* view);
