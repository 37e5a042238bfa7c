#include "ui/controls/scroll_bar.h"

#include <algorithm>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_clock.h"
#include "ui/controls/pointer_position.h"
#include "util/base/int32_range.h"

namespace {

// A rectangle of 64-bit sums, each held to the int32 range.
cJNRect BarRect(int64 left, int64 top, int64 right, int64 bottom) {
    return cJNRect(JNSaturateToInt32(left), JNSaturateToInt32(top), JNSaturateToInt32(right),
                   JNSaturateToInt32(bottom));
}

} // namespace

cIKWUnknown* cKWWinScrollbar::CreateNewObject() {
    return static_cast<cIKWWinScrollbarControl*>(new cKWWinScrollbar);
}

cKWWinScrollbar::cKWWinScrollbar() {
    mFlags &= ~uint32(kWinFlagAcceptFocus);
    mEndInset = 0;
    CalculateAllMetrics();
}

bool cKWWinScrollbar::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIScrollbar) {
        *out = static_cast<cIKWWinScrollbarControl*>(this);
        AddRef();
        return true;
    }
    return cKWWinSlider::QueryInterface(iid, out);
}

bool cKWWinScrollbar::SetValue(int32 value) {
    if (cKWWinSlider::SetValue(value))
        return true;
    // Refused: a change under way, or the value already shown. A new range keeps the thumb's
    // fraction of the track, so the value shown may be rounded from a fraction up to half a step
    // away from its own, and the thumb then stands off the place its owner's view is at (a list box
    // that lost an entry, a text edit made taller). Owners set their value after every new range:
    // the thumb goes to that value's place, without a message, as the value is the same. Not while
    // the thumb is held: there it follows the pointer.
    if (mBusy || mPressedPart == kPartThumb || mMaximum <= mMinimum)
        return false;
    const int32 shown = std::max(std::min(value, mMaximum), mMinimum);
    const float exact = percentage_of(shown);
    if (shown == GetValue() && exact != mPercentage) {
        mPercentage = exact;
        CalculateThumbPosition();
        InvalidateSelfAndParents();
    }
    return false;
}

bool cKWWinScrollbar::SetMinMax(int32 minimum, int32 maximum) {
    SetMinimumValue(minimum);
    SetMaximumValue(maximum);
    return true;
}

bool cKWWinScrollbar::GetMinMax(int32& minimum, int32& maximum) const {
    minimum = mMinimum;
    maximum = mMaximum;
    return true;
}

bool cKWWinScrollbar::SetOrientation(int32 orientation) {
    mDirection = orientation == 1 || orientation == 2 ? uint32(orientation) : 0;
    return true;
}

int32 cKWWinScrollbar::GetOrientation() const {
    return int32(mDirection);
}

namespace {

// Whole steps of a range, never negative.
uint32 Count(int32 minimum, int32 maximum, int32 size) {
    const int64 count = (int64(maximum) - minimum) / size;
    return count < 0 ? 0 : uint32(std::min<int64>(count, UINT32_MAX));
}

} // namespace

bool cKWWinScrollbar::SetLineSize(int32 size) {
    if (size == 0)
        return false;
    mLineCount = Count(mMinimum, mMaximum, size);
    return CalculateAllMetrics();
}

int32 cKWWinScrollbar::GetLineSize() const {
    return mLineCount == 0 ? 0 : int32((int64(mMaximum) - mMinimum) / int64(mLineCount));
}

bool cKWWinScrollbar::SetPageSize(int32 size) {
    if (size == 0)
        return false;
    mPageCount = Count(mMinimum, mMaximum, size);
    return CalculateAllMetrics();
}

int32 cKWWinScrollbar::GetPageSize() const {
    return mPageCount == 0 ? 0 : int32((int64(mMaximum) - mMinimum + 1) / int64(mPageCount));
}

bool cKWWinScrollbar::SetLineAndPageCount(uint32 lines, uint32 pages) {
    mLineCount = lines != 0 ? lines : uint32(std::max<int64>(int64(mMaximum) - mMinimum, 0));
    mPageCount = pages != 0 ? pages : 1;
    return CalculateAllMetrics();
}

bool cKWWinScrollbar::GetLineAndPageCount(uint32& lines, uint32& pages) const {
    lines = mLineCount;
    pages = mPageCount;
    return true;
}

