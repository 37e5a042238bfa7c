#include "ui/controls/menus/pie_menu.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kPieDefaultFont = 0x68963c4c;
constexpr uint32 kPieBackgroundImage = 0xa8963ee8;
constexpr uint32 kPieNoColour = 0x08000000;
constexpr uint32 kPieKeyEscape = 27;

} // namespace

cKWWinPieMenu::cKWWinPieMenu() = default;

bool cKWWinPieMenu::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinPieMenuIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinPieMenu*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

cKWWinPieMenu::~cKWWinPieMenu() {
    nKWControls::DropRef(mpOwnerDraw);
    Clear();
    nKWControls::DropRef(mpBackground);
    nKWControls::DropRef(mpFont);
}

void cKWWinPieMenu::Clear() {
    // Items cleared while the menu is open take their buttons out of the parent with them: nothing
    // would take them out once their items are gone.
    take_buttons_out();
    for (tPieMenuItem& item : mItems)
        nKWControls::DropRef(item.button);
    mItems.clear();
    mCurrent = -1;
}

bool cKWWinPieMenu::InsertString(const cIKWString& text, cIKWWinBtn* button) {
    tPieMenuItem item;
    item.text.assign(text.Data(), text.Strlen());
    nKWControls::ExchangeRef(item.button, button);
    mItems.push_back(std::move(item));
    return true;
}

void cKWWinPieMenu::EnableItem(int32 index, bool on) {
    if (index >= 0 && index < GetItemCount())
        mItems[size_t(index)].enabled = on;
}

int32 cKWWinPieMenu::GetCurItemCenterX() const {
    if (mCurrent < 0 || mCurrent >= int32(mItems.size()))
        return 0;
    const cJNRect& r = mItems[size_t(mCurrent)].label;
    return r.left + r.Width() / 2;
}

int32 cKWWinPieMenu::GetCurItemCenterY() const {
    if (mCurrent < 0 || mCurrent >= int32(mItems.size()))
        return 0;
    const cJNRect& r = mItems[size_t(mCurrent)].label;
    return r.top + r.Height() / 2;
}

bool cKWWinPieMenu::GetTitle(cIKWString& out) {
    out.FromChar(mTitle.data(), uint32(mTitle.size()));
    return true;
}

void cKWWinPieMenu::SetPopupBackgroundBuffer(cIKWBuffer* buffer) {
    if (buffer != mpBackground)
        nKWControls::ExchangeRef(mpBackground, buffer);
}

void cKWWinPieMenu::SetFont(cIKWFont* font) {
    if (font != mpFont)
        nKWControls::ExchangeRef(mpFont, font);
}

bool cKWWinPieMenu::SetOwnerDraw(cIKWWinPieMenuOwnerDraw* owner) {
    nKWControls::ExchangeRef(mpOwnerDraw, owner);
    return true;
}

void cKWWinPieMenu::notify(uint32 code, uintptr_t data) {
    if (cIKWWin* target = GetNotificationTarget())
        SendMsg(target, nKWWinMsg::kCommand, code, data, 0);
}

// ---- Layout ----

bool cKWWinPieMenu::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpFont == nullptr && wcm != nullptr)
        SetFont(wcm->SystemFont(kPieDefaultFont));
    if (!mColoursSet) {
        if (mLowlight == 0)
            mLowlight = MakeFillColor(185, 185, 208);
        if (mHighlight == 0)
            mHighlight = MakeFillColor(0, 255, 255);
        if (mSelected == 0)
            mSelected = MakeFillColor(255, 255, 255);
        mColoursSet = true;
    }
    if (GetFillColorRGB() == 0)
        SetFillColor(uint8(118), uint8(118), uint8(118));
    if (mpBackground == nullptr && wcm != nullptr)
        SetPopupBackgroundBuffer(wcm->SystemBMP(kPieBackgroundImage));
    return cKWWin::Init();
}

