#include "ui/controls/views/bitmap_view.h"

#include <algorithm>
#include <cmath>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/views/bicubic_resampler.h"
#include "util/base/int32_range.h"
#include "util/text/jn_string.h"

cIKWDravoFactory* cWinBMPView::spFactory = nullptr;

namespace {

int32 Trunc(float v) {
    // Conversions out of range are undefined: zoomed sizes are far inside 32 bits, but keep it so.
    if (!(v > -2147483520.0f))
        return v != v ? 0 : INT32_MIN;
    if (v > 2147483520.0f)
        return INT32_MAX;
    return int32(v);
}

} // namespace

cWinBMPView::~cWinBMPView() {
    cWinBMPView::Shutdown();
}

bool cWinBMPView::QueryInterface(uint32 iid, void** out) {
    if (iid == kIWinBMPViewIID) {
        *out = static_cast<cIWinBMPView*>(this);
        AddRef();
        return true;
    }
    return cKWWinBMP::QueryInterface(iid, out);
}

cIKWDravoFactory* cWinBMPView::shared_factory() {
    if (spFactory == nullptr) {
        cIKWCOM* com = KWCOM();
        void* out = nullptr;
        if (com != nullptr && com->GetClassObject(kKWDravoFactoryCLSID, kIKWDravoFactoryIID, &out))
            spFactory = static_cast<cIKWDravoFactory*>(out);
    }
    return spFactory;
}

bool cWinBMPView::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWinBMP::Init())
        return false;
    layout();
    shared_factory();
    return true;
}

bool cWinBMPView::Shutdown() {
    if (spFactory != nullptr) {
        spFactory->Release();
        spFactory = nullptr;
    }
    return cKWWinBMP::Shutdown();
}

bool cWinBMPView::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool result = cKWWinBMP::SetArea(left, top, right, bottom);
    layout();
    return result;
}

bool cWinBMPView::SetBMP(cIKWBuffer* buffer) {
    cKWWinBMP::SetBMP(buffer);
    mOriginX = mOriginY = 0;
    layout();
    InvalidateSelfAndParents();
    return true;
}

bool cWinBMPView::GetBMP(cIKWBuffer** out) {
    *out = mpBuffer;
    return mpBuffer != nullptr;
}

uint32 cWinBMPView::GetImageWidth() {
    return mpBuffer != nullptr ? mpBuffer->Width() : 0;
}

uint32 cWinBMPView::GetImageHeight() {
    return mpBuffer != nullptr ? mpBuffer->Height() : 0;
}

bool cWinBMPView::SetAlignment(Alignment alignment) {
    if (int32(alignment) != mAlignment) {
        mAlignment = alignment;
        layout();
        InvalidateSelfAndParents();
    }
    return true;
}

bool cWinBMPView::SetMinMsPerScroll(uint32 ms) {
    mMinMsPerScroll = ms;
    return true;
}

void cWinBMPView::layout() {
    const uint32 width = GetImageWidth(), height = GetImageHeight();
    if (width == 0 || height == 0)
        return;
    mZoom = std::clamp(mZoom, mZoomMin, mZoomMax);
    const int32 W = mArea.Width(), H = mArea.Height();
    const float zoomedW = float(width) * mZoom, zoomedH = float(height) * mZoom;
    const int32 zW = Trunc(zoomedW), zH = Trunc(zoomedH);
    const bool centred = mAlignment != kAlignTopLeft;
    auto place = [&](int32& origin, int32 zoomed, float exact, int32 window) {
        if (zoomed <= window)
            origin = centred ? zoomed / 2 : 0;
        else if (centred)
            origin = std::clamp(origin, window / 2, Trunc(exact - float(window / 2)));
        else
            origin = std::clamp(origin, 0, Trunc(exact - float(window)));
    };
    place(mOriginX, zW, zoomedW, W);
    place(mOriginY, zH, zoomedH, H);
    if (centred) {
        // A reversed window as large as the int32 range has its centre half the range before its
        // edge, and the origin may lie as far the other way: the picture stays at the range's end,
        // its far edge its zoomed size away (summed in double, which holds both exactly).
        mImageRect.left = JNSaturateToInt32(int64(W / 2) - mOriginX);
        mImageRect.top = JNSaturateToInt32(int64(H / 2) - mOriginY);
        mImageRect.right = JNClampToInt32(double(mImageRect.left) + double(zoomedW));
        mImageRect.bottom = JNClampToInt32(double(mImageRect.top) + double(zoomedH));
    } else {
        mImageRect = cJNRect(-mOriginX, -mOriginY, zW - mOriginX, zH - mOriginY);
    }
}

