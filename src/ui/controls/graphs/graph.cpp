#include "ui/controls/graphs/graph.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/graph_fonts.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/graph_ticks.h"
#include "ui/controls/graphs/rotate_blt.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kLockFill = 0x8001, kLockLine = 0x8004, kLockOutline = 0x8008, kLockCopy = 0x8010,
                 kLockTurn = 0x8020;

// Truncation toward zero that gives a defined answer for every float.
int32 TruncPixel(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483520.0f)
        return INT32_MIN;
    return int32(v);
}

// A buffer lock held for a scope when the buffer was not locked already.
class cScopedLock {
public:
    cScopedLock(cIKWBuffer* b, uint32 flags) : mpBuffer(b), mFlags(flags) {
        if (b == nullptr)
            return;
        if (b->IsLocked()) {
            mOk = true;
            return;
        }
        mOk = mLocked = b->Lock(flags);
    }
    ~cScopedLock() {
        if (mLocked)
            mpBuffer->Unlock(mFlags);
    }
    cScopedLock(const cScopedLock&) = delete;
    cScopedLock& operator=(const cScopedLock&) = delete;
    explicit operator bool() const { return mOk; }

private:
    cIKWBuffer* mpBuffer;
    uint32 mFlags;
    bool mOk = false;
    bool mLocked = false;
};

} // namespace

cKWGraph::cKWGraph() {
    uint32 key = 0;
    if (nKWWinHost::Graphics().ConvertRGBValueToNative(key, 255, 0, 255))
        mColorKey = key;
}

cKWGraph::~cKWGraph() {
    cKWGraph::Shutdown();
}

bool cKWGraph::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWGraphIID) {
        *out = static_cast<cIKWGraph*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWGraph::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    mFlags |= kWinFlagPBuff;
    return cKWWin::Init();
}

bool cKWGraph::Shutdown() {
    // An item added more than once is listed (and drawn) each time but destroyed once.
    std::sort(mItems.begin(), mItems.end());
    mItems.erase(std::unique(mItems.begin(), mItems.end()), mItems.end());
    for (DynamicGraphObject* item : mItems)
        delete item;
    mItems.clear();
    nKWControls::DropRef(mpTitleFont);
    nKWControls::DropRef(mpBackgroundPattern);
    nKWControls::DropRef(mpGraphAreaPattern);
    for (int a = 0; a < 2; ++a) {
        nKWControls::DropRef(mpLabelFont[a]);
        nKWControls::DropRef(mpTickFont[a]);
    }
    mHitTestData.clear();
    mFontsLoaded = false;
    if (!GetFlag(kWinFlagInit))
        return true;
    return cKWWin::Shutdown();
}

bool cKWGraph::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool result = cKWWin::SetArea(left, top, right, bottom);
    InvalidateSelfAndParents();
    return result;
}

bool cKWGraph::changed(bool done) {
    if (done)
        InvalidateSelfAndParents();
    return done;
}

bool cKWGraph::KWPaint() {
    // A chart draws in its own buffer's coordinates. Without that buffer (a window of no size has
    // none) the window would draw into its parent's buffer or the screen, over whatever lies there.
    cIKWBuffer* own = GetPrivateBuffer();
    if (own == nullptr || GetBufferToDrawTo() != own)
        return true;
    // The chart's drawing writes into the buffer's pixels past the draw context (flood fills,
    // turned labels, glyphs): given a clip smaller than the window, it draws whole into a copy of
    // its buffer, and only the part inside the clip is copied back through the context.
    cIKWDrawContext* context = GetDrawContext();
    if (context != nullptr) {
        const cJNRect clip = context->GetClipRect();
        const cJNPoint origin = context->GetOrigin();
        const int32 w = GetW(), h = GetH();
        const bool whole = clip.left <= origin.x && clip.top <= origin.y && int64(clip.right) >= int64(origin.x) + w &&
                           int64(clip.bottom) >= int64(origin.y) + h;
        if (!whole) {
            const cJNRect area(0, 0, w, h);
            // A buffer of the same kind as the window's own, so that what lands inside the clip is
            // what the whole paint draws there.
            nJNSysServ::tDrawSystem drawSystem;
            cJNAutoRefCount<cIKWBuffer> copy;
            if (!drawSystem ||
                !drawSystem->CreatePrivateBuffer(copy.AsPPTypeParam(), w, h, own->GetColorType().type) || !copy)
                return true;
            if (copy->Lock(kLockCopy)) {
                copy->Blt(own, area, area, nullptr);
                copy->Unlock(kLockCopy);
            }
            CompleteRedraw(copy.get());
            context->Blt(copy.get(), area, area);
            return true;
        }
    }
    CompleteRedraw(nullptr);
    return true;
}