cJNPoint cKWWinPieMenu::measure_text(const std::string& text) const {
    cJNRect r(0, 0, 0, 0);
    if (mpFont != nullptr)
        mpFont->TextArea(text.data(), uint32(text.size()), r);
    return cJNPoint(r.Width() + 6, r.Height() + 6);
}

bool cKWWinPieMenu::Layout() {
    Init();
    const int32 bw = mpBackground != nullptr ? int32(mpBackground->Width()) : 0;
    const int32 bh = mpBackground != nullptr ? int32(mpBackground->Height()) : 0;
    mBackgroundRect = cJNRect(-(bw / 2), -(bh / 2), -(bw / 2) + bw, -(bh / 2) + bh);
    if (mInactiveRadius == 0)
        mInactiveRadius = mpBackground == nullptr ? 8 : std::max(1, std::max(bw, bh) / 2);
    cJNRect box(mBackgroundRect.left - mSpokeRadius, mBackgroundRect.top - mSpokeRadius,
                mBackgroundRect.right + mSpokeRadius, mBackgroundRect.bottom + mSpokeRadius);
    auto grow = [&box](const cJNRect& r) {
        box = cJNRect(std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                      std::max(box.bottom, r.bottom));
    };
    // An owner's rectangle is taken for its size alone; one turned inside out is empty.
    auto owner_size = [](const cJNRect& r) {
        return cJNPoint(std::max(0, r.Width()), std::max(0, r.Height()));
    };
    cJNPoint title;
    cJNRect owned(0, 0, 0, 0);
    if (mpOwnerDraw != nullptr && mpOwnerDraw->MeasureTitleLabel(this, cJNString(mTitle), owned))
        title = owner_size(owned);
    else
        title = measure_text(mTitle);
    mTitleRect = cJNRect(-(title.x / 2), -(title.y / 2), -(title.x / 2) + title.x, -(title.y / 2) + title.y);
    grow(mTitleRect);

    const int32 count = GetItemCount();
    mSectors = count == 0 ? 1 : count <= 2 ? 2 : count <= 4 ? 4 : 8;
    const int32 r1 = mAxisRadius, r2 = mDiagonalRadius;
    for (int32 i = 0; i < count; ++i) {
        tPieMenuItem& item = mItems[size_t(i)];
        cJNPoint size;
        owned = cJNRect(0, 0, 0, 0);
        if (item.button != nullptr)
            size = cJNPoint(item.button->AsIKWWin()->GetW(), item.button->AsIKWWin()->GetH());
        else if (mpOwnerDraw != nullptr && mpOwnerDraw->MeasureItemLabel(this, i, &item, owned))
            size = owner_size(owned);
        else
            size = measure_text(item.text);
        const int32 w = size.x, h = size.y;
        int32 x = 0, y = 0;
        if (i < mSectors) {
            const int32 d = int32((uint32(i * 8 / mSectors) + mFirstDirection) % 8);
            item.angle = float(2 - d) * Pi() / 4.0f;
            while (item.angle < 0.0f)
                item.angle += 2.0f * Pi();
            switch (d) {
            case 0:
                x = -(w / 2), y = -r1 - h;
                break;
            case 1:
                x = r2, y = -r2 - h;
                break;
            case 2:
                x = r1, y = -(h / 2);
                break;
            case 3:
                x = r2, y = r2;
                break;
            case 4:
                x = -(w / 2), y = r1;
                break;
            case 5:
                x = -r2 - w, y = r2;
                break;
            case 6:
                x = -r1 - w, y = -(h / 2);
                break;
            default:
                x = -r2 - w, y = -r2 - h;
                break;
            }
        } else {
            // Past the eighth: stacks above and below the items at the first direction and opposite.
            const int32 k = i - mSectors;
            const int32 ref = k == 0   ? int32(mFirstDirection % 8)
                              : k == 1 ? int32((mFirstDirection + 4) % 8)
                                       : i - 2;
            const cJNRect& above = mItems[size_t(std::min(ref, count - 1))].label;
            x = -(w / 2);
            if (k % 2 == 0) {
                y = above.top - h;
                item.angle = 3.0f * Pi();
            } else {
                y = above.bottom;
                item.angle = Pi();
            }
        }
        item.label = cJNRect(x, y, x + w, y + h);
        grow(item.label);
    }
    mCentreX = 4 - box.left;
    mCentreY = 4 - box.top;
    mWidth = box.Width() + 8;
    mHeight = box.Height() + 8;
    auto move = [&](cJNRect& r) {
        r = cJNRect(r.left + mCentreX, r.top + mCentreY, r.right + mCentreX, r.bottom + mCentreY);
    };
    move(mBackgroundRect);
    move(mTitleRect);
    for (tPieMenuItem& item : mItems)
        move(item.label);
    InvalidateSelf();
    return true;
}

