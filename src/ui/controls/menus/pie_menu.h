// cKWWinPieMenu, the radial pop-up menu: its items sit around the point where it opens, and the
// player chooses one by the direction of the pointer from that point (or by its label). With N
// sectors (1, 2, 4 or 8 for 0, up to 2, up to 4 and more items) each item owns the 360/N degrees
// centred on its direction, the first item's on the first direction (in eighths clockwise from
// straight up); items past the eighth stack above and below. A press, drag and release outside the
// inactive circle chooses at once; a release inside it leaves the menu open for a click. Choices go
// to the notification target as commands; Popup runs the menu modally and answers the index chosen.
//
// Directions are radians, 0 straight up, clockwise positive, in -pi..pi. A selection in a menu
// without items is no item (-1), never an item that does not exist. An owner-draw interface, when
// one is set, may measure and draw the text labels and the title in place of the menu.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"
#include "ui/controls/menus/pie_menu_owner_draw.h"

class cIKWFont;
class cIKWWinBtn;

// One item of a pie menu, as the menu holds it and hands it to an owner-draw interface.
struct tKWPieMenuItem {
    std::string text;
    cIKWWinBtn* button = nullptr; // one reference held
    bool enabled = true;
    float angle = 0.0f;
    cJNRect label; // in window coordinates after Layout
};

inline constexpr uint32 kIKWWinPieMenuIID = 0x1aad4a4a;

// The pie menu's interface, as callers reach it through the object model.
class cIKWWinPieMenu : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual void Clear() = 0;
    virtual bool InsertString(const cIKWString& text, cIKWWinBtn* button) = 0;
    virtual bool SetSelection(int32 index, bool commit) = 0;
    virtual int32 GetSelection() = 0;
    virtual bool Layout() = 0;
    virtual bool ReLayout() = 0;
    virtual int32 GetItemCount() = 0;
    virtual int32 CalcItem(int32 x, int32 y) = 0;
    virtual void EnableItem(int32 index, bool on) = 0;
    virtual float GetDistance() = 0;
    virtual float GetDirection() = 0;
    virtual int32 GetInactiveRadius() = 0;
    virtual void SetInactiveRadius(int32 r) = 0;
    virtual int32 GetCurrentItem() = 0;
    virtual int32 GetMaxRadius() = 0;
    virtual void SetMaxRadius(int32 r) = 0;
    virtual bool GetAutoCancel() = 0;
    virtual void SetAutoCancel(bool on) = 0;
    virtual bool GetPoppedUp() = 0;
    virtual void SetTitle(const cIKWString& title) = 0;
    virtual bool GetTitle(cIKWString& out) = 0;
    virtual void SetPopupBackgroundBuffer(cIKWBuffer* buffer) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual void SetLowlightColor(uint32 native) = 0;
    virtual void SetHighlightColor(uint32 native) = 0;
    virtual void SetSelectedColor(uint32 native) = 0;
    virtual void SetFirstDirection(uint32 eighths) = 0;
    virtual void SetSpokeRadius(int32 r) = 0;
    virtual void SetAbbreviated(bool on) = 0;
    virtual void SetRadii(int32 axis, int32 diagonal) = 0;
    virtual uint32 Popup(int32 x, int32 y, bool clickMode, int32 endOnChoice) = 0;
    virtual bool PopupBegin(int32 x, int32 y, bool clickMode, int32 endOnChoice) = 0;
    virtual bool EndPopup(int32 index) = 0;
    // Hands labels to `owner` to measure and draw (null: the menu's own); the menu holds a reference.
    virtual bool SetOwnerDraw(cIKWWinPieMenuOwnerDraw* owner) = 0;

protected:
    ~cIKWWinPieMenu() = default;
};

class cKWWinPieMenu : public cKWWin, public cIKWWinPieMenu {
public:
    // Codes of the commands sent to the notification target.
    static constexpr uint32 kPointerMoved = 0x1aad67d4, kSelectionSet = 0x1aad67d5, kChosen = 0x1aad67d6;
    static constexpr uint32 kCancelled = 0x1aad67d7, kCharacterTyped = 0x1aad67d8, kKeyPressed = 0x1aad67d9;

    using tPieMenuItem = tKWPieMenuItem;

