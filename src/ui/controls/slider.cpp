#include "ui/controls/slider.h"

#include <algorithm>
#include <cmath>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "util/base/int32_range.h"

namespace {

// A rectangle of 64-bit sums, each held to the int32 range.
cJNRect SliderRect(int64 left, int64 top, int64 right, int64 bottom) {
    return cJNRect(JNSaturateToInt32(left), JNSaturateToInt32(top), JNSaturateToInt32(right),
                   JNSaturateToInt32(bottom));
}

} // namespace

cIKWUnknown* cKWWinSlider::CreateNewObject() {
    return static_cast<cIKWWin*>(new cKWWinSlider);
}

cKWWinSlider::cKWWinSlider() {
    mFlags &= ~uint32(kWinFlagAcceptFocus);
    cKWWinSlider::SetArea(0, 0, 32, 96);
}

cKWWinSlider::~cKWWinSlider() {
    if (mpImage != nullptr)
        mpImage->Release();
}

bool cKWWinSlider::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kISlider) {
        *out = static_cast<cIKWWinSliderControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

int32 cKWWinSlider::GetValue() const {
    // In single precision, as the thumb's place is worked out, while both ends lie within 2^22 of 0:
    // there a float holds every value and the half added to it, so each value set comes back, and
    // a thumb halfway between two values (0.7 of a track over 0..5) takes the upper one. Wider ends
    // are worked out in double precision, where a float would lose the value set. The half rounds
    // upward on negative ranges too.
    constexpr int32 kSingleLimit = 1 << 22;
    if (mMinimum >= -kSingleLimit && mMaximum <= kSingleLimit && mMaximum >= -kSingleLimit &&
        mMinimum <= kSingleLimit) {
        const float value = float(mMinimum) + mPercentage * float(mMaximum - mMinimum);
        return int32(std::floor(value + 0.5f));
    }
    const double value = double(mMinimum) + double(mPercentage) * (double(mMaximum) - double(mMinimum));
    return int32(std::clamp(std::floor(value + 0.5), double(INT32_MIN), double(INT32_MAX)));
}

void cKWWinSlider::notify(uint32 code) {
    SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, code, GetID(), 0);
}