bool cKWWinPieMenu::ReLayout() {
    Layout();
    mWindowX = mOpenX - mCentreX;
    mWindowY = mOpenY - mCentreY;
    SetArea(cJNRect(mWindowX, mWindowY, mWindowX + mWidth, mWindowY + mHeight));
    return true;
}

// ---- Choosing ----

int32 cKWWinPieMenu::CalcItem(int32 x, int32 y) {
    const int32 count = GetItemCount();
    if (count == 0)
        return -1;
    const float dx = float(x + mWindowX - mOpenX), dy = float(y + mWindowY - mOpenY);
    mDistance = std::sqrt(dx * dx + dy * dy);
    if (mDistance < 1.0f)
        return -1;
    mDirection = std::atan2(dx, -dy);
    for (int32 i = 0; i < count; ++i) {
        const tPieMenuItem& item = mItems[size_t(i)];
        if (item.enabled && x >= item.label.left && x < item.label.right && y >= item.label.top &&
            y < item.label.bottom)
            return i;
    }
    if (mDistance <= float(mInactiveRadius)) {
        mDirection = 0.0f;
        return -1;
    }
    if (mMaxRadius != 0 && mDistance > float(mMaxRadius))
        return -1;
    const float n = float(mSectors);
    // Whole turns of the first direction change nothing; left in, a large one makes s so large
    // that adding n no longer moves it, and the reduction below would never end.
    float s = 0.5f + (mDirection - float(mFirstDirection % 8) * Pi() / 4.0f) * n / (2.0f * Pi());
    while (s < 0.0f)
        s += n;
    while (s >= n)
        s -= n;
    const int32 index = int32(s);
    if (index >= count || !mItems[size_t(index)].enabled)
        return -1;
    return index;
}

bool cKWWinPieMenu::SetSelection(int32 index, bool commit) {
    // In a menu without items there is nothing to select.
    if (index != -1)
        index = GetItemCount() == 0 ? -1 : std::clamp(index, 0, GetItemCount() - 1);
    mCurrent = index;
    // The target may close the menu when told; it stays until this call is done with it.
    cBusyScope alive(this);
    notify(kSelectionSet, nKWWinMsg::Word(static_cast<cIKWWin*>(this)));
    if (!commit) {
        InvalidateSelf();
        return true;
    }
    notify(mCurrent == -1 ? kCancelled : kChosen, nKWWinMsg::Word(static_cast<cIKWWin*>(this)));
    if (mEndOnChoice != 0)
        EndPopup();
    return true;
}

bool cKWWinPieMenu::track(int32 x, int32 y) {
    if (!mTracking)
        return true;
    if (mShifted && mpWinMgr != nullptr) {
        int32 sx = 0, sy = 0;
        if (mpWinMgr->GetCursorScreenPosition(sx, sy)) {
            x = sx - mWindowX;
            y = sy - mWindowY;
        }
    }
    const int32 item = CalcItem(x, y);
    if (item != mCurrent)
        SetSelection(item, false);
    if (mAutoCancel && mMaxRadius != 0 && mCurrent == -1 && mDistance > float(mMaxRadius))
        SetSelection(-1, true);
    notify(kPointerMoved, nKWWinMsg::Word(static_cast<cIKWWin*>(this)));
    return true;
}

