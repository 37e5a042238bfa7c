#include "ui/controls/scroll_bar.h"

#include <algorithm>

#include "gfx2d/buffer/kw_buffer_interface.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/host/win_clock.h"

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
        limits = cJNRect(3 * tw, th, 65535, th);
    else if (mDirection == kDirectionVertical)
        limits = cJNRect(tw, 3 * th, tw, 65535);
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
    mFrames = cJNRect(frames.left, frames.top, frames.left + 6 * fw, frames.bottom);
    mCell = cJNRect(frames.left, frames.top, frames.left + fw, frames.top + fh);
    if (mDirection == kDirectionVertical) {
        // The vertical set lies six frames further right, when the image holds it; an image of one
        // set serves both orientations.
        const cJNRect vertical(mFrames.left + 6 * fw, mFrames.top, mFrames.right + 6 * fw, mFrames.bottom);
        if (vertical.right <= whole.right && fw > 0)
            mFrames = vertical;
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
    const int32 fw = mCell.Width();
    return cJNRect(mFrames.left + index * fw, mFrames.top, mFrames.left + (index + 1) * fw, mFrames.top + mCell.Height());
}

bool cKWWinScrollbar::CalculateAllMetrics() {
    if (mDirection == kDirectionHorizontal) {
        mTrackStart = GetPrevNextButtonWidth();
        mTrackEnd = GetW() - GetPrevNextButtonWidth() - GetThumbWidth();
    } else {
        mTrackStart = GetPrevNextButtonHeight();
        mTrackEnd = GetH() - GetPrevNextButtonHeight() - GetThumbHeight();
    }
    CalculateThumbPosition();
    InvalidateSelf();
    return true;
}

uint32 cKWWinScrollbar::LineStep() const {
    return mLineCount == 0 ? 0 : uint32(int64(mMaximum) - mMinimum) / mLineCount;
}

uint32 cKWWinScrollbar::PageStep() const {
    return mPageCount == 0 ? 0 : uint32(int64(mMaximum) - mMinimum + 1) / mPageCount;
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
    else if (c < mThumbPosition + t)
        part = kPartThumb;
    else if (c >= length - a)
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

bool cKWWinScrollbar::KWOnMouseUpL(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return true;
    KWReleaseCapture();
    if (mPressedPart == kPartThumb) {
        float p = 0.0f;
        ConvertCursorPositionToPercentage(p, x, y);
        SetPercentage(p);
    }
    mPressedPart = kPartNone;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinScrollbar::KWPaint() {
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
        const int32 bw = GetPrevNextButtonWidth();
        const int32 bh = GetPrevNextButtonHeight();
        const cJNRect previous(a.left, a.top, a.left + bw, a.top + bh);
        const cJNRect next = horizontal ? cJNRect(a.right - bw, a.top, a.right, a.top + bh)
                                        : cJNRect(a.left, a.bottom - bh, a.left + bw, a.bottom);
        const cJNRect track = horizontal ? cJNRect(a.left + bw, a.top, a.right - bw, a.top + bh)
                                         : cJNRect(a.left, a.top + bh, a.left + bw, a.bottom - bh);
        const cJNRect thumb(a.left + mThumbRect.left, a.top + mThumbRect.top,
                            a.left + mThumbRect.left + GetThumbWidth(), a.top + mThumbRect.top + GetThumbHeight());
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
