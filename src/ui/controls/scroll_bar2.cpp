#include "ui/controls/scroll_bar2.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/pointer_position.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint8 kDirtySizes = 0x1;
constexpr uint8 kDirtyPositions = 0x2;

// The manager's bitmaps: vertical, horizontal.
constexpr uint32 kArrowsImage[2] = {0x0bd7935f, 0x4bd79360};
constexpr uint32 kContainerImage[2] = {0xcbd79361, 0x8bd79361};
constexpr uint32 kThumbImage[2] = {0x4bd79362, 0x0bd79363};

int32 Along(cIKWBuffer* image, bool vertical) {
    return image == nullptr ? 0 : int32(vertical ? image->Height() : image->Width());
}
int32 Across(cIKWBuffer* image, bool vertical) {
    return image == nullptr ? 0 : int32(vertical ? image->Width() : image->Height());
}

} // namespace

cIKWUnknown* cKWWinScrollbar2::CreateNewObject() {
    return static_cast<cIKWWin*>(new cKWWinScrollbar2);
}

cKWWinScrollbar2::cKWWinScrollbar2() {
    mFlags &= ~uint32(kWinFlagAcceptFocus);
    mDirty = kDirtySizes | kDirtyPositions;
    cKWWinScrollbar2::SetArea(0, 0, 32, 96);
}

cKWWinScrollbar2::~cKWWinScrollbar2() {
    cKWWinScrollbar2::Shutdown();
    mTimer.Stop();
    nKWControls::DropRef(mpArrows);
    nKWControls::DropRef(mpContainer);
    nKWControls::DropRef(mpThumb);
}

bool cKWWinScrollbar2::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinScrollbar2IID) {
        *out = static_cast<cIKWWinScrollbar2*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Values ----

bool cKWWinScrollbar2::SetOrientation(int32 orientation) {
    if ((orientation == 0 || orientation == 1) && uint8(orientation) != mOrientation) {
        mOrientation = uint8(orientation);
        mDirty |= kDirtySizes | kDirtyPositions;
    }
    return true;
}

bool cKWWinScrollbar2::GetOrientation(int32& orientation) const {
    orientation = mOrientation;
    return true;
}

bool cKWWinScrollbar2::SetValue(int32 value, bool notify) {
    // To the last first visible unit, then to the minimum: a range smaller than the visible part
    // pins the value at the minimum.
    const int64 last = int64(mMaximum) - mVisible;
    value = int32(std::max<int64>(std::min<int64>(value, last), mMinimum));
    if (value == mValue)
        return true;
    mDirty |= kDirtyPositions;
    InvalidateSelfAndParents();
    mValue = value;
    if (notify && GetFlag(kWinFlagInit))
        SendMsg(GetNotificationTarget(), kValueChanged, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), GetID(),
                nKWWinMsg::Word(value));
    return true;
}

bool cKWWinScrollbar2::GetValue(int32& value) const {
    value = mValue;
    return true;
}

void cKWWinScrollbar2::range_changed() {
    SetValue(mValue, true);
    mDirty |= kDirtyPositions;
    InvalidateSelfAndParents();
}

bool cKWWinScrollbar2::SetMinimumValue(int32 value) {
    if (value != mMinimum) {
        mMinimum = value;
        range_changed();
    }
    return true;
}

bool cKWWinScrollbar2::GetMinimumValue(int32& value) const {
    value = mMinimum;
    return true;
}

bool cKWWinScrollbar2::SetMaximumValue(int32 value) {
    if (value != mMaximum) {
        mMaximum = value;
        range_changed();
    }
    return true;
}

bool cKWWinScrollbar2::GetMaximumValue(int32& value) const {
    value = mMaximum;
    return true;
}

bool cKWWinScrollbar2::SetVisibleRange(int32 value) {
    value = std::max(value, 0);
    if (value != mVisible) {
        mVisible = value;
        range_changed();
    }
    return true;
}

bool cKWWinScrollbar2::GetVisibleRange(int32& value) const {
    value = mVisible;
    return true;
}

bool cKWWinScrollbar2::SetPageOverlapRange(int32 value) {
    mOverlap = std::max(value, 0);
    return true;
}

bool cKWWinScrollbar2::GetPageOverlapRange(int32& value) const {
    value = mOverlap;
    return true;
}