bool cKWWinScrollbar::ImageSetup(const cJNRect& rect, cIKWBuffer* image, int32) {
    return SetImage(image, &rect);
}

bool cKWWinScrollbar::GetImage(cJNRect& rect, cIKWBuffer*& image, int32& extra) const {
    rect = mCell;
    image = mpImage;
    extra = 0;
    return mpImage != nullptr;
}

bool cKWWinScrollbar::GetMinMaxInfo(cJNRect& limits) const {
    const int32 tw = GetThumbWidth();
    const int32 th = GetThumbHeight();
    if (mDirection == kDirectionHorizontal)
        limits = cJNRect(JNSaturateToInt32(3 * int64(tw)), th, 65535, th);
    else if (mDirection == kDirectionVertical)
        limits = cJNRect(tw, JNSaturateToInt32(3 * int64(th)), tw, 65535);
    else
        return false;
    return true;
}

bool cKWWinScrollbar::SetImage(cIKWBuffer* image, const cJNRect* rect) {
    if (image != nullptr)
        image->AddRef();
    if (mpImage != nullptr)
        mpImage->Release();
    mpImage = image;
    if (image == nullptr)
        return true;
    cJNRect whole;
    image->GetBufferArea(whole);
    cJNRect frames = whole;
    if (rect != nullptr) {
        frames = *rect;
    } else if (whole.Width() >= 12 * whole.Height() && whole.Height() > 0) {
        // A whole image that holds both sets of square frames: the horizontal set is its left half.
        frames.right = frames.left + whole.Width() / 2;
    }
    const int32 fw = frames.Width() / 6;
    const int32 fh = frames.Height();
    mFrames = cJNRect(frames.left, frames.top, JNSaturateToInt32(int64(frames.left) + 6 * int64(fw)), frames.bottom);
    mCell = cJNRect(frames.left, frames.top, JNSaturateToInt32(int64(frames.left) + fw),
                    JNSaturateToInt32(int64(frames.top) + fh));
    if (mDirection == kDirectionVertical) {
        // The vertical set lies six frames further right, when the image holds it; an image of one
        // set serves both orientations.
        const int64 right = int64(mFrames.right) + 6 * int64(fw);
        if (right <= whole.right && fw > 0)
            mFrames = cJNRect(int32(int64(mFrames.left) + 6 * int64(fw)), mFrames.top, int32(right), mFrames.bottom);
        SetW(fw);
        return true;
    }
    if (mDirection == kDirectionHorizontal) {
        SetH(fh);
        return true;
    }
    return false;
}

cJNRect cKWWinScrollbar::frame(int32 index) const {
    const int64 fw = mCell.Width();
    return BarRect(mFrames.left + index * fw, mFrames.top, mFrames.left + (index + 1) * fw,
                   int64(mFrames.top) + mCell.Height());
}

// Sizes and places along the bar are summed in 64 bits and held to the int32 range: a script may
// make a bar as long as the coordinate range, or as thick.
bool cKWWinScrollbar::CalculateAllMetrics() {
    if (mDirection == kDirectionHorizontal) {
        mTrackStart = GetPrevNextButtonWidth();
        mTrackEnd = JNSaturateToInt32(int64(GetW()) - GetPrevNextButtonWidth() - GetThumbWidth());
    } else {
        mTrackStart = GetPrevNextButtonHeight();
        mTrackEnd = JNSaturateToInt32(int64(GetH()) - GetPrevNextButtonHeight() - GetThumbHeight());
    }
    CalculateThumbPosition();
    InvalidateSelf();
    return true;
}

uint32 cKWWinScrollbar::LineStep() const {
    return mLineCount == 0 ? 0 : uint32(int64(mMaximum) - mMinimum) / mLineCount;
}

uint32 cKWWinScrollbar::PageStep() const {
    // Divided before it is narrowed: the widest range plus one is 2^32, which 32 bits hold as 0.
    if (mPageCount == 0)
        return 0;
    return uint32(std::clamp<int64>((int64(mMaximum) - mMinimum + 1) / int64(mPageCount), 0, UINT32_MAX));
}

void cKWWinScrollbar::move_by(int64 delta) {
    const int64 wanted = std::clamp<int64>(int64(GetValue()) + delta, INT32_MIN, INT32_MAX);
    SetValue(int32(wanted));
}

