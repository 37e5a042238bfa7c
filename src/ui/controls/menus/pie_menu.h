// cKWWinPieMenu, the radial pop-up menu: its items sit around the point where it opens, and the
// player chooses one by the direction of the pointer from that point (or by its label). With N
// sectors (1, 2, 4 or 8 for 0, up to 2, up to 4 and more items) each item owns the 360/N degrees
// centred on its direction, the first item's on the first direction (in eighths clockwise from
// straight up); items past the eighth stack above and below. A press, drag and release outside the
// inactive circle chooses at once; a release inside it leaves the menu open for a click. Choices go
// to the notification target as commands; Popup runs the menu modally and answers the index chosen.
//
// Directions are radians, 0 straight up, clockwise positive, in -pi..pi. A selection in a menu
// without items is no item (-1), never an item that does not exist.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

class cIKWFont;
class cIKWWinBtn;

class cKWWinPieMenu : public cKWWin {
public:
    // Codes of the commands sent to the notification target.
    static constexpr uint32 kPointerMoved = 0x1aad67d4, kSelectionSet = 0x1aad67d5, kChosen = 0x1aad67d6;
    static constexpr uint32 kCancelled = 0x1aad67d7, kCharacterTyped = 0x1aad67d8, kKeyPressed = 0x1aad67d9;

    struct tPieMenuItem {
        std::string text;
        cIKWWinBtn* button = nullptr; // one reference held
        bool enabled = true;
        float angle = 0.0f;
        cJNRect label; // in window coordinates after Layout
    };

    cKWWinPieMenu();
    ~cKWWinPieMenu() override;

    static float Pi() { return 3.1415927f; }
    void Clear();
    bool InsertString(const cIKWString& text, cIKWWinBtn* button);
    bool SetSelection(int32 index, bool commit);
    int32 GetSelection() const { return mCurrent; }
    int32 GetCurrentItem() const { return mCurrent; }
    bool Layout();
    bool ReLayout();
    int32 GetItemCount() const { return int32(mItems.size()); }
    // The item under a window point; -1 for none.
    int32 CalcItem(int32 x, int32 y);
    void EnableItem(int32 index, bool on);
    float GetDistance() const { return mDistance; }
    float GetDirection() const { return mDirection; }
    int32 GetInactiveRadius() const { return mInactiveRadius; }
    void SetInactiveRadius(int32 r) { mInactiveRadius = r; }
    int32 GetMaxRadius() const { return mMaxRadius; }
    void SetMaxRadius(int32 r) { mMaxRadius = r; }
    bool GetAutoCancel() const { return mAutoCancel; }
    void SetAutoCancel(bool on) { mAutoCancel = on; }
    bool GetPoppedUp() const { return mPoppedUp; }
    int32 GetPopupX() const { return mWindowX; }
    int32 GetPopupY() const { return mWindowY; }
    int32 GetPopupDownX() const { return mOpenX; }
    int32 GetPopupDownY() const { return mOpenY; }
    int32 GetPopupCenterX() const { return mCentreX; }
    int32 GetPopupCenterY() const { return mCentreY; }
    int32 GetCurItemCenterX() const;
    int32 GetCurItemCenterY() const;
    void SetTitle(const cIKWString& title) { mTitle.assign(title.Data(), title.Strlen()); }
    bool GetTitle(cIKWString& out) const;
    void SetPopupBackgroundBuffer(cIKWBuffer* buffer);
    void SetFont(cIKWFont* font);
    cIKWFont* GetFont() const { return mpFont; }
    void SetLowlightColor(uint32 native) { mLowlight = native; }
    void SetHighlightColor(uint32 native) { mHighlight = native; }
    void SetSelectedColor(uint32 native) { mSelected = native; }
    void SetFirstDirection(uint32 eighths) { mFirstDirection = eighths; }
    void SetSpokeRadius(int32 r) { mSpokeRadius = r; }
    void SetAbbreviated(bool on) { mAbbreviated = on; }
    void SetRadii(int32 axis, int32 diagonal) {
        mAxisRadius = axis;
        mDiagonalRadius = diagonal;
    }
    const tPieMenuItem& Item(int32 index) const { return mItems[size_t(index)]; }
    bool InClickMode() const { return mClickMode; }

    // Opens the menu at (x, y) of the parent, runs it modally and answers the index it ended with.
    uint32 Popup(int32 x, int32 y, bool clickMode, int32 endOnChoice);
    bool PopupBegin(int32 x, int32 y, bool clickMode, int32 endOnChoice);
    uint32 PopupEventLoop();
    bool PopupEnd();
    bool BeginPopupWindow(int32 x, int32 y, bool clickMode, int32 endOnChoice);
    bool EndPopupWindow();
    bool EndPopup() { return EndPopup(mCurrent); }
    bool EndPopup(int32 index);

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
    void draw_label_frame(uint32 colour, const cJNRect& r);
    void draw_framed_label(const std::string& text, uint32 textColour, uint32 frameColour, const cJNRect& r);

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
    std::vector<tPieMenuItem> mItems;
};