bool cKWWinScrollbar2::SetIncrementDelta(int32 value) {
    mIncrement = std::max(value, 0);
    return true;
}

bool cKWWinScrollbar2::GetIncrementDelta(int32& value) const {
    value = mIncrement;
    return true;
}

int32 cKWWinScrollbar2::page() const {
    return int32(std::max<int64>(int64(mVisible) - mOverlap, 1));
}

void cKWWinScrollbar2::step(int32 part) {
    int64 delta = 0;
    switch (part) {
    case kPartFirstArrow:
        delta = -int64(mIncrement);
        break;
    case kPartTrackBefore:
        delta = -int64(page());
        break;
    case kPartTrackAfter:
        delta = page();
        break;
    case kPartSecondArrow:
        delta = mIncrement;
        break;
    default:
        return;
    }
    SetValue(int32(std::clamp<int64>(int64(mValue) + delta, INT32_MIN, INT32_MAX)), true);
}

// ---- Images and sizes ----

void cKWWinScrollbar2::replace_image(cIKWBuffer*& held, cIKWBuffer* image) {
    mDirty |= kDirtySizes | kDirtyPositions;
    nKWControls::ExchangeRef(held, image);
    InvalidateSelfAndParents();
}

bool cKWWinScrollbar2::SetArrowsImage(cIKWBuffer* image) {
    replace_image(mpArrows, image);
    return true;
}

bool cKWWinScrollbar2::SetContainerImage(cIKWBuffer* image) {
    replace_image(mpContainer, image);
    return true;
}

bool cKWWinScrollbar2::SetThumbImage(cIKWBuffer* image) {
    replace_image(mpThumb, image);
    return true;
}

void cKWWinScrollbar2::CalcImageSizes() {
    mDirty &= ~kDirtySizes;
    const bool v = vertical();
    int32 along = 0, across = 0;
    if (mpArrows == nullptr && mpContainer == nullptr && mpThumb == nullptr) {
        mArrowSize = 18;
        mThumbCap = 4;
        mContainerCap = 0;
        along = 3 * 18;
        across = 18;
    } else {
        mArrowSize = Along(mpArrows, v) / 2;
        mContainerCap = Along(mpContainer, v) / 4;
        mThumbCap = Along(mpThumb, v) / 4;
        across = std::max({Across(mpArrows, v) / 4, Across(mpContainer, v), Across(mpThumb, v) / 4});
        along = 2 * mArrowSize + std::max(2 * mContainerCap, 2 * mThumbCap);
    }
    mMinWidth = v ? across : along;
    mMinHeight = v ? along : across;
}

void cKWWinScrollbar2::CalcPositions() {
    if ((mDirty & kDirtySizes) != 0)
        CalcImageSizes();
    mDirty &= ~kDirtyPositions;
    const int64 track = int64(along()) - 2 * int64(mArrowSize);
    const int64 range = std::max<int64>(int64(mMaximum) - mMinimum, 0);
    if (track <= 2 * int64(mThumbCap) + 2) {
        mThumbLength = mThumbPosition = 0;
    } else if (range == 0 || range <= mVisible) {
        mThumbLength = int32(track);
        mThumbPosition = 0;
    } else {
        const int64 length = std::max<int64>(track * mVisible / range, 2 * int64(mThumbCap));
        const int64 s = range - mVisible;
        mThumbLength = int32(length);
        // Rounded to nearest.
        mThumbPosition = int32((s / 2 + (int64(mValue) - mMinimum) * (track - length)) / s);
    }
}

bool cKWWinScrollbar2::GetMinimumSize(cJNPoint& size) {
    if ((mDirty & kDirtySizes) != 0)
        CalcImageSizes();
    size = cJNPoint(mMinWidth, mMinHeight);
    return true;
}

int32 cKWWinScrollbar2::ArrowSize() {
    if ((mDirty & kDirtySizes) != 0)
        CalcImageSizes();
    return mArrowSize;
}

int32 cKWWinScrollbar2::ThumbPosition() {
    if (mDirty != 0)
        CalcPositions();
    return mThumbPosition;
}

int32 cKWWinScrollbar2::ThumbLength() {
    if (mDirty != 0)
        CalcPositions();
    return mThumbLength;
}