bool cKWWinPieMenu::KWOnMouseMove(int32 x, int32 y, uint32) {
    return track(x, y);
}

bool cKWWinPieMenu::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    mFreshClick = false;
    if (mClickMode && mAbbreviated)
        return KWOnMouseUpL(x, y, flags);
    // The release decides: outside the inactive circle it chooses, inside it the menu stays open.
    // A menu that lost the capture while open (the game losing the focus) takes it back, so that the
    // drag is followed past the menu's own window and its release comes here.
    if (mTracking && !KWAmCapturing())
        KWSetCapture();
    track(x, y);
    return true;
}

bool cKWWinPieMenu::KWOnMouseUpL(int32 x, int32 y, uint32) {
    mFreshClick = false;
    track(x, y);
    if (mTracking) {
        if (mClickMode)
            SetSelection(mCurrent, true);
        else if (mShifted)
            mClickMode = true;
        else if (mDistance > float(mInactiveRadius))
            SetSelection(mCurrent, true);
        else
            mClickMode = true;
    }
    mShifted = false;
    return true;
}

bool cKWWinPieMenu::KWOnKeyDown(uint32 key, uint32) {
    if (key == kPieKeyEscape) {
        mCurrent = -1;
        notify(kCancelled, kPieKeyEscape);
        EndPopup();
        return true;
    }
    notify(kKeyPressed, key);
    return false;
}

bool cKWWinPieMenu::KWOnCharacter(char c) {
    notify(kCharacterTyped, uint8(c));
    return cKWWin::KWOnCharacter(c);
}

// ---- Opening and closing ----

bool cKWWinPieMenu::BeginPopupWindow(int32 x, int32 y, bool clickMode, int32 endOnChoice) {
    // The pointer move at the end may cancel the menu at once (auto-cancel, the pointer beyond the
    // maximum radius), and its owner may close it on that report; the menu stays until this call is
    // done with it.
    cJNAutoRefCount<cKWWinPieMenu> hold(this);
    mPoppedUp = true;
    mOpenX = x;
    mOpenY = y;
    mClickMode = mFreshClick = clickMode;
    mEndOnChoice = endOnChoice;
    mTracking = true;
    mShifted = false;
    Layout();
    ShowWindow();
    mWindowX = mOpenX - mCentreX;
    mWindowY = mOpenY - mCentreY;
    if (cIKWWin* parent = GetParentWin()) {
        const int32 pw = parent->GetW(), ph = parent->GetH();
        if (mWindowX < 0 || mWindowX + mWidth >= pw) {
            mWindowX = mWindowX < 0 ? 0 : pw - mWidth;
            mShifted = true;
        }
        if (mWindowY < 0 || mWindowY + mHeight >= ph) {
            mWindowY = mWindowY < 0 ? 0 : ph - mHeight;
            mShifted = true;
        }
    }
    if (mShifted) {
        mOpenX = mWindowX + mCentreX;
        mOpenY = mWindowY + mCentreY;
    }
    SetArea(cJNRect(mWindowX, mWindowY, mWindowX + mWidth, mWindowY + mHeight));
    if (cIKWWin* parent = GetParentWin())
        for (tPieMenuItem& item : mItems)
            if (item.button != nullptr) {
                cIKWWin* b = item.button->AsIKWWin();
                b->SetArea(cJNRect(mWindowX + item.label.left, mWindowY + item.label.top,
                                   mWindowX + item.label.left + b->GetW(),
                                   mWindowY + item.label.top + b->GetH()));
                b->SetFlag(kWinFlagEnabled, item.enabled);
                parent->ChildAdd(b);
            }
    mCurrent = -1;
    int32 sx = 0, sy = 0;
    if (mpWinMgr != nullptr && mpWinMgr->GetCursorScreenPosition(sx, sy))
        track(sx - mWindowX, sy - mWindowY);
    return true;
}