bool cWinBMPView::SetZoomRangeMinMax(float minimum, float maximum) {
    // Within 0.25 to 256 (a bound that is no number is the limit), and never empty: a minimum above
    // the maximum comes down to it.
    mZoomMax = std::clamp(std::min(256.0f, maximum), 0.25f, 256.0f);
    mZoomMin = std::clamp(std::max(0.25f, minimum), 0.25f, mZoomMax);
    return true;
}

bool cWinBMPView::SetZoom(float zoom) {
    if (std::isnan(zoom))
        return false;
    zoom = std::clamp(zoom, mZoomMin, mZoomMax);
    if (zoom == mZoom)
        return true;
    const cJNPoint before = Origin();
    const float previous = mZoom;
    int32 px = 0, py = 0;
    WindowPixelToImagePixel(mArea.Width() / 2, mArea.Height() / 2, px, py);
    mZoom = zoom;
    layout();
    CenterOnImagePixel(px, py);
    layout();
    if (Origin() != before || mZoom != previous)
        InvalidateSelfAndParents();
    return true;
}

bool cWinBMPView::ZoomIn(float factor) {
    return SetZoom(mZoom * factor);
}

bool cWinBMPView::ZoomOut(float factor) {
    // A factor below the smallest zoom (or no number) would zoom the wrong way or divide by zero.
    if (!(factor >= mZoomMin))
        return false;
    return SetZoom(mZoom / factor);
}

bool cWinBMPView::SetOrigin(int32 x, int32 y) {
    mOriginX = x;
    mOriginY = y;
    layout();
    InvalidateSelfAndParents();
    return true;
}

bool cWinBMPView::WindowPixelToImagePixel(int32 wx, int32 wy, int32& ix, int32& iy) {
    ix = wx;
    iy = wy;
    if (mpBuffer == nullptr)
        return false;
    ix = Trunc(float(int64(wx) - mImageRect.left) / mZoom);
    iy = Trunc(float(int64(wy) - mImageRect.top) / mZoom);
    return ix >= 0 && ix < int32(GetImageWidth()) && iy >= 0 && iy < int32(GetImageHeight());
}

bool cWinBMPView::CenterOnImagePixel(int32 x, int32 y) {
    const int32 width = int32(GetImageWidth()), height = int32(GetImageHeight());
    if (width < mArea.Width() && height < mArea.Height())
        return false;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    if (mAlignment == kAlignTopLeft) {
        mOriginX = Trunc(float(x) * mZoom - float(mArea.Width() / 2));
        mOriginY = Trunc(float(y) * mZoom - float(mArea.Height() / 2));
    } else {
        mOriginX = Trunc(float(x) * mZoom);
        mOriginY = Trunc(float(y) * mZoom);
    }
    layout();
    InvalidateSelfAndParents();
    return true;
}

bool cWinBMPView::CenterOnWindowPixel(int32 x, int32 y) {
    int32 ix = 0, iy = 0;
    WindowPixelToImagePixel(x, y, ix, iy);
    return CenterOnImagePixel(ix, iy);
}

bool cWinBMPView::Scroll(int32 dx, int32 dy) {
    if (dx == 0 && dy == 0)
        return true;
    const int32 width = int32(GetImageWidth()), height = int32(GetImageHeight());
    auto step = [](int32 d, int32 size) {
        if (d == 1)
            return std::max(size / 32, 1);
        if (d == -1)
            return std::min(-(size / 32), -1);
        return d;
    };
    // The layout limits the origin; the sum is held in range first, so any step is defined.
    const cJNPoint before = Origin();
    mOriginX = JNSaturateToInt32(int64(mOriginX) + step(dx, width));
    mOriginY = JNSaturateToInt32(int64(mOriginY) + step(dy, height));
    layout();
    if (Origin() != before)
        InvalidateSelfAndParents();
    return true;
}

bool cWinBMPView::SetBMPFromFile(const cIKWString& path) {
    cIKWDravoFactory* factory = shared_factory();
    cJNAutoRefCount<cIKWBuffer> loaded;
    if (factory == nullptr || !factory->LoadFromFile(path, loaded.AsPPTypeParam(), 9) || !loaded) {
        SetBMP(nullptr);
        return false;
    }
    const int32 W = mArea.Width(), H = mArea.Height();
    if (mFitImageInView && W > 0 && H > 0) {
        const float sx = float(W) / float(loaded->Width()), sy = float(H) / float(loaded->Height());
        cJNAutoRefCount<cIKWBuffer> fitted;
        if ((sx < 1.0f || sy < 1.0f) && nKWWinHost::Graphics().CreateBuffer(fitted.AsPPTypeParam()) && fitted &&
            fitted->Init(uint32(W), uint32(H), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)) &&
            nKWResample::Resample(fitted, loaded))
            loaded = fitted;
    }
    SetBMP(loaded);
    return true;
}