bool cKWWinSlider::SetValue(int32 value) {
    if (mBusy)
        return false;
    // Only the value the bar already shows is refused. One beyond an end is taken to that end and
    // reported, also when the bar stands there already: a step past the end is told as every step.
    if (value == GetValue())
        return false;
    // To the maximum first, then to the minimum: an inverted range keeps the minimum.
    value = std::max(std::min(value, mMaximum), mMinimum);
    // The target may close the slider when told; it stays until this call is done with it.
    cBusyScope alive(this);
    mBusy = true;
    mPercentage = percentage_of(value);
    CalculateThumbPosition();
    notify(kValueChanged);
    mBusy = false;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSlider::SetPercentage(float percentage) {
    if (mBusy)
        return false;
    if (std::isnan(percentage))
        return false;
    percentage = std::clamp(percentage, 0.0f, 1.0f);
    if (percentage == mPercentage)
        return false;
    cBusyScope alive(this);
    mBusy = true;
    mPercentage = percentage;
    CalculateThumbPosition();
    notify(kValueChanged);
    mBusy = false;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSlider::SetMinimumValue(int32 value) {
    mMinimum = value;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSlider::SetMaximumValue(int32 value) {
    mMaximum = value;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSlider::SetDirection(uint32 direction) {
    mDirection = direction;
    return true;
}

bool cKWWinSlider::SetImage(cIKWBuffer* image, const cJNRect* rect) {
    if (image != nullptr)
        image->AddRef();
    if (mpImage != nullptr)
        mpImage->Release();
    mpImage = image;
    if (image == nullptr) {
        mCell = cJNRect(0, 0, 16, 16);
        if (is_vertical())
            SetW(16);
        else
            SetH(16);
        return true;
    }
    cJNRect work;
    if (rect != nullptr)
        work = *rect;
    else
        image->GetBufferArea(work);
    if (mDirection == kDirectionVertical) {
        mCell = cJNRect(work.left, work.top, work.right, JNSaturateToInt32(int64(work.top) + work.Height() / 4));
        SetW(mCell.Width());
    } else if (mDirection == kDirectionHorizontal) {
        mCell = cJNRect(work.left, work.top, JNSaturateToInt32(int64(work.left) + work.Width() / 4), work.bottom);
        SetH(mCell.Height());
    } else {
        return false;
    }
    return true;
}

int32 cKWWinSlider::GetThumbWidth() const {
    if (mpImage != nullptr)
        return mCell.Width();
    return mDirection == kDirectionHorizontal ? mArea.Height() : mArea.Width();
}

int32 cKWWinSlider::GetThumbHeight() const {
    if (mpImage != nullptr)
        return mCell.Height();
    return mDirection == kDirectionHorizontal ? mArea.Height() : mArea.Width();
}

// The track's ends, the thumb and the pointer are worked out in 64 bits and held to the int32 range:
// a script may make a slider as long as the coordinate range, or turn its area inside out.
bool cKWWinSlider::CalculateAllMetrics() {
    if (is_vertical()) {
        mTrackStart = JNSaturateToInt32(int64(GetH()) - GetThumbHeight() - mEndInset);
        mTrackEnd = mEndInset;
    } else {
        mTrackStart = mEndInset;
        mTrackEnd = JNSaturateToInt32(int64(GetW()) - GetThumbWidth() - mEndInset);
    }
    CalculateThumbPosition();
    InvalidateSelf();
    return true;
}

void cKWWinSlider::CalculateThumbPosition() {
    if (mMaximum == mMinimum) {
        mThumbPosition = mTrackStart;
    } else {
        // The product in single precision, as always; on a track longer than a float holds exactly
        // it may round past the track's end, where the thumb stops.
        const float moved = mPercentage * float(int64(mTrackEnd) - mTrackStart);
        mThumbPosition = int32(std::clamp<int64>(int64(mTrackStart) + int64(moved), std::min(mTrackStart, mTrackEnd),
                                                 std::max(mTrackStart, mTrackEnd)));
    }
    const int32 tw = GetThumbWidth();
    const int32 th = GetThumbHeight();
    if (is_vertical()) {
        const int32 left = GetW() / 2 - tw / 2;
        mThumbRect = cJNRect(left, mThumbPosition, JNSaturateToInt32(int64(left) + tw),
                             JNSaturateToInt32(int64(mThumbPosition) + th));
    } else {
        const int32 top = GetH() / 2 - th / 2;
        mThumbRect = cJNRect(mThumbPosition, top, JNSaturateToInt32(int64(mThumbPosition) + tw),
                             JNSaturateToInt32(int64(top) + th));
    }
}

bool cKWWinSlider::ConvertCursorPositionToPercentage(float& out, int32 x, int32 y) {
    const int64 along = is_vertical() ? int64(y) - GetThumbHeight() / 2 : int64(x) - GetThumbWidth() / 2;
    const int64 low = std::min(mTrackStart, mTrackEnd);
    const int64 high = std::max(mTrackStart, mTrackEnd);
    const int64 c = std::clamp(along, low, high);
    const int64 length = int64(mTrackEnd) - mTrackStart - 2 * int64(mEndInset);
    // A track without length has only one position.
    out = length == 0 ? 0.0f : float(c - mTrackStart) / float(length);
    return true;
}

bool cKWWinSlider::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    CalculateAllMetrics();
    return cKWWin::Init();
}

bool cKWWinSlider::Shutdown() {
    if (mpImage != nullptr) {
        mpImage->Release();
        mpImage = nullptr;
    }
    return cKWWin::Shutdown();
}

bool cKWWinSlider::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    if (mpImage != nullptr) {
        if (mDirection == kDirectionVertical)
            right = JNSaturateToInt32(int64(left) + mCell.Width());
        else if (mDirection == kDirectionHorizontal)
            bottom = JNSaturateToInt32(int64(top) + mCell.Height());
    }
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    CalculateAllMetrics();
    return done;
}

bool cKWWinSlider::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect a = *GetAreaToDrawTo();
    if (mpImage != nullptr) {
        const int64 cw = mCell.Width();
        const int64 ch = mCell.Height();
        auto cell = [&](int64 i) {
            return is_vertical() ? SliderRect(mCell.left, mCell.top + i * ch, mCell.right, mCell.bottom + i * ch)
                                 : SliderRect(mCell.left + i * cw, mCell.top, mCell.right + i * cw, mCell.bottom);
        };
        if (is_vertical()) {
            context->Blt(mpImage, cell(0), SliderRect(a.left, a.top, a.left + cw, a.top + ch));
            context->BltTiled(mpImage, cell(1), SliderRect(a.left, a.top + ch, a.left + cw, a.bottom - ch), 0, 0);
            context->Blt(mpImage, cell(2), SliderRect(a.left, a.bottom - ch, a.left + cw, a.bottom));
        } else {
            context->Blt(mpImage, cell(0), SliderRect(a.left, a.top, a.left + cw, a.top + ch));
            context->BltTiled(mpImage, cell(1), SliderRect(a.left + cw, a.top, a.right - cw, a.top + ch), 0, 0);
            context->Blt(mpImage, cell(2), SliderRect(a.right - cw, a.top, a.right, a.top + ch));
        }
        const int64 x = int64(a.left) + mThumbRect.left, y = int64(a.top) + mThumbRect.top;
        context->Blt(mpImage, cell(3), SliderRect(x, y, x + cw, y + ch));
        return true;
    }
    const uint32 fill = 0xff000000u | GetFillColorRGB();
    context->SetColor(fill);
    context->Fill(a);
    context->SetColor(0xff000000u | ~fill);
    if (is_vertical())
        context->Line(JNSaturateToInt32(int64(a.left) + GetW() / 2), JNSaturateToInt32(int64(a.top) + mEndInset),
                      JNSaturateToInt32(int64(a.right) - GetW() / 2),
                      JNSaturateToInt32(int64(a.bottom) - mEndInset - 1));
    else
        context->Line(JNSaturateToInt32(int64(a.left) + mEndInset), JNSaturateToInt32(int64(a.top) + GetH() / 2),
                      JNSaturateToInt32(int64(a.right) - mEndInset), JNSaturateToInt32(int64(a.top) + GetH() / 2));
    const int64 x = int64(a.left) + mThumbRect.left, y = int64(a.top) + mThumbRect.top;
    context->Fill(SliderRect(x, y, x + GetThumbWidth(), y + GetThumbHeight()));
    return true;
}

bool cKWWinSlider::KWOnKeyDown(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinSlider::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}

bool cKWWinSlider::KWOnMouseDownL(int32 x, int32 y, uint32) {
    KWSetCapture();
    if (!KWAmCapturing())
        return false;
    mDragging = true;
    float p = 0.0f;
    ConvertCursorPositionToPercentage(p, x, y);
    SetPercentage(p);
    return true;
}

bool cKWWinSlider::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return false;
    float p = 0.0f;
    ConvertCursorPositionToPercentage(p, x, y);
    SetPercentage(p);
    return true;
}

bool cKWWinSlider::KWOnMouseUpL(int32 x, int32 y, uint32) {
    if (!KWAmCapturing())
        return false;
    mDragging = false;
    KWReleaseCapture();
    float p = 0.0f;
    ConvertCursorPositionToPercentage(p, x, y);
    SetPercentage(p);
    notify(kDragEnded);
    return true;
}

// The capture taken away mid-drag (the game losing the focus, a modal window taking the mouse): the
// release goes elsewhere, so the drag ends here with what the release would tell, the thumb staying
// where the last move left it. A target that applies a setting once the thumb is let go hears it.
bool cKWWinSlider::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next == static_cast<cIKWWin*>(this) || !mDragging)
        return false;
    mDragging = false;
    notify(kDragEnded);
    return false;
}