void cKWWinPieMenu::take_buttons_out() {
    // The buttons are the items' own and come back at the next opening: they are taken out of the
    // parent, not destroyed (which would shut them down and drop their image and font).
    if (cIKWWin* parent = GetParentWin())
        for (tPieMenuItem& item : mItems)
            if (item.button != nullptr && item.button->AsIKWWin()->GetParentWin() == parent)
                parent->ChildRemove(item.button->AsIKWWin());
}

bool cKWWinPieMenu::EndPopupWindow() {
    take_buttons_out();
    // Closed: pointer moves choose nothing more (and cancel nothing again) until it opens anew.
    mPoppedUp = false;
    mTracking = false;
    return true;
}

bool cKWWinPieMenu::PopupBegin(int32 x, int32 y, bool clickMode, int32 endOnChoice) {
    // Opened from the game's own code, nothing else holds the menu while it reports its opening.
    cJNAutoRefCount<cKWWinPieMenu> hold(this);
    // Opened again while its own modal run goes on, the menu still ends that run with the choice;
    // were it to close itself instead, the run would wait for ever.
    mModalRun = mModalLoops > 0;
    if (mpWinMgr != nullptr) {
        if (cIKWWin* holder = mpWinMgr->KWGetCapture(); holder != nullptr && holder != this)
            mpWinMgr->KWSetCapture(nullptr);
    }
    KWSetCapture();
    BeginPopupWindow(x, y, clickMode, endOnChoice);
    SetSelection(mCurrent, false);
    return true;
}

uint32 cKWWinPieMenu::PopupEventLoop() {
    if (mpWinMgr == nullptr)
        return kKWModalFailed;
    cJNAutoRefCount<cKWWinPieMenu> hold(this);
    mModalRun = true;
    ++mModalLoops;
    const uint32 result = mpWinMgr->DoModalWin(this);
    --mModalLoops;
    mModalRun = mModalLoops > 0;
    return result;
}

bool cKWWinPieMenu::PopupEnd() {
    if (mEndOnChoice >= 0)
        EndPopupWindow();
    return true;
}

uint32 cKWWinPieMenu::Popup(int32 x, int32 y, bool clickMode, int32 endOnChoice) {
    // The menu closed with its owner while it runs is still closed here: the run's own hold on it
    // ends with the run.
    cJNAutoRefCount<cKWWinPieMenu> hold(this);
    PopupBegin(x, y, clickMode, endOnChoice);
    const uint32 result = PopupEventLoop();
    PopupEnd();
    return result;
}

bool cKWWinPieMenu::EndPopup(int32 index) {
    if (mModalRun) {
        if (mpWinMgr != nullptr)
            mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)),
                                   uintptr_t(uint32(index)));
        mPoppedUp = false;
        mTracking = false;
        return true;
    }
    return PopupEnd();
}