void cKWWinScrollbar::MoveLinePrevious() {
    if (mLineCount != 0)
        move_by(-int64(LineStep()));
}

void cKWWinScrollbar::MoveLineNext() {
    if (mLineCount != 0)
        move_by(int64(LineStep()));
}

void cKWWinScrollbar::MovePagePrevious() {
    if (mPageCount != 0)
        move_by(-int64(PageStep()));
}

void cKWWinScrollbar::MovePageNext() {
    if (mPageCount != 0)
        move_by(int64(PageStep()));
}

void cKWWinScrollbar::step(int32 part) {
    switch (part) {
    case kPartPrevious:
        MoveLinePrevious();
        break;
    case kPartNext:
        MoveLineNext();
        break;
    case kPartPagePrevious:
        MovePagePrevious();
        break;
    case kPartPageNext:
        MovePageNext();
        break;
    default:
        break;
    }
}

namespace {

uint32 Fraction(uint32 count, int32 value, int32 minimum, int32 maximum) {
    if (count <= 1 || maximum == minimum)
        return 0;
    const float f = float(count - 1) * float(int64(value) - minimum) / float(int64(maximum) - minimum);
    // A count near 2^32 rounds up in single precision: the last line is count - 1.
    return f <= 0.0f ? 0 : f >= float(count - 1) ? count - 1 : uint32(f);
}

int32 ValueOf(uint32 count, uint32 n, int32 minimum, int32 maximum) {
    if (count <= 1)
        return minimum;
    // A line times the range can pass 64 bits; a line past the last stays in the int32 range.
    const __int128 value = __int128(minimum) + __int128(n) * (int64(maximum) - minimum) / int64(count - 1);
    return int32(std::clamp<__int128>(value, INT32_MIN, INT32_MAX));
}

} // namespace

uint32 cKWWinScrollbar::GetCurrentLine() const {
    return Fraction(mLineCount, GetValue(), mMinimum, mMaximum);
}

int32 cKWWinScrollbar::GetValueOfGivenLine(uint32 line) const {
    return ValueOf(mLineCount, line, mMinimum, mMaximum);
}

uint32 cKWWinScrollbar::GetCurrentPage() const {
    return Fraction(mPageCount, GetValue(), mMinimum, mMaximum);
}

int32 cKWWinScrollbar::GetValueOfGivenPage(uint32 page) const {
    return ValueOf(mPageCount, page, mMinimum, mMaximum);
}

bool cKWWinScrollbar::DoCursorPositionHitTest(tScrollHitTestResult& part, int32 x, int32 y) {
    part = kPartNone;
    if (x < 0 || y < 0 || x >= GetW() || y >= GetH())
        return false;
    const bool horizontal = mDirection == kDirectionHorizontal;
    const int32 c = horizontal ? x : y;
    const int32 a = horizontal ? GetPrevNextButtonWidth() : GetPrevNextButtonHeight();
    const int32 t = horizontal ? GetThumbWidth() : GetThumbHeight();
    const int32 length = horizontal ? GetW() : GetH();
    if (c < a)
        part = kPartPrevious;
    else if (c < mThumbPosition)
        part = kPartPagePrevious;
    else if (c < int64(mThumbPosition) + t)
        part = kPartThumb;
    else if (c >= int64(length) - a)
        part = kPartNext;
    else
        part = kPartPageNext;
    return true;
}

bool cKWWinScrollbar::KWOnMouseDownL(int32 x, int32 y, uint32) {
    tScrollHitTestResult part = kPartNone;
    if (!DoCursorPositionHitTest(part, x, y))
        return true;
    mPressedPart = part;
    mCursorOverPressedPart = true;
    KWSetCapture();
    if (!KWAmCapturing()) {
        mPressedPart = kPartNone;
        return true;
    }
    mRepeatStart = nKWWinHost::NowMilliseconds();
    InvalidateSelfAndParents();
    step(part);
    return true;
}

bool cKWWinScrollbar::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return true;
    if (mPressedPart == kPartThumb) {
        float p = 0.0f;
        ConvertCursorPositionToPercentage(p, x, y);
        SetPercentage(p);
        return true;
    }
    tScrollHitTestResult part = kPartNone;
    DoCursorPositionHitTest(part, x, y);
    const bool over = part != kPartNone && part == mPressedPart;
    if (over != mCursorOverPressedPart) {
        mCursorOverPressedPart = over;
        InvalidateSelfAndParents();
    }
    return true;
}