bool cKWGraph::KWOnMouseDownL(int32, int32, uint32) {
    KWSetCapture();
    return true;
}

bool cKWGraph::KWOnMouseUpL(int32, int32, uint32) {
    if (KWAmCapturing())
        KWReleaseCapture();
    return true;
}

bool cKWGraph::KWOnMouseMove(int32, int32, uint32) {
    return true;
}

// ---- Setters ----

bool cKWGraph::IsAutoNumber(float v) {
    return v == kAutoNumber;
}

void cKWGraph::set_font(cIKWFont*& held, uint32& heldColour, cIKWFont* font, uint32 colour) {
    if (font != held)
        nKWControls::ExchangeRef(held, font);
    if (colour != kUnsetColor)
        heldColour = colour;
}

bool cKWGraph::SetBackgroundFill(bool on) {
    mBackgroundFill = on;
    return changed();
}
bool cKWGraph::SetBackgroundOutline(bool on) {
    mBackgroundOutline = on;
    return changed();
}
bool cKWGraph::SetBackgroundFillColor(uint32 colour) {
    mBackgroundFillColor = colour;
    return changed();
}
bool cKWGraph::SetBackgroundOutlineColor(uint32 colour) {
    mBackgroundOutlineColor = colour;
    return changed();
}
bool cKWGraph::SetBackgroundPattern(cIKWBuffer* pattern) {
    nKWControls::ExchangeRef(mpBackgroundPattern, pattern);
    return changed();
}
bool cKWGraph::SetGraphAreaOutlineAndFill(bool outline, bool fill) {
    mGraphAreaOutline = outline;
    mGraphAreaFill = fill;
    return changed();
}
bool cKWGraph::SetGraphAreaOutlineColor(uint32 colour) {
    mGraphAreaOutlineColor = colour;
    return changed();
}
bool cKWGraph::SetGraphAreaFillColor(uint32 colour) {
    mGraphAreaFillColor = colour;
    return changed();
}
bool cKWGraph::SetGraphBackgroundPattern(cIKWBuffer* pattern) {
    nKWControls::ExchangeRef(mpGraphAreaPattern, pattern);
    return changed();
}
bool cKWGraph::SetGraphArea(const cJNRect& area) {
    if (area.left == kAutoRect) {
        mGraphArea = area;
        return changed();
    }
    auto limit = [](int32 v) { return std::clamp(v, -kPixelLimit, kPixelLimit); };
    mGraphArea = cJNRect(limit(area.left), limit(area.top), limit(area.right), limit(area.bottom));
    return changed();
}
bool cKWGraph::GetGraphArea(cJNRect& area) {
    area = mGraphArea;
    return true;
}
bool cKWGraph::SetAxisMinValue(Axis axis, float value) {
    mMin[axis & 1] = value;
    return changed();
}
bool cKWGraph::SetAxisMaxValue(Axis axis, float value) {
    mMax[axis & 1] = value;
    return changed();
}
bool cKWGraph::SetAxisZeroPosition(Axis axis, int32 pixel) {
    mZero[axis & 1] = pixel;
    return changed();
}
bool cKWGraph::SetAxisLineColor(uint32 colour) {
    mAxisLineColor = colour;
    return changed();
}
bool cKWGraph::SetAxisLabel(Axis axis, const cJNString& text, bool automaticPosition) {
    mLabel[axis & 1] = text;
    if (automaticPosition)
        mLabelRect[axis & 1] = cJNRect(kAutoRect, 0, 0, 0);
    return changed();
}
bool cKWGraph::SetAxisLabelPosition(Axis axis, const cJNRect& rect) {
    mLabelRect[axis & 1] = rect;
    return changed();
}
bool cKWGraph::SetAxisLabelFont(Axis axis, cIKWFont* font, uint32 colour) {
    set_font(mpLabelFont[axis & 1], mLabelColor[axis & 1], font, colour);
    return changed();
}
bool cKWGraph::SetAxisLabelRotation(Axis axis, GraphRotation rotation) {
    mLabelRotation[axis & 1] = rotation;
    return changed();
}
bool cKWGraph::SetMajorTickUsage(Axis axis, Usage usage) {
    mMajorTicks[axis & 1] = usage != 0;
    return changed();
}
bool cKWGraph::SetMajorTickSpacing(Axis axis, float spacing) {
    mMajorSpacing[axis & 1] = spacing;
    return changed();
}
bool cKWGraph::SetMajorTickGridUsage(Axis axis, Usage usage) {
    mMajorGrid[axis & 1] = usage != 0;
    return changed();
}
bool cKWGraph::SetMajorTickDecimalPlaces(Axis axis, int32 places) {
    mDecimalPlaces[axis & 1] = int8(std::clamp(places, 0, 9));
    return changed();
}
bool cKWGraph::SetMajorTickLength(Axis axis, int32 length) {
    mMajorLength[axis & 1] = std::clamp(length, -kPixelLimit, kPixelLimit);
    return changed();
}
bool cKWGraph::SetAxisTickFont(Axis axis, cIKWFont* font, uint32 colour) {
    set_font(mpTickFont[axis & 1], mTickFontColor[axis & 1], font, colour);
    return changed();
}
bool cKWGraph::SetAxisTickTextDrawing(Axis axis, Usage usage) {
    mTickText[axis & 1] = usage != 0;
    return changed();
}
bool cKWGraph::SetTickColor(uint32 colour) {
    mTickColor = colour;
    return changed();
}
bool cKWGraph::SetMinorTickUsage(Axis axis, Usage usage) {
    mMinorTicks[axis & 1] = usage == 1;
    return changed();
}
bool cKWGraph::SetMinorTickSpacing(Axis axis, float spacing) {
    mMinorSpacing[axis & 1] = spacing;
    return changed();
}
bool cKWGraph::SetMinorTickGridUsage(Axis axis, Usage usage) {
    mMinorGrid[axis & 1] = usage == 1;
    return changed();
}
bool cKWGraph::SetMinorTickLength(Axis axis, int32 length) {
    mMinorLength[axis & 1] = std::clamp(length, -kPixelLimit, kPixelLimit);
    return changed();
}
bool cKWGraph::SetTitle(const cJNString& text, bool automaticPosition) {
    mTitle = text;
    if (automaticPosition)
        mTitleRect = cJNRect(kAutoRect, 0, 0, 0);
    return changed();
}
bool cKWGraph::SetTitlePosition(const cJNRect& rect) {
    mTitleRect = rect;
    return changed();
}
bool cKWGraph::SetTitleFont(cIKWFont* font, uint32 colour) {
    set_font(mpTitleFont, mTitleColor, font, colour);
    return changed();
}

