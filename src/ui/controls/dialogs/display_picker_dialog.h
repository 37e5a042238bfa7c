// cKWDisplayPickerDlg, the dialog in which the player picks the display the game runs on, on a
// machine with more than one: a map of the displays as they are arranged, each drawn to scale as a
// rounded rectangle with its number (the main display with a menu-bar strip along its top), the
// chosen one marked by a focus ring; an "Always use this display" check box, OK and Cancel.
//
// A click on a display chooses it, and a second click on the chosen display within the double-click
// time answers OK; Tab and Shift-Tab step through the displays, Return answers OK and Escape
// Cancel. The map's arithmetic and clicks are the driver's cDisplayMap; the driver makes the dialog
// through the object model (it lies below the toolkit) and runs it in the game's window once that
// window is up, so the dialog answers "no dialog" while the window manager has no main window.
#pragma once

#include <memory>
#include <vector>

#include "gdriver/gl/display_map.h"
#include "gdriver/gl/display_map_dialog.h"
#include "ui/controls/dialogs/dialog.h"

class cIKWWinBtnControl;
class cIKWWinText;

class cKWDisplayPickerDlg : public cKWWinDlg, public cIDisplayMapDialog {
public:
    static constexpr uint32 kDialogID = 0x3d7a91c6;
    // The buttons' window ids, which are also the modal run's results.
    static constexpr uint32 kOK = 0x3d7a91c7, kCancel = 0x3d7a91c8, kRemember = 0x3d7a91c9;
    static constexpr int32 kWidth = 360;
    static constexpr int32 kMapHeight = 160;

    cKWDisplayPickerDlg() = default;
    ~cKWDisplayPickerDlg() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    int32 ShowDisplayMap(const std::vector<DisplayPicker::DisplayInfo>& displays, int32 highlighted, bool& remember,
                         int32& chosen) override;

    // Lays the dialog out for the displays (before Init); false without displays.
    bool SetDisplays(const std::vector<DisplayPicker::DisplayInfo>& displays, int32 highlighted, bool remember);
    // The map's rectangle in the dialog, and the map itself (null before Init).
    const DisplayPicker::MapRect& MapArea() const { return mMapArea; }
    const DisplayPicker::cDisplayMap* Map() const { return mMap.get(); }
    bool RememberChecked() const;

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnCommand(uint32 code, uintptr_t data) override;

private:
    cIKWWinText* AddLabel(const char* text, int32 y);
    cIKWWinBtnControl* AddButton(uint32 id, const char* caption);
    void DrawMap(cIKWDrawContext* context, int32 left, int32 top);
    void ReleaseChildren();

    std::vector<DisplayPicker::DisplayInfo> mDisplays;
    int32 mStartHighlight = 0;
    bool mStartRemember = false;
    DisplayPicker::MapRect mMapArea;
    std::unique_ptr<DisplayPicker::cDisplayMap> mMap;
    cIKWWinText* mpTitle = nullptr;
    cIKWWinText* mpPrompt = nullptr;
    cIKWWinBtnControl* mpOK = nullptr;
    cIKWWinBtnControl* mpCancel = nullptr;
    cIKWWinBtnControl* mpRemember = nullptr;
};