bool cWinBMPView::WriteBMPToFile(cIKWBuffer* buffer, uint32 format, cIKWString& path, uint32,
                                 const cIKWString* customData) {
    static const char* const kExtensions[] = {".jpg", ".png", ".jpg", ".gif", ".bmp"};
    if (buffer == nullptr || format > 4)
        return false;
    const cJNString extension(kExtensions[format]);
    cJNString target(path);
    const uint32 length = target.Strlen(), extLength = extension.Strlen();
    if (length < extLength || !cJNString(target.Data() + (length - extLength)).IsEqual(extension, true))
        target.Append(extension);
    path.Copy(target);
    // The factory writes the picture beside the target and renames it over the target once whole,
    // so a save that fails leaves a file already there as it was.
    cJNAutoRefCount<cIKWDravoFactory> factory;
    cIKWCOM* com = KWCOM();
    if (com == nullptr || !com->GetClassObject(kKWDravoFactoryCLSID, kIKWDravoFactoryIID, factory.AsPPVoidParam()) ||
        !factory)
        return false;
    if (!factory->SaveToFile(target, buffer, 100))
        return false;
    // Custom data has no place in these formats; it is accepted and dropped.
    (void)customData;
    return true;
}

bool cWinBMPView::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& area = mAreaToDrawTo;
    if (!GetWinBMPFlag(kFlagNoFill)) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(area);
    }
    if (mpBuffer == nullptr)
        return true;
    cJNRect whole;
    mpBuffer->GetBufferArea(whole);
    const cJNRect target(area.left + mImageRect.left, area.top + mImageRect.top, area.left + mImageRect.right,
                         area.top + mImageRect.bottom);
    context->Blt(mpBuffer, whole, target);
    return true;
}

bool cWinBMPView::KWOnKeyDown(uint32 key, uint32) {
    switch (key) {
    case kKeyZoomIn:
        if (mZoomingEnabled)
            ZoomIn(2.0f);
        break;
    case kKeyZoomOut:
        if (mZoomingEnabled)
            ZoomOut(2.0f);
        break;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        if (mScrollingEnabled)
            Scroll(key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0, key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0);
        break;
    default: break;
    }
    return true;
}

bool cWinBMPView::KWOnKeyUp(uint32, uint32) {
    return true;
}

bool cWinBMPView::KWOnMouseMove(int32, int32, uint32) {
    return true;
}

bool cWinBMPView::KWOnMouseWheel(int32, int32, uint32, int32) {
    return true;
}

bool cWinBMPView::KWOnMouseDownL(int32 x, int32 y, uint32) {
    if (mScrollingEnabled)
        CenterOnWindowPixel(x, y);
    return true;
}

bool cWinBMPView::KWOnMouseDownR(int32 x, int32 y, uint32) {
    if (KWSetCapture()) {
        mAnchorX = x;
        mAnchorY = y;
        if (mpWinMgr != nullptr)
            mpWinMgr->PostMessageToTarget(this, kMsgDragScroll, 0, 0, 0);
    }
    return true;
}

bool cWinBMPView::KWOnMouseUpR(int32 x, int32 y, uint32) {
    if (KWAmCapturing()) {
        mAnchorX = x;
        mAnchorY = y;
        KWReleaseCapture();
    }
    return true;
}

void cWinBMPView::drag_scroll() {
    const uint32 now = nKWWinHost::NowMilliseconds();
    // Differences, not sums: the millisecond clock turns over every 49.7 days.
    if (now - mLastScrollTime > mMinMsPerScroll) {
        int32 x = 0, y = 0;
        if (mpWinMgr != nullptr && mpWinMgr->GetCursorRelativePosition(this, x, y)) {
            const int32 dx = x > mAnchorX + 8 ? 1 : x < mAnchorX - 8 ? -1 : 0;
            const int32 dy = y > mAnchorY + 8 ? 1 : y < mAnchorY - 8 ? -1 : 0;
            Scroll(dx, dy);
        }
        mLastScrollTime = now;
    }
    if (KWAmCapturing() && mpWinMgr != nullptr)
        mpWinMgr->PostMessageToTarget(this, kMsgDragScroll, 0, 0, 0);
}

bool cWinBMPView::DoMessage(cKWMessage& message) {
    if (message.type == kMsgDragScroll) {
        drag_scroll();
        return true;
    }
    if (message.type >= nKWWinMsg::kMouseDownL && message.type <= nKWWinMsg::kMouseWheel)
        return cKWWin::DoMessage(message);
    return cKWWinBMP::DoMessage(message);
}