bool cKWWinScrollbar2::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    if ((mDirty & kDirtySizes) != 0)
        CalcImageSizes();
    // A bar placed at the end of the coordinate range keeps what is left of its thickness.
    if (vertical() && mMinWidth != 0)
        right = JNSaturateToInt32(int64(left) + mMinWidth);
    else if (!vertical() && mMinHeight != 0)
        bottom = JNSaturateToInt32(int64(top) + mMinHeight);
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    mDirty |= kDirtyPositions;
    return done;
}

// ---- Life cycle ----

bool cKWWinScrollbar2::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    mTimer.SetCallbackFunction(&cKWWinScrollbar2::TimerCallback, static_cast<void*>(this));
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpArrows == nullptr && mpContainer == nullptr && wcm != nullptr) {
        const int i = vertical() ? 0 : 1;
        SetArrowsImage(wcm->SystemBMP(kArrowsImage[i]));
        SetContainerImage(wcm->SystemBMP(kContainerImage[i]));
        SetThumbImage(wcm->SystemBMP(kThumbImage[i]));
    }
    CalcImageSizes();
    // The bar takes the thickness of the images it now has.
    SetArea(mArea.left, mArea.top, mArea.right, mArea.bottom);
    return cKWWin::Init();
}

bool cKWWinScrollbar2::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    mTimer.Stop();
    mTimer.SetCallbackFunction(static_cast<cJNCallbackTimer::PointerCallback>(nullptr), nullptr);
    nKWControls::DropRef(mpArrows);
    nKWControls::DropRef(mpContainer);
    nKWControls::DropRef(mpThumb);
    return cKWWin::Shutdown();
}

// ---- Mouse and repeat ----

int32 cKWWinScrollbar2::PickPart(int32 x, int32 y) {
    if (mDirty != 0)
        CalcPositions();
    if (!IsPointInWindowWindowCoordinates(x, y))
        return kPartNone;
    const int32 c = vertical() ? y : x;
    const int32 a = mArrowSize;
    if (c < a)
        return kPartFirstArrow;
    if (c >= int64(along()) - a)
        return kPartSecondArrow;
    if (c < int64(a) + mThumbPosition)
        return kPartTrackBefore;
    if (c < int64(a) + mThumbPosition + mThumbLength)
        return kPartThumb;
    return kPartTrackAfter;
}

bool cKWWinScrollbar2::KWOnMouseDownL(int32 x, int32 y, uint32) {
    const int32 part = PickPart(x, y);
    KWSetCapture();
    if (!KWAmCapturing())
        return false;
    // Pressed before the first step is told: the owner may end the press as it hears of it (taking
    // the mouse, disabling the bar), and then nothing is left to repeat.
    mPressed = part;
    mHover = part;
    if (part >= kPartFirstArrow && part <= kPartSecondArrow) {
        step(part);
        mTimer.Stop();
        if (mPressed == part && KWAmCapturing()) {
            mTimer.SetPeriod(kFirstDelay);
            mTimer.StartPeriodic(kFirstDelay, static_cast<cIKWWin*>(this));
        }
    } else if (part == kPartThumb) {
        mDragOffset = (vertical() ? y : x) - ThumbPosition();
    }
    InvalidateSelfAndParents();
    return false;
}

bool cKWWinScrollbar2::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (KWAmCapturing() && mPressed == kPartThumb) {
        if (ThumbLength() > 0) {
            const int64 s = std::max<int64>(int64(mMaximum) - mMinimum - mVisible, 0);
            const int64 room = int64(along()) - 2 * int64(mArrowSize) - mThumbLength;
            const int64 at = int64(vertical() ? y : x) - mDragOffset;
            const int64 value = room < 1 ? mMinimum : mMinimum + at * s / room;
            SetValue(int32(std::clamp<int64>(value, INT32_MIN, INT32_MAX)), true);
        }
        return false;
    }
    const int32 part = PickPart(x, y);
    if (part != mHover) {
        mHover = part;
        InvalidateSelfAndParents();
    }
    return false;
}

bool cKWWinScrollbar2::KWOnMouseUpL(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return false;
    KWReleaseCapture();
    mPressed = kPartNone;
    mHover = PickPart(x, y);
    InvalidateSelfAndParents();
    mTimer.Stop();
    return false;
}