    cKWWinPieMenu();
    ~cKWWinPieMenu() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    static float Pi() { return 3.1415927f; }
    void Clear() override;
    bool InsertString(const cIKWString& text, cIKWWinBtn* button) override;
    bool SetSelection(int32 index, bool commit) override;
    int32 GetSelection() override { return mCurrent; }
    int32 GetCurrentItem() override { return mCurrent; }
    bool Layout() override;
    bool ReLayout() override;
    int32 GetItemCount() override { return int32(mItems.size()); }
    // The item under a window point; -1 for none.
    int32 CalcItem(int32 x, int32 y) override;
    void EnableItem(int32 index, bool on) override;
    float GetDistance() override { return mDistance; }
    float GetDirection() override { return mDirection; }
    int32 GetInactiveRadius() override { return mInactiveRadius; }
    void SetInactiveRadius(int32 r) override { mInactiveRadius = r; }
    int32 GetMaxRadius() override { return mMaxRadius; }
    void SetMaxRadius(int32 r) override { mMaxRadius = r; }
    bool GetAutoCancel() override { return mAutoCancel; }
    void SetAutoCancel(bool on) override { mAutoCancel = on; }
    bool GetPoppedUp() override { return mPoppedUp; }
    int32 GetPopupX() const { return mWindowX; }
    int32 GetPopupY() const { return mWindowY; }
    int32 GetPopupDownX() const { return mOpenX; }
    int32 GetPopupDownY() const { return mOpenY; }
    int32 GetPopupCenterX() const { return mCentreX; }
    int32 GetPopupCenterY() const { return mCentreY; }
    int32 GetCurItemCenterX() const;
    int32 GetCurItemCenterY() const;
    void SetTitle(const cIKWString& title) override { mTitle.assign(title.Data(), title.Strlen()); }
    bool GetTitle(cIKWString& out) override;
    void SetPopupBackgroundBuffer(cIKWBuffer* buffer) override;
    void SetFont(cIKWFont* font) override;
    cIKWFont* GetFont() override { return mpFont; }
    void SetLowlightColor(uint32 native) override { mLowlight = native; }
    void SetHighlightColor(uint32 native) override { mHighlight = native; }
    void SetSelectedColor(uint32 native) override { mSelected = native; }
    void SetFirstDirection(uint32 eighths) override { mFirstDirection = eighths; }
    void SetSpokeRadius(int32 r) override { mSpokeRadius = r; }
    void SetAbbreviated(bool on) override { mAbbreviated = on; }
    void SetRadii(int32 axis, int32 diagonal) override {
        mAxisRadius = axis;
        mDiagonalRadius = diagonal;
    }
    const tPieMenuItem& Item(int32 index) const { return mItems[size_t(index)]; }
    bool InClickMode() const { return mClickMode; }

    // Opens the menu at (x, y) of the parent, runs it modally and answers the index it ended with.
    uint32 Popup(int32 x, int32 y, bool clickMode, int32 endOnChoice) override;
    bool PopupBegin(int32 x, int32 y, bool clickMode, int32 endOnChoice) override;
    uint32 PopupEventLoop();
    bool PopupEnd();
    bool BeginPopupWindow(int32 x, int32 y, bool clickMode, int32 endOnChoice);
    bool EndPopupWindow();
    bool EndPopup() { return EndPopup(mCurrent); }
    bool EndPopup(int32 index) override;
    bool SetOwnerDraw(cIKWWinPieMenuOwnerDraw* owner) override;

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnCharacter(char c) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;

private:
    void notify(uint32 code, uintptr_t data);
    bool track(int32 x, int32 y);
    // Takes the item buttons shown in the parent out of it again.
    void take_buttons_out();
    void draw_label_frame(uint32 colour, const cJNRect& r);
    // `index` is the item's, -1 for the title (whose text offset the owner is asked for instead).
    void draw_framed_label(const std::string& text, int32 index, uint32 textColour, uint32 frameColour,
                           const cJNRect& r);
    // The label size of `text`: the font's text area grown by 3 on each side.
    cJNPoint measure_text(const std::string& text) const;

    int32 mCurrent = -1;
    uint32 mLowlight = 0, mHighlight = 0, mSelected = 0;
    bool mColoursSet = false;
    cIKWFont* mpFont = nullptr;
    cIKWBuffer* mpBackground = nullptr;
    std::string mTitle;
    cJNRect mBackgroundRect, mTitleRect;
    int32 mOpenX = 0, mOpenY = 0, mCentreX = 0, mCentreY = 0, mWindowX = 0, mWindowY = 0;
    int32 mWidth = 0, mHeight = 0;
    bool mPoppedUp = false, mTracking = false, mClickMode = false, mShifted = false, mFreshClick = false;
    bool mModalRun = false;
    uint32 mModalLoops = 0; // modal runs of the menu going on (nested ones included)
    int32 mSectors = 1;
    uint32 mFirstDirection = 0;
    int32 mInactiveRadius = 0;
    float mDistance = 0.0f, mDirection = 0.0f;
    int32 mSpokeRadius = 8;
    bool mAbbreviated = true;
    int32 mMaxRadius = 0;
    bool mAutoCancel = false;
    int32 mEndOnChoice = 1;
    int32 mAxisRadius = 40, mDiagonalRadius = 20;
    cIKWWinPieMenuOwnerDraw* mpOwnerDraw = nullptr; // one reference held
    std::vector<tPieMenuItem> mItems;
};