bool cKWGraph::SetMajorTickDivisions(Axis axis, uint32 divisions, bool atLeastFourPixels) {
    const Axis a = Axis(axis & 1);
    if (divisions == 0)
        return false;
    float spacing = (mMax[a] - mMin[a]) / float(divisions);
    if (atLeastFourPixels)
        spacing = PixelAmountToValueAmount(a, std::max(ValueAmountToPixelAmount(a, spacing), 4));
    mMajorSpacing[a] = spacing;
    return changed();
}

bool cKWGraph::SetMinorTickDivisions(Axis axis, uint32 divisions, bool atLeastTwoPixels) {
    const Axis a = Axis(axis & 1);
    if (divisions == 0)
        return false;
    float spacing = mMajorSpacing[a] / float(divisions);
    if (atLeastTwoPixels && ValueAmountToPixelAmount(a, spacing) < 2) {
        spacing = PixelAmountToValueAmount(a, 2);
        if (spacing > mMajorSpacing[a] * 0.5f)
            mMinorTicks[a] = false;
    }
    mMinorSpacing[a] = spacing;
    return changed();
}

bool cKWGraph::DoHitTest(const cJNPoint&, uint32&) {
    return false;
}

bool cKWGraph::AllocateHitTestData(uint32 bytes) {
    mHitTestData.assign(bytes, 0);
    return true;
}

// ---- Drawing primitives ----

bool cKWGraph::DrawLine(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, int32 colour, uint32 width) {
    cScopedLock lock(buffer, kLockLine);
    return lock && buffer->DrawLine(x1, y1, x2, y2, colour, width);
}

bool cKWGraph::DrawRectangleOutline(cIKWBuffer* buffer, const cJNRect& rect, uint32 colour, uint32 width) {
    return buffer != nullptr && gfx2d::DrawRectangleOutline(buffer, rect, colour, width);
}

bool cKWGraph::Fill(cIKWBuffer* buffer, uint32 colour, const cJNRect& rect, float) {
    cScopedLock lock(buffer, kLockFill);
    return lock && buffer->Fill(colour, rect, nullptr);
}

bool cKWGraph::Blt(cIKWBuffer* source, cIKWBuffer* target, const cJNRect& sourceRect, const cJNRect& targetRect) {
    if (source == nullptr)
        return false;
    cScopedLock lock(target, kLockCopy);
    return lock && target->Blt(source, sourceRect, targetRect, nullptr);
}