bool cKWWinScrollbar2::KWOnMouseExit(cIKWWin*) {
    if (!KWAmCapturing() && mHover != kPartNone) {
        mHover = kPartNone;
        InvalidateSelfAndParents();
    }
    return false;
}

// The capture taken away while an arrow, the track or the thumb is held (the game losing the focus,
// a modal window opening) ends the press: the release goes elsewhere, and a repeat left running
// would go on stepping whenever the pointer came back over the part.
bool cKWWinScrollbar2::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next == static_cast<cIKWWin*>(this) || mPressed == kPartNone)
        return false;
    mTimer.Stop();
    mPressed = kPartNone;
    InvalidateSelfAndParents();
    return false;
}

void cKWWinScrollbar2::TimerCallback(void* context) {
    auto* bar = static_cast<cKWWinScrollbar2*>(context);
    uint32 period = 0;
    if (bar->mTimer.GetPeriod(period) && period != kRepeatPeriod)
        bar->mTimer.SetPeriod(kRepeatPeriod);
    bar->PostMsg(bar, kRepeatTick, 0, 0, 0);
}

bool cKWWinScrollbar2::DoMessage(cKWMessage& message) {
    if (message.type != kRepeatTick)
        return cKWWin::DoMessage(message);
    // A pointer that has left the pressed part pauses the repeat until it comes back. The part is
    // picked again under the pointer as it is now: the bar may have moved or changed from under a
    // pointer that stayed still (the owner laying out its panel again as the value changes, the
    // thumb reaching a held track), and no mouse move would have told it so.
    if (mPressed != kPartNone) {
        int32 x = 0, y = 0;
        if (nKWControls::PointerPosition(this, x, y)) {
            const int32 part = PickPart(x, y);
            if (part != mHover) {
                mHover = part;
                InvalidateSelfAndParents();
            }
        }
    }
    if (mHover == mPressed)
        step(mPressed);
    return true;
}

// ---- Painting ----

namespace {

// A rectangle given along and across the bar, in x and y. Places along a bar as long as the
// coordinate range are summed in 64 bits; they and the moved rectangle are held to the int32 range.
cJNRect Oriented(bool vertical, int64 alongStart, int64 alongEnd, int64 acrossStart, int64 acrossEnd) {
    const int32 a0 = JNSaturateToInt32(alongStart), a1 = JNSaturateToInt32(alongEnd);
    const int32 c0 = JNSaturateToInt32(acrossStart), c1 = JNSaturateToInt32(acrossEnd);
    return vertical ? cJNRect(c0, a0, c1, a1) : cJNRect(a0, c0, a1, c1);
}

cJNRect Offset(const cJNRect& r, const cJNRect& a) {
    return cJNRect(JNSaturateToInt32(int64(r.left) + a.left), JNSaturateToInt32(int64(r.top) + a.top),
                   JNSaturateToInt32(int64(r.right) + a.left), JNSaturateToInt32(int64(r.bottom) + a.top));
}

} // namespace

void cKWWinScrollbar2::paint_images(cIKWDrawContext* context, const cJNRect& a) {
    const bool v = vertical();
    const bool enabled = IsEnabled();
    const int64 A = mArrowSize, L = along(), T = mThumbPosition, N = mThumbLength;
    if (mpArrows != nullptr) {
        const int32 cell = Across(mpArrows, v) / 4;
        for (int32 row = 0; row < 2; ++row) {
            const int32 part = row == 0 ? kPartFirstArrow : kPartSecondArrow;
            int32 state = 0;
            if (enabled)
                state = mHover == part ? (mPressed == part ? 3 : 2) : 1;
            const cJNRect source = Oriented(v, row * A, row * A + A, state * cell, state * cell + cell);
            const int64 start = row == 0 ? 0 : L - A;
            context->Blt(mpArrows, source, Offset(Oriented(v, start, start + A, 0, cell), a));
        }
    }
    // Caps at both ends of a span and the middle tiled between them, from a source of `length`
    // along and [across0, across1) across.
    auto capped = [&](cIKWBuffer* image, int64 cap, int64 length, int64 across0, int64 across1, int64 from,
                      int64 to) {
        const int64 width = across1 - across0;
        if (to <= from)
            return;
        const int64 c = std::min(cap, (to - from) / 2);
        if (c > 0) {
            context->Blt(image, Oriented(v, 0, c, across0, across1),
                         Offset(Oriented(v, from, from + c, 0, width), a));
            context->Blt(image, Oriented(v, length - c, length, across0, across1),
                         Offset(Oriented(v, to - c, to, 0, width), a));
        }
        if (to - from > 2 * c && length > 2 * cap)
            context->BltTiled(image, Oriented(v, cap, length - cap, across0, across1),
                              Offset(Oriented(v, from + c, to - c, 0, width), a), 0, 0);
    };
    if (mpContainer != nullptr)
        capped(mpContainer, mContainerCap, Along(mpContainer, v), 0, Across(mpContainer, v), A, L - A);
    if (mpThumb != nullptr && N > 0) {
        const int32 cell = Across(mpThumb, v) / 4;
        const int32 state = !enabled ? 0 : mPressed == kPartThumb ? 3 : mHover == kPartThumb ? 2 : 1;
        capped(mpThumb, mThumbCap, Along(mpThumb, v), state * cell, state * cell + cell, A + T, A + T + N);
    }
}