bool cKWWinPieMenu::Shutdown() {
    // A menu closed while open (with its window alone) leaves no button of its items behind.
    take_buttons_out();
    nKWControls::DropRef(mpBackground);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

// ---- Painting ----

void cKWWinPieMenu::draw_label_frame(uint32 colour, const cJNRect& r) {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect& a = *GetAreaToDrawTo();
    const int32 x = a.left + r.left, y = a.top + r.top, w = r.Width(), h = r.Height();
    context->SetColor(0xff000000u | colour);
    // A rounded block: the body, a ring shortened by 1 at each end, an outer ring shortened by 3.
    context->Fill(cJNRect(x + 2, y + 2, x + w - 2, y + h - 2));
    context->Fill(cJNRect(x + 3, y + 1, x + w - 3, y + 2));
    context->Fill(cJNRect(x + 3, y + h - 2, x + w - 3, y + h - 1));
    context->Fill(cJNRect(x + 1, y + 3, x + 2, y + h - 3));
    context->Fill(cJNRect(x + w - 2, y + 3, x + w - 1, y + h - 3));
    context->Fill(cJNRect(x + 5, y, x + w - 5, y + 1));
    context->Fill(cJNRect(x + 5, y + h - 1, x + w - 5, y + h));
    context->Fill(cJNRect(x, y + 5, x + 1, y + h - 5));
    context->Fill(cJNRect(x + w - 1, y + 5, x + w, y + h - 5));
}

void cKWWinPieMenu::draw_framed_label(const std::string& text, int32 index, uint32 textColour,
                                      uint32 frameColour, const cJNRect& r) {
    draw_label_frame(frameColour, r);
    if (mpFont == nullptr)
        return;
    int32 dx = 3, dy = 3;
    if (mpOwnerDraw != nullptr) {
        if (index < 0)
            mpOwnerDraw->GetTitleLabelOffset(this, nullptr, dx, dy);
        else if (index < GetItemCount())
            mpOwnerDraw->GetItemLabelOffset(this, index, &mItems[size_t(index)], dx, dy);
    }
    const cJNRect& a = *GetAreaToDrawTo();
    const uint32 colour = mpFont->GetFontColor(), background = mpFont->GetFontBackgroundColor();
    mpFont->SetFontColor(textColour, kPieNoColour);
    mpFont->DrawTextLine(GetBufferToDrawTo(), a.left + r.left + dx, a.top + r.top + dy, text.data(),
                         uint32(text.size()), kPieNoColour, kPieNoColour, nullptr, nullptr);
    mpFont->SetFontColor(colour, background);
}

bool cKWWinPieMenu::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = *GetAreaToDrawTo();
    if (mpBackground != nullptr) {
        cJNRect whole;
        mpBackground->GetBufferArea(whole);
        context->Blt(mpBackground, whole,
                     cJNRect(a.left + mBackgroundRect.left, a.top + mBackgroundRect.top,
                             a.left + mBackgroundRect.right, a.top + mBackgroundRect.bottom));
    }
    const uint32 fill = GetFillColorRGB();
    // The owner is the caller's code: it is held for the whole paint, and each label's text and
    // rectangle are copied before it is called, so an owner that changes the menu (its items, or
    // the owner itself) leaves nothing dangling here.
    cJNAutoRefCount<cIKWWinPieMenuOwnerDraw> owner(mpOwnerDraw);
    // An owner is handed the window's fill colour in native form, as it would draw with it.
    const uint32 ownerFill = owner ? GetFillColor() : 0;
    const cJNRect t = mTitleRect;
    const cJNString title(mTitle);
    if (!owner ||
        !owner->DrawTitleLabel(this, title, t.left, t.top, t.Width(), t.Height(), mSelected, ownerFill)) {
        if (!mTitle.empty())
            draw_framed_label(mTitle, -1, mSelected, fill, mTitleRect);
    }
    if (owner)
        owner->DrawTitleLabelDone(this, title, t.left, t.top, t.Width(), t.Height(), mSelected, ownerFill);
    for (int32 i = 0; i < GetItemCount(); ++i) {
        const tPieMenuItem& item = mItems[size_t(i)];
        if (item.button != nullptr) {
            item.button->AsIKWWin()->InvalidateSelf();
            continue;
        }
        if (!item.enabled)
            continue;
        const uint32 colour = i == mCurrent ? (mFreshClick ? mSelected : mHighlight) : mLowlight;
        if (!owner) {
            draw_framed_label(item.text, i, colour, fill, item.label);
            continue;
        }
        const cJNRect r = item.label;
        const cJNString text(item.text);
        if (!owner->DrawItemLabel(this, i, text, r.left, r.top, r.Width(), r.Height(), colour, ownerFill))
            draw_framed_label(text.ToChar(), i, colour, fill, r);
        owner->DrawItemLabelDone(this, i, text, r.left, r.top, r.Width(), r.Height(), colour, ownerFill);
    }
    return true;
}