// ---- Overlay items ----

bool cKWGraph::AddDynamicGraphObject(DynamicGraphObject* item) {
    if (item == nullptr)
        return false;
    mItems.push_back(item);
    return changed();
}

bool cKWGraph::RemoveDynamicGraphObject(DynamicGraphObject* item) {
    const auto end = std::remove(mItems.begin(), mItems.end(), item);
    const bool found = end != mItems.end();
    mItems.erase(end, mItems.end());
    return changed(found);
}

template <class T> static T* AddItem(cKWGraph& graph) {
    T* item = new T;
    graph.AddDynamicGraphObject(item);
    return item;
}
MiscGraphTextInfo* cKWGraph::AddMiscGraphTextInfo() {
    return AddItem<MiscGraphTextInfo>(*this);
}
MiscGraphLine* cKWGraph::AddMiscGraphLine() {
    return AddItem<MiscGraphLine>(*this);
}
MiscGraphRect* cKWGraph::AddMiscGraphRect() {
    return AddItem<MiscGraphRect>(*this);
}
MiscGraphArrow* cKWGraph::AddMiscGraphArrow() {
    return AddItem<MiscGraphArrow>(*this);
}
MiscGraphPicture* cKWGraph::AddMiscGraphPicture() {
    return AddItem<MiscGraphPicture>(*this);
}

// ---- Conversions ----

int32 cKWGraph::extent(Axis a) const {
    return a == kAxisX ? mGraphArea.Width() : mGraphArea.Height();
}

float cKWGraph::units_per_pixel(Axis a) const {
    const float units = (mMax[a & 1] - mMin[a & 1]) / float(extent(a));
    return std::isfinite(units) && units != 0.0f ? units : 0.0f;
}

int32 cKWGraph::ValueToPixel(Axis axis, float value, bool clamp) {
    const Axis a = Axis(axis & 1);
    const float units = units_per_pixel(a);
    const int32 amount = units == 0.0f ? 0 : TruncPixel(value / units);
    int32 pixel = 0;
    if (a == kAxisX) {
        pixel = int32(std::clamp<int64>(int64(mZero[0]) + amount, INT32_MIN, INT32_MAX));
        if (clamp)
            pixel = std::clamp(pixel, std::min(mGraphArea.left, mGraphArea.right), std::max(mGraphArea.left, mGraphArea.right));
    } else {
        pixel = int32(std::clamp<int64>(int64(mZero[1]) - amount, INT32_MIN, INT32_MAX));
        if (clamp)
            pixel = std::clamp(pixel, std::min(mGraphArea.top, mGraphArea.bottom), std::max(mGraphArea.top, mGraphArea.bottom));
    }
    return pixel;
}

float cKWGraph::PixelToValue(Axis axis, int32 pixel, bool clamp) {
    const Axis a = Axis(axis & 1);
    const float units = units_per_pixel(a);
    // In 64 bits: a zero position far outside the area (a narrow range far from 0) and a pixel at
    // the other end of the range are more than the 32-bit range apart.
    const float pixels = a == kAxisX ? float(int64(pixel) - mZero[0]) : float(int64(mZero[1]) - pixel);
    // The range times the pixels, then over the extent: the area's ends and its middle come back as
    // the range's, where the rounded units per pixel missed them by a little. A product past the
    // float range is taken through the units per pixel instead.
    const float product = pixels * (mMax[a] - mMin[a]);
    float v = units == 0.0f ? 0.0f : std::isfinite(product) ? product / float(extent(a)) : pixels * units;
    if (clamp)
        v = std::clamp(v, std::min(mMin[a], mMax[a]), std::max(mMin[a], mMax[a]));
    return v;
}

int32 cKWGraph::ValueAmountToPixelAmount(Axis axis, float amount) {
    const float units = units_per_pixel(Axis(axis & 1));
    return units == 0.0f ? 0 : TruncPixel(amount / units);
}

float cKWGraph::PixelAmountToValueAmount(Axis axis, int32 pixels) {
    return float(pixels) * units_per_pixel(Axis(axis & 1));
}

int32 cKWGraph::WindowPixelToGraphPixel(Axis axis, int32 pixel) {
    return axis == kAxisX   ? JNSaturateToInt32(int64(pixel) - mGraphArea.left)
           : axis == kAxisY ? JNSaturateToInt32(int64(pixel) - mGraphArea.top)
                            : 0;
}

int32 cKWGraph::GraphPixelToWindowPixel(Axis axis, int32 pixel) {
    return axis == kAxisX   ? JNSaturateToInt32(int64(pixel) + mGraphArea.left)
           : axis == kAxisY ? JNSaturateToInt32(int64(pixel) + mGraphArea.top)
                            : 0;
}