void cKWWinScrollbar2::paint_flat(cIKWDrawContext* context, const cJNRect& a) {
    const bool v = vertical();
    const bool enabled = IsEnabled();
    const int64 A = mArrowSize, L = along(), T = mThumbPosition, N = mThumbLength;
    const int32 thick = v ? GetW() : GetH();
    for (int32 part : {kPartFirstArrow, kPartSecondArrow}) {
        const int64 start = part == kPartFirstArrow ? 0 : L - A;
        const cJNRect r = Offset(Oriented(v, start, start + A, 0, thick), a);
        if (!enabled)
            gfx2d::JNDrawRaisedRect(context, r, 0xff808080u, true, true);
        else if (mHover == part)
            gfx2d::JNDrawRaisedRect(context, r, mPressed == part ? 0xffb4b4ffu : 0xffdcdcffu,
                                    mPressed != part, true);
        else
            gfx2d::JNDrawRaisedRect(context, r, 0xffc8c8ffu, true, true);
        // The triangle points away from the track: up and down, left and right.
        const float w = float(r.Width()), h = float(r.Height());
        const float l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
        float p[6];
        if (v) {
            const float cx = l + w / 2, apex = part == kPartFirstArrow ? t + h / 4 : b - h / 4;
            const float base = part == kPartFirstArrow ? b - h / 4 : t + h / 4;
            const float q[6] = {cx, apex, l + w / 4, base, rr - w / 4, base};
            std::copy(q, q + 6, p);
        } else {
            const float cy = t + h / 2, apex = part == kPartFirstArrow ? l + w / 4 : rr - w / 4;
            const float base = part == kPartFirstArrow ? rr - w / 4 : l + w / 4;
            const float q[6] = {apex, cy, base, t + h / 4, base, b - h / 4};
            std::copy(q, q + 6, p);
        }
        context->SetColor(0xff646482u);
        context->Draw(cIKWDrawContext::kFillTri, p, 3);
    }
    if (L - 2 * A > 0) {
        context->SetColor(0xff9696beu);
        context->Fill(Offset(Oriented(v, A, L - A, 0, thick), a));
    }
    if (N > 0) {
        const cJNRect thumb = Offset(Oriented(v, A + T, A + T + N, 0, thick), a);
        if (!enabled) {
            context->SetColor(0xffbebebeu);
            context->Fill(thumb);
        } else if (mPressed == kPartThumb) {
            gfx2d::JNDrawRaisedRect(context, thumb, 0xffb4b4ffu, false, true);
        } else {
            gfx2d::JNDrawRaisedRect(context, thumb, mHover == kPartThumb ? 0xffdcdcffu : 0xffc8c8ffu, true,
                                    true);
        }
    }
}

bool cKWWinScrollbar2::KWPaint() {
    if (mDirty != 0)
        CalcPositions();
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    if (mpArrows != nullptr || mpContainer != nullptr || mpThumb != nullptr)
        paint_images(context, mAreaToDrawTo);
    else
        paint_flat(context, mAreaToDrawTo);
    return true;
}
