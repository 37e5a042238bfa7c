// A stand-in for the toolkit's button (a control of the other half of the standard controls) so that
// title bars can be made: made through the object model under the button's class id, it draws the
// first frame of its image and sends the click command (0x287259f6) to its notification target when
// the left button is released over it.
#pragma once

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

namespace ctltest {

class StandInButton : public cKWWin, public cIKWWinBtn {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != nKWControlIDs::kIButton)
            return cKWWin::QueryInterface(iid, out);
        *out = static_cast<cIKWWinBtn*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }
    bool SetFont(cIKWFont*) override { return true; }
    bool SetStyle(uint32, cIKWBuffer* image, const cJNRect* rect) override {
        mpImage = image;
        if (rect != nullptr) {
            mSource = *rect;
            SetSize(rect->Width(), rect->Height());
        }
        return true;
    }
    bool SetFontColor(uint32, uint32) override { return true; }
    bool SetCaptionStyle(uint32) override { return true; }
    bool SetGutters(uint8, uint8) override { return true; }
    bool SetBtnFlag(uint32, bool) override { return true; }
    bool ToggleOn() override { return true; }
    bool ToggleOff() override { return true; }
    bool IsOn() override { return false; }

    bool KWPaint() override {
        if (mpImage != nullptr && GetDrawContext() != nullptr)
            GetDrawContext()->Blt(mpImage, mSource, *GetAreaToDrawTo());
        return true;
    }
    bool KWOnMouseDownL(int32, int32, uint32) override {
        KWSetCapture();
        return true;
    }
    bool KWOnMouseUpL(int32 x, int32 y, uint32) override {
        KWReleaseCapture();
        if (IsPointInWindowWindowCoordinates(x, y))
            SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, 0x287259f6, GetID(), 0);
        return true;
    }

    static cIKWUnknown* Make() { return static_cast<cIKWWin*>(new StandInButton); }
    static void Install() { GetKWWinCOMDllDirector()->ReplaceCls(kKWWinBtnCLSID, &Make); }

private:
    cIKWBuffer* mpImage = nullptr; // the control manager's bitmap, which outlives the button
    cJNRect mSource;
};

} // namespace ctltest