float cKWGraph::GetHighestAxisValue(Axis) {
    return 90.0f;
}

float cKWGraph::GetLowestAxisValue(Axis) {
    return 0.0f;
}

int32 cKWGraph::GetMaxTickLengthForAxis(Axis axis) {
    const int a = axis & 1;
    int32 length = 0;
    if (mMajorTicks[a])
        length = std::max(length, mMajorLength[a]);
    if (mMinorTicks[a])
        length = std::max(length, mMinorLength[a]);
    return length;
}

void cKWGraph::CalculateAxisZeroPosition(Axis axis) {
    const Axis a = Axis(axis & 1);
    if (mMin[a] == 0.0f)
        mZero[a] = a == kAxisX ? mGraphArea.left : mGraphArea.bottom;
    else if (mMax[a] == 0.0f)
        mZero[a] = a == kAxisX ? mGraphArea.right : mGraphArea.top;
    // A narrow range far from 0 puts the zero beyond the pixel range, where it stays at the end.
    else if (a == kAxisX)
        mZero[a] = JNSaturateToInt32(int64(mGraphArea.right) - ValueAmountToPixelAmount(a, mMax[a]));
    else
        mZero[a] = JNSaturateToInt32(int64(mGraphArea.top) + ValueAmountToPixelAmount(a, mMax[a]));
}

// ---- Automatic values ----

float cKWGraph::GetAutomaticAxisMinValue(Axis axis) {
    const float lowest = GetLowestAxisValue(axis);
    return lowest >= 0.0f ? 0.0f : lowest / 0.9f;
}

float cKWGraph::GetAutomaticAxisMaxValue(Axis axis) {
    const float highest = GetHighestAxisValue(axis);
    return highest <= 0.0f ? 0.0f : highest / 0.9f;
}

float cKWGraph::GetAutomaticAxisMajorTickSpacing(Axis axis) {
    return (mMax[axis & 1] - mMin[axis & 1]) * 0.125f;
}

float cKWGraph::GetAutomaticAxisMinorTickSpacing(Axis axis) {
    return mMajorSpacing[axis & 1] * 0.5f;
}

// The window's size as the automatic rectangles see it: within the pixel limit, as the graph area
// is, so that a window as large as the pixel range leaves room for sums of ticks and texts.
int32 cKWGraph::limited_window_size(bool width) const {
    return std::clamp(width ? mArea.Width() : mArea.Height(), -kPixelLimit, kPixelLimit);
}

cJNRect cKWGraph::GetAutomaticTitleRect() {
    return cJNRect(4, 4, limited_window_size(true) - 4, mTitleHeight + 4);
}

int32 cKWGraph::tick_size(Axis a) const {
    return mMajorTicks[a] ? mMajorLength[a] : 0;
}

int32 cKWGraph::tick_text_size(Axis a) {
    if (!mTickText[a])
        return 0;
    cIKWFont* font = mpTickFont[a];
    if (font == nullptr)
        return 16;
    if (a == kAxisX)
        return int32(font->CharHeight(nullptr, 0));
    const std::string text = nKWGraphTicks::FormatValue(mMax[a], mDecimalPlaces[a]);
    return font->GetStringWidth(text.data(), uint32(text.size()));
}

int32 cKWGraph::label_size(Axis a) {
    if (mLabel[a].Strlen() == 0)
        return 0;
    return mpLabelFont[a] == nullptr ? 16 : int32(mpLabelFont[a]->CharHeight(nullptr, 0));
}

cJNRect cKWGraph::GetAutomaticGraphAreaRect() {
    const int32 W = limited_window_size(true), H = limited_window_size(false);
    cJNRect r(16, 16, W - 16, H - 16);
    if (mTitleRect.left == kAutoRect)
        r.top = mTitleHeight + 4;
    if (mLabelRect[kAxisX].left == kAutoRect)
        r.bottom = H - tick_size(kAxisX) - tick_text_size(kAxisX) - label_size(kAxisX) - 4;
    if (mLabelRect[kAxisY].left == kAutoRect)
        r.left = label_size(kAxisY) + tick_size(kAxisY) + tick_text_size(kAxisY) + 4;
    return r;
}