// The capture taken away while a part is held (a modal window, the game losing the focus) ends the
// press as a release elsewhere would: the arrow no longer shows pressed and nothing repeats. The
// bar's parent taking the capture back between the presses it hands on (a dropped list) keeps the
// press going.
bool cKWWinScrollbar::KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) {
    const bool parentTakesItBack = next != nullptr && next == GetParentWin();
    if (mPressedPart != kPartNone && next != static_cast<cIKWWin*>(this) && !parentTakesItBack) {
        mPressedPart = kPartNone;
        InvalidateSelfAndParents();
    }
    return cKWWinSlider::KWOnCaptureChanged(previous, next);
}

bool cKWWinScrollbar::KWOnMouseUpL(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return true;
    const int32 pressed = mPressedPart; // letting go of the capture ends the press
    KWReleaseCapture();
    if (pressed == kPartThumb) {
        float p = 0.0f;
        ConvertCursorPositionToPercentage(p, x, y);
        SetPercentage(p);
    }
    mPressedPart = kPartNone;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinScrollbar::KWPaint() {
    // Whether the pointer is over the held part is asked again of the pointer as it is now: the
    // bar may have moved or changed from under a pointer that stayed still (its owner laying out
    // again as the value changes, the thumb reaching a held track), and no mouse move told it so.
    if (mPressedPart >= kPartPrevious && mPressedPart <= kPartPageNext && KWAmCapturing()) {
        int32 x = 0, y = 0;
        if (nKWControls::PointerPosition(this, x, y)) {
            tScrollHitTestResult part = kPartNone;
            DoCursorPositionHitTest(part, x, y);
            mCursorOverPressedPart = part != kPartNone && part == mPressedPart;
        }
    }
    const bool repeating = mPressedPart >= kPartPrevious && mPressedPart <= kPartPageNext && KWAmCapturing() &&
                           mCursorOverPressedPart;
    if (repeating) {
        const uint32 now = nKWWinHost::NowMilliseconds();
        if (now - mRepeatStart > kRepeatMilliseconds) {
            step(mPressedPart);
            mRepeatStart = now;
        }
    }
    cIKWDrawContext* context = GetDrawContext();
    if (context != nullptr) {
        const cJNRect a = *GetAreaToDrawTo();
        const bool horizontal = mDirection == kDirectionHorizontal;
        const int64 bw = GetPrevNextButtonWidth();
        const int64 bh = GetPrevNextButtonHeight();
        const int64 l = a.left, t = a.top, r = a.right, b = a.bottom;
        const cJNRect previous = BarRect(l, t, l + bw, t + bh);
        const cJNRect next = horizontal ? BarRect(r - bw, t, r, t + bh) : BarRect(l, b - bh, l + bw, b);
        const cJNRect track = horizontal ? BarRect(l + bw, t, r - bw, t + bh) : BarRect(l, t + bh, l + bw, b - bh);
        const int64 x = l + mThumbRect.left, y = t + mThumbRect.top;
        const cJNRect thumb = BarRect(x, y, x + GetThumbWidth(), y + GetThumbHeight());
        if (mpImage == nullptr) {
            const uint32 fill = GetFillColorRGB() & 0x00ffffffu;
            context->SetColor(0xff000000u | fill);
            context->Fill(previous);
            context->Fill(next);
            context->SetColor(0xff000000u | (~fill & 0x00ffffffu));
            context->Fill(track);
            context->SetColor(0xff000000u | fill);
            context->Fill(thumb);
        } else {
            // The capture taken away ends the press (KWOnCaptureChanged), so the arrow comes up.
            const bool previousDown = mPressedPart == kPartPrevious;
            const bool nextDown = mPressedPart == kPartNext;
            context->Blt(mpImage, frame(previousDown ? 1 : 0), previous);
            if (track.right > track.left && track.bottom > track.top)
                context->BltTiled(mpImage, frame(3), track, 0, 0);
            context->Blt(mpImage, frame(nextDown ? 5 : 4), next);
            context->Blt(mpImage, frame(2), thumb);
        }
    }
    if (repeating)
        InvalidateSelfAndParents();
    return true;
}
