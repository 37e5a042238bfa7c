// cKWWinOptGrp, the option group: a framed group of radio buttons with an optional main caption. It
// makes its buttons itself (check-box style buttons from the control manager) as children known by
// their window ids, keeps exactly one of them on, lays them out in columns and tells its
// notification target which id is selected (command 0x88710f1c, the group's id, the value). Fonts
// and colours for the caption and the buttons are set once on the group and handed down; the
// caption is a static text child.
//
// The columns are measured and placed by one walk, so that a group sized to its measure lays its
// buttons out exactly as measured.
#pragma once

#include "ground/auto_ref_count.h"

#include <vector>

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

class cIKWWinBtnControl;
class cIKWWinTextControl;

// The option group's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinOptGrpControl : public cIKWWinOptGrp {
public:
    virtual bool GetOptGrpFlag(uint32 mask) = 0;
    virtual bool SetGutters(uint8 x, uint8 y) = 0;
    virtual bool GetGutters(int32& x, int32& y) = 0;
    virtual bool SetLabelFont(cIKWFont* font) = 0;
    virtual bool SetBtnFont(cIKWFont* font) = 0;
    // Font colour indexes; the colours are native values.
    enum tOptGrpFontColorIdx : uint32 {
        kOptGrpColorLabel = 0,
        kOptGrpColorLabelDisabled = 1,
        kOptGrpColorButton = 2,
        kOptGrpColorButtonHighlighted = 3,
        kOptGrpColorButtonDisabled = 4,
    };
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool ClearFontColor(uint32 index) = 0;
    virtual int32 GetValue() = 0;
    virtual bool SetValue(int32 id) = 0;
    virtual bool OptBtnAdd(uint32 id, const cIKWString& caption, uint32 unused, cIKWBuffer* image,
                           const cJNRect* strip) = 0;
    virtual bool OptBtnDelete(uint32 id) = 0;
    virtual bool OptBtnMoveTo(uint32 id, int32 x, int32 y) = 0;
    virtual bool OptBtnSize(uint32 id, int32 width, int32 height) = 0;
    virtual bool GetOptBtn(uint32 id, cIKWWinBtnControl** out) = 0;
    // The same button (with a reference) through the toolkit's button face.
    virtual bool GetOptBtn(uint32 id, cIKWWinBtn** out) = 0;
    // The button with a reference, or null.
    virtual cIKWWinBtnControl* GetOptBtn(uint32 id) = 0;
    virtual bool SetBackBMP(cIKWBuffer* image) = 0;
    virtual bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) = 0;
    virtual bool SetBtnCLSID(uint32 clsid) = 0;
    virtual bool AutoSize() = 0;
    virtual bool LayoutW(int32 width) = 0;
    virtual bool LayoutH(int32 height) = 0;
    // (minimum width, minimum height, maximum width, maximum height).
    virtual bool GetMinMaxInfo(cJNRect& limits) = 0;
    virtual bool GetAutoFillType(int32& type, int32& size) = 0;

protected:
    ~cIKWWinOptGrpControl() = default;
};

class cKWWinOptGrp : public cKWWin, public cIKWWinOptGrpControl {
public:
    enum : uint32 {
        kFlagMainCaption = 0x1,
        kFlagItemCaptions = 0x2,
        kFlagFill = 0x4,
        kFlagOutline = 0x8,
        kFlagLabelNormalColor = 0x100000,
        kFlagLabelDisabledColor = 0x400000,
        kFlagButtonNormalColor = 0x1000000,
        kFlagButtonHilitedColor = 0x2000000,
        kFlagButtonDisabledColor = 0x4000000,
        kFlagsDefault = 0xb,
    };
    static constexpr uint32 kCaptionID = 0x02e3a3e5;
    static constexpr uint32 kUnsetColor = 0xffffffff;
    static constexpr uint32 kValueChanged = 0x88710f1c;

    cKWWinOptGrp();
    ~cKWWinOptGrp() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool GetOptGrpFlag(uint32 mask) override { return (mGroupFlags & mask) != 0; }
    bool SetOptGrpFlag(uint32 mask, bool on) override;
    bool SetGutters(uint8 x, uint8 y) override;
    bool GetGutters(int32& x, int32& y) override;
    bool SetLabelFont(cIKWFont* font) override;
    bool SetBtnFont(cIKWFont* font) override;
    bool SetFontColor(uint32 index, uint32 color) override;
    bool GetFontColor(uint32 index, uint32& color) override;
    bool ClearFontColor(uint32 index) override;
    int32 GetValue() override { return int32(mValue); }
    bool SetValue(int32 id) override;
    bool OptBtnAdd(uint32 id, const cIKWString& caption, uint32 unused, cIKWBuffer* image,
                   const cJNRect* strip) override;
    bool OptBtnDelete(uint32 id) override;
    bool OptBtnMoveTo(uint32 id, int32 x, int32 y) override;
    bool OptBtnSize(uint32 id, int32 width, int32 height) override;
    bool GetOptBtn(uint32 id, cIKWWinBtnControl** out) override;
    bool GetOptBtn(uint32 id, cIKWWinBtn** out) override;
    cIKWWinBtnControl* GetOptBtn(uint32 id) override;
    bool SetBackBMP(cIKWBuffer* image) override;
    bool SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) override;
    bool GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) override;
    bool SetBtnCLSID(uint32 clsid) override;
    bool AutoSize() override;
    bool LayoutW(int32) override { return false; }
    bool LayoutH(int32) override { return false; }
    bool GetMinMaxInfo(cJNRect& limits) override;
    bool SetAutoFillType(int32 type, int32 size) override;
    bool GetAutoFillType(int32& type, int32& size) override;

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    uint32 SetFlag(uint32 flag, bool on) override;
    bool SetCaption(const cIKWString& caption) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnCommand(uint32 code, uintptr_t id) override;

    // The buttons' ids in the order they were added.
    const std::vector<uint32>& ButtonIDs() const { return mButtons; }
    cIKWWinTextControl* Caption();

private:
    bool check_label_font();
    bool check_btn_font();
    bool create_main_caption();
    void update_label_color();
    void update_button_colors();
    // The window of each id of mButtons, in that order (null where the group has no such child),
    // found in one pass over the children, as GetChildWindowFromID finds it, and held for the
    // caller's walk: a group of many buttons is laid out in time linear in their number.
    std::vector<cJNAutoRefCount<cIKWWin>> button_windows();
    // The column walk of both the layout and the automatic measure: buttons in columns from y0 down
    // to `limit`; `place` moves them. Gives the right and bottom edges reached.
    void column_walk(int32 y0, int32 limit, bool place, int32& right, int32& bottom);
    int32 caption_bottom(bool fit);
    void on_layout(int32 width, int32 height);

    uint32 mGroupFlags = kFlagsDefault;
    uint32 mButtonClass = 0;
    int32 mFillType = 0;
    int32 mFillSize = 128;
    uint8 mGutterX = 4, mGutterY = 4;
    uint32 mOutlineColors[4] = {0, 0, 0, 0};
    uint32 mValue = 0;
    cIKWBuffer* mpBackImage = nullptr;
    cIKWFont* mpLabelFont = nullptr;
    cIKWFont* mpButtonFont = nullptr;
    uint32 mFontColors[5] = {kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
    std::vector<uint32> mButtons;
};