cJNRect cKWGraph::GetAutomaticAxisLabelRect(Axis axis) {
    const Axis a = Axis(axis & 1);
    const int32 tick = tick_size(a), ticktext = tick_text_size(a);
    int32 h = 0, w = 0;
    if (mLabel[a].Strlen() != 0) {
        if (mpLabelFont[a] == nullptr) {
            h = 16;
            w = mGraphArea.right - mGraphArea.left;
        } else {
            h = int32(mpLabelFont[a]->CharHeight(nullptr, 0));
            w = mpLabelFont[a]->GetStringWidth(mLabel[a].Data(), mLabel[a].Strlen());
        }
    }
    const cJNRect& g = mGraphArea;
    if (a == kAxisX) {
        const int32 cx = g.left + (g.right - g.left) / 2;
        const int32 top = g.bottom + ticktext + tick;
        return cJNRect(cx - w / 2, top, cx + w / 2 + 1, top + h);
    }
    const int32 cy = g.top + (g.bottom - g.top) / 2;
    const int32 e = g.left - tick - ticktext;
    if (mLabelRotation[1] == kRotate90 || mLabelRotation[1] == kRotate270)
        return cJNRect(e - h, cy - w / 2, e, cy + w / 2 + 1);
    return cJNRect(e - w, cy - h / 2, e, cy + h / 2 + 1);
}

void cKWGraph::CommitDefaultValues() {
    for (Axis a : {kAxisX, kAxisY}) {
        const bool autoMin = IsAutoNumber(mMin[a]), autoMax = IsAutoNumber(mMax[a]);
        if (autoMin)
            mMin[a] = GetAutomaticAxisMinValue(a);
        if (autoMax)
            mMax[a] = GetAutomaticAxisMaxValue(a);
        if (autoMin && autoMax && mMin[a] == mMax[a])
            mMax[a] = mMax[a] != 0.0f ? mMax[a] / 0.9f : 1.0f;
    }
    for (Axis a : {kAxisX, kAxisY}) {
        if (mDecimalPlaces[a] != kAutoPlaces)
            continue;
        const float range = mMax[a] - mMin[a];
        mDecimalPlaces[a] = range >= 10.0f      ? 0
                            : range < 0.0001f  ? 5
                            : range < 0.001f   ? 4
                            : range < 0.01f    ? 3
                            : range < 0.1f     ? 2
                                               : 1;
    }
    if (mGraphArea.left == kAutoRect)
        SetGraphArea(GetAutomaticGraphAreaRect());
    if (mTitleRect.left == kAutoRect)
        mTitleRect = GetAutomaticTitleRect();
    for (Axis a : {kAxisX, kAxisY}) {
        if (mLabelRect[a].left == kAutoRect)
            mLabelRect[a] = GetAutomaticAxisLabelRect(a);
        if (IsAutoNumber(mMajorSpacing[a]))
            mMajorSpacing[a] = GetAutomaticAxisMajorTickSpacing(a);
        if (IsAutoNumber(mMinorSpacing[a]))
            mMinorSpacing[a] = GetAutomaticAxisMinorTickSpacing(a);
        CalculateAxisZeroPosition(a);
    }
}

bool cKWGraph::LoadDefaultFonts() {
    auto load = [](cIKWFont*& held, uint32& colour, uint32 size) {
        if (held != nullptr)
            return;
        if (cIKWFont* font = nKWGraphs::AcquireLabelFont(size)) {
            set_font(held, colour, font, kUnsetColor);
            font->Release();
        }
    };
    load(mpTitleFont, mTitleColor, 24);
    for (int a = 0; a < 2; ++a) {
        load(mpLabelFont[a], mLabelColor[a], 16);
        load(mpTickFont[a], mTickFontColor[a], 14);
    }
    mFontsLoaded = true;
    return true;
}

// ---- Redraw ----

bool cKWGraph::CompleteRedraw(cIKWBuffer* target) {
    if (target == nullptr)
        target = GetBufferToDrawTo();
    if (target == nullptr)
        return false;
    if (!mFontsLoaded)
        LoadDefaultFonts();
    CommitDefaultValues();
    CalculateAxisZeroPosition(kAxisX);
    CalculateAxisZeroPosition(kAxisY);
    DrawBackground(target);
    DrawGraphAreaBackground(target);
    DrawAxes(target);
    DrawTicks(target, kMaskAll);
    DrawTickText(target, kMaskAll);
    DrawGraphData(target);
    DrawDynamicObjects(target);
    DrawTitles(target);
    return true;
}

void cKWGraph::DrawBackground(cIKWBuffer* target) {
    const cJNRect rect(0, 0, mArea.Width(), mArea.Height());
    if (mpBackgroundPattern != nullptr) {
        Blt(mpBackgroundPattern, target, rect, rect);
        return;
    }
    if (mBackgroundFill)
        Fill(target, mBackgroundFillColor, rect, 0.0f);
    if (mBackgroundOutline) {
        cScopedLock lock(target, kLockOutline);
        if (lock)
            DrawRectangleOutline(target, rect, mBackgroundOutlineColor, 1);
    }
}

void cKWGraph::DrawGraphAreaBackground(cIKWBuffer* target) {
    if (mpGraphAreaPattern != nullptr) {
        Blt(mpGraphAreaPattern, target, cJNRect(0, 0, mGraphArea.Width(), mGraphArea.Height()), mGraphArea);
        return;
    }
    if (mGraphAreaFill)
        Fill(target, mGraphAreaFillColor, mGraphArea, 0.0f);
    if (mGraphAreaOutline) {
        cScopedLock lock(target, kLockOutline);
        if (lock)
            DrawRectangleOutline(target, mGraphArea, mGraphAreaOutlineColor, 1);
    }
}

void cKWGraph::DrawAxes(cIKWBuffer* target) {
    if (!mAxisLines)
        return;
    cScopedLock lock(target, kLockLine);
    if (!lock)
        return;
    const cJNRect& g = mGraphArea;
    DrawLine(target, g.left, g.top, g.left, g.bottom, int32(mAxisLineColor), 1);
    DrawLine(target, g.left, g.bottom, g.right, g.bottom, int32(mAxisLineColor), 1);
}

void cKWGraph::DrawTicks(cIKWBuffer* target, uint32 mask) {
    if (!mMajorTicks[0] && !mMajorTicks[1])
        return;
    cScopedLock lock(target, kLockLine);
    if (!lock)
        return;
    const cJNRect& g = mGraphArea;
    const int32 colour = int32(mTickColor);
    for (Axis a : {kAxisX, kAxisY}) {
        if ((mask & (a == kAxisX ? kMaskX : kMaskY)) == 0 || !mMajorTicks[a])
            continue;
        const float major = mMajorSpacing[a], minor = mMinorSpacing[a];
        std::vector<int32> minors;
        for (float v : nKWGraphTicks::TickValues(mMin[a], mMax[a], major, major / 100.0f)) {
            // Minor ticks closer than a pixel land on the pixel of the one before: each pixel is
            // drawn once, so a spacing far below a pixel costs a line per pixel, not one per value
            // (thousands of minor ticks under each of thousands of major ones took seconds a paint).
            minors.clear();
            if (mMinorTicks[a])
                for (float m : nKWGraphTicks::TickValues(v + minor, v + major, minor, 0.0f))
                    if (m < v + major) {
                        const int32 q = ValueToPixel(a, m, false);
                        if (minors.empty() || minors.back() != q)
                            minors.push_back(q);
                    }
            const int32 p = ValueToPixel(a, v, false);
            if (a == kAxisX) {
                DrawLine(target, p, mMajorGrid[0] ? g.top : g.bottom, p, g.bottom + mMajorLength[0], colour, 1);
                for (int32 q : minors)
                    DrawLine(target, q, mMinorGrid[0] ? g.top : g.bottom, q, g.bottom + mMinorLength[0], colour, 1);
            } else {
                DrawLine(target, g.left - mMajorLength[1], p, mMajorGrid[1] ? g.right : g.left, p, colour, 1);
                for (int32 q : minors)
                    DrawLine(target, g.left - mMinorLength[1], q, mMinorGrid[1] ? g.right : g.left, q, colour, 1);
            }
        }
    }
}

void cKWGraph::draw_text(cIKWBuffer* target, cIKWFont* font, const cJNRect& box, const cJNString& text,
                         int32 alignment, uint32 colour) {
    if (font == nullptr || text.Strlen() == 0)
        return;
    const uint32 c = colour == kUnsetColor ? kFontOwnColor : colour;
    font->DrawTextParagraph(target, box, text.Data(), text.Strlen(), alignment, c, kFontOwnColor, nullptr, nullptr);
}

void cKWGraph::DrawTickText(cIKWBuffer* target, uint32 mask) {
    const cJNRect& g = mGraphArea;
    if ((mask & kMaskX) != 0 && mTickText[0] && mpTickFont[0] != nullptr) {
        cIKWFont* font = mpTickFont[0];
        const int32 h = int32(font->CharHeight(nullptr, 0));
        const int32 top = g.bottom + mMajorLength[0] + 2;
        for (float v : nKWGraphTicks::TickValues(mMin[0], mMax[0], mMajorSpacing[0], 0.25f * mMajorSpacing[0])) {
            const cJNString text(nKWGraphTicks::FormatValue(v, mDecimalPlaces[0]));
            const int32 w = font->GetStringWidth(text.Data(), text.Strlen());
            const int32 x = ValueToPixel(kAxisX, v, false);
            cJNRect box(x - w - 2, top, x, top + h + 2);
            if (mTickTextAlignment[0] == 0)
                box = cJNRect(x, top, x + w + 2, top + h + 2);
            else if (mTickTextAlignment[0] == 1)
                box = cJNRect(x - w / 2 - 1, top, x + w / 2 + 1, top + h + 2);
            draw_text(target, font, box, text, mTickTextAlignment[0], mTickFontColor[0]);
        }
    }
    if ((mask & kMaskY) != 0 && mTickText[1] && mpTickFont[1] != nullptr) {
        cIKWFont* font = mpTickFont[1];
        const int32 half = int32(font->CharHeight(nullptr, 0)) / 2;
        const int32 right = g.left - mMajorLength[1] - 2;
        for (float v : nKWGraphTicks::TickValues(mMin[1], mMax[1], mMajorSpacing[1], mMajorSpacing[1] / 100.0f)) {
            const cJNString text(nKWGraphTicks::FormatValue(v, mDecimalPlaces[1]));
            const int32 w = font->GetStringWidth(text.Data(), text.Strlen());
            const int32 y = ValueToPixel(kAxisY, v, false);
            draw_text(target, font, cJNRect(right - w, y - half, right, y + half + 2), text, mTickTextAlignment[1],
                      mTickFontColor[1]);
        }
    }
}

void cKWGraph::DrawGraphData(cIKWBuffer*) {}

void cKWGraph::DrawDynamicObjects(cIKWBuffer* target) {
    // An item may not add or remove items while drawing; walk a copy all the same.
    const std::vector<DynamicGraphObject*> items = mItems;
    for (DynamicGraphObject* item : items)
        item->DrawSelf(this, target);
}

void cKWGraph::DrawTitles(cIKWBuffer* target) {
    if (mLabel[0].Strlen() != 0 && mpLabelFont[0] != nullptr)
        draw_text(target, mpLabelFont[0], mLabelRect[0], mLabel[0], mLabelAlignment[0], mLabelColor[0]);
    if (mLabel[1].Strlen() != 0 && mpLabelFont[1] != nullptr) {
        const uint32 rotation = mLabelRotation[1];
        if (rotation == kRotate0) {
            draw_text(target, mpLabelFont[1], mLabelRect[1], mLabel[1], mLabelAlignment[1], mLabelColor[1]);
        } else {
            const cJNRect& r = mLabelRect[1];
            int32 width = JNSaturateToInt32(int64(r.Width()) + 4),
                  height = JNSaturateToInt32(int64(r.Height()) + 4);
            if (rotation != kRotate180)
                std::swap(width, height);
            // The text is drawn upright into a keyed buffer of the target's own pixel type, then
            // turned into place; RotateBltSimple keeps it inside the target. Over a plain background
            // the key is the background's colour, so that the glyphs' blended edges are blended with
            // what they will lie on instead of the magenta key.
            const uint32 key = mBackgroundFill && mpBackgroundPattern == nullptr ? mBackgroundFillColor : mColorKey;
            // Only the part of the upright label that lands on the target is drawn: the label's box
            // may be far larger than the window, and its buffer is made at every paint. The text is
            // laid out in the whole box, offset, so what shows is the same as from a whole buffer.
            const cJNRect whole(0, 0, width, height);
            const cJNPoint at(r.left, r.top);
            const cJNRect shown = nKWGraphs::RotateBltSourceShown(
                whole, at, rotation * 90, cJNRect(0, 0, int32(target->Width()), int32(target->Height())));
            const cJNRect placed(-shown.left, -shown.top, width - shown.left, height - shown.top);
            cJNAutoRefCount<cIKWBuffer> upright;
            if (shown.Width() > 0 && shown.Height() > 0 &&
                nKWWinHost::Graphics().CreateBuffer(upright.AsPPTypeParam()) && upright &&
                upright->Init(uint32(shown.Width()), uint32(shown.Height()), target->GetColorType())) {
                Fill(upright, key, cJNRect(0, 0, shown.Width(), shown.Height()), 0.0f);
                draw_text(upright, mpLabelFont[1], placed, mLabel[1], mLabelAlignment[1], mLabelColor[1]);
                upright->SetTransparency(key);
                cScopedLock lock(target, kLockTurn);
                if (lock)
                    nKWGraphs::RotateBltSimple(target, upright, placed, at, rotation * 90, nullptr);
            }
        }
    }
    if (mTitle.Strlen() != 0 && mpTitleFont != nullptr)
        draw_text(target, mpTitleFont, mTitleRect, mTitle, mTitleAlignment, mTitleColor);
}
