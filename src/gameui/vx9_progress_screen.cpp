#include "gameui/vx9_progress_screen.h"

#include <algorithm>
#include <utility>

#include "city/city/vx9_city_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/object/ref_slot.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "props/strings/vx9_load_string.h"
#include "region/interfaces/vx9_region_seam.h"
#include "region/interfaces/vx9_region_view_thumbnail.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/system/random/jn_random.h"

namespace {

using namespace nVX9GameUI;

constexpr uint32 kTipMilliseconds = 1000;
constexpr int32 kBandTop = 12;
// The thumbnail sits this much above the centre of what the text leaves.
constexpr int32 kThumbnailLift = 60;

// Moves `a`'s edges inside `bounds`, and `b`'s by the same amounts.
void ClipPair(cJNRect& a, cJNRect& b, const cJNRect& bounds) {
    if (a.left < bounds.left) {
        b.left += bounds.left - a.left;
        a.left = bounds.left;
    }
    if (a.top < bounds.top) {
        b.top += bounds.top - a.top;
        a.top = bounds.top;
    }
    if (a.right > bounds.right) {
        b.right -= a.right - bounds.right;
        a.right = bounds.right;
    }
    if (a.bottom > bounds.bottom) {
        b.bottom -= a.bottom - bounds.bottom;
        a.bottom = bounds.bottom;
    }
}

// A tip keeps this far from the screen's edges when it has to go on over a second line.
constexpr int32 kTipMargin = 8;

// The lines a tip is drawn on: the whole text when it fits the width, else the words that fit (the
// characters that fit, for one word wider than the line) and the rest, which an ellipsis cuts when
// it does not fit either. A translation can run far longer than the English tip, and a small screen
// holds less: centred on one line, such a tip lost its start and its end past the screen's edges.
void TipLines(cIKWFont& font, const cJNString& tip, int32 width, cJNString& first, cJNString& second) {
    first = tip;
    second = cJNString();
    const uint32 length = tip.Strlen();
    if (width <= 0 || font.GetStringWidth(tip.Data(), length) <= width)
        return;
    const uint32 fits = font.CalculateWordsToFitInWidth(tip.Data(), length, uint32(width), nullptr,
                                                        cIKWFont::kWrapCharacters);
    if (fits == 0 || fits >= length)
        return;
    uint32 end = fits;
    while (end > 0 && tip.Data()[end - 1] == ' ')
        --end;
    uint32 start = fits;
    while (start < length && tip.Data()[start] == ' ')
        ++start;
    first = cJNString(tip.Data(), end);
    second = cJNString(tip.Data() + start, length - start);
    font.FormatForEllipsis(second, cJNString("\xE2\x80\xA6"), cJNRect(0, 0, width, 1), false);
}

// An image resource of the progress screen in a colour type, with one reference; null when missing.
cIKWBuffer* LoadImage(uint32 instance, cKWBufferColorType::eColorType colorType) {
    cQPBuffer holder(kQPImageResourceType, kProgressImageGroup, instance, colorType);
    cIKWBuffer* buffer = holder.Buffer();
    if (buffer != nullptr)
        buffer->AddRef();
    return buffer;
}

// A colour in the buffer's native form, opaque: the buffer reaches the screen blended by its alpha.
uint32 Opaque(cIKWBuffer* buffer, uint8 r, uint8 g, uint8 b) {
    return buffer->ConvertRGBAValueToNative(r, g, b, 255);
}

} // namespace

void VX9AdditiveAlphaBltNoSpanList(cIKWBuffer* dest, cIKWBuffer* color, cIKWBuffer* alpha, const cJNRect& sourceRect,
                                   const cJNRect& destRect) {
    if (dest == nullptr || color == nullptr || alpha == nullptr)
        return;
    cJNRect source = sourceRect;
    cJNRect target = destRect;
    ClipPair(source, target, cJNRect(0, 0, int32(color->Width()), int32(color->Height())));
    ClipPair(target, source, cJNRect(0, 0, int32(dest->Width()), int32(dest->Height())));
    // The alpha picture has the colour picture's size; a pixel outside it reads 0 and draws nothing.
    if (source.left >= source.right || source.top >= source.bottom)
        return;

    constexpr uint32 kDestLock = cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad;
    constexpr uint32 kSourceLock = cIKWBuffer::kLockEngine;
    if (!dest->Lock(kDestLock))
        return;
    if (!color->Lock(kSourceLock)) {
        dest->Unlock(kDestLock);
        return;
    }
    if (!alpha->Lock(kSourceLock)) {
        color->Unlock(kSourceLock);
        dest->Unlock(kDestLock);
        return;
    }
    const int32 dx = target.left - source.left;
    const int32 dy = target.top - source.top;
    for (int32 y = source.top; y < source.bottom; ++y) {
        for (int32 x = source.left; x < source.right; ++x) {
            const uint32 a = alpha->GetPixel(x, y) & 0xffu;
            if (a == 0)
                continue;
            const uint32 c = color->GetPixel(x, y);
            uint8 r = 0, g = 0, b = 0;
            dest->ConvertNativeValueToRGB(dest->GetPixel(x + dx, y + dy), r, g, b);
            // The colour is premultiplied by its alpha; a colour brighter than its alpha would run
            // past white, and stops there.
            const auto channel = [a](uint32 top, uint8 under) {
                return uint8(std::min<uint32>(255u, top + ((uint32(under) * (255u - a) + 128u) >> 8)));
            };
            dest->SetPixel(x + dx, y + dy,
                           dest->ConvertRGBValueToNative(channel((c >> 16) & 0xffu, r), channel((c >> 8) & 0xffu, g),
                                                         channel(c & 0xffu, b)));
        }
    }
    alpha->Unlock(kSourceLock);
    color->Unlock(kSourceLock);
    dest->Unlock(kDestLock);
}

cVX9ProgressScreen::cVX9ProgressScreen(const cJNRect& rect, bool obliteration)
    : mRect(rect), mTextBand(rect.left, rect.top + kBandTop, rect.right, rect.top + 100),
      mObliteration(obliteration) {}

cVX9ProgressScreen::~cVX9ProgressScreen() {
    Shutdown();
    ReleaseThumbnails();
}

bool cVX9ProgressScreen::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

bool cVX9ProgressScreen::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    nJNSysServ::tMessageServer2 ms2;
    if (ms2)
        mRegistered = ms2->AddNotification(this, kCityLoadingMessage);

    nJNSysServ::tWinCtrlMgr controls;
    if (controls) {
        mpTitleFont = controls->SystemFont(kProgressTitleFont);
        mpTextFont = controls->SystemFont(kProgressTextFont);
        if (mpTitleFont != nullptr)
            mpTitleFont->AddRef();
        if (mpTextFont != nullptr)
            mpTextFont->AddRef();
    }
    // Without its fonts the screen has nothing to draw: the start is undone, so that it does not
    // count as started (a second start would answer true with no buffer).
    if (mpTitleFont == nullptr || mpTextFont == nullptr) {
        Shutdown();
        return false;
    }
    mTextBand.bottom = mTextBand.top + 2 * mpTextFont->GetLineHeight() + mpTitleFont->GetLineHeight() + 15;

    nJNSysServ::tGraphicSystem gs;
    const uint32 width = uint32(std::max(mRect.Width(), 0));
    const uint32 height = uint32(std::max(mRect.Height(), 0));
    if (!gs || !gs->CreateBuffer(&mpBuffer) || mpBuffer == nullptr || width == 0 || height == 0 ||
        !mpBuffer->Init(width, height, MakeColorType(cKWBufferColorType::kColorTypeUnspecified))) {
        Shutdown();
        return false;
    }

    if (mObliteration) {
        mColors[0] = Opaque(mpBuffer, 255, 0, 0);
        mColors[3] = Opaque(mpBuffer, 255, 255, 255);
    } else {
        mColors[0] = Opaque(mpBuffer, 255, 255, 255);
        mColors[1] = Opaque(mpBuffer, 138, 150, 190);
        mColors[2] = Opaque(mpBuffer, 118, 129, 163);
        mColors[3] = Opaque(mpBuffer, 187, 204, 204);
    }

    mpBackground = LoadImage(kProgressBackgroundImage, cKWBufferColorType::kColorTypeUnspecified);
    if (mpBackground == nullptr) {
        Shutdown();
        return false;
    }

    for (uint32 instance = kProgressFirstTip;; ++instance) {
        cJNString tip;
        if (!VX9LoadString(tip, kProgressTipGroup, instance, nullptr))
            break;
        mTips.push_back(std::move(tip));
    }
    cJNRandom random(mSeed);
    const size_t n = mTips.size();
    for (size_t i = 0; i + 1 < n; ++i)
        std::swap(mTips[i], mTips[i + random.RandomUint32Uniform(uint32(n - i))]);

    mTipClock.Restart();
    mTipClock.SetElapsedTime(uint64(kTipMilliseconds));
    return true;
}

bool cVX9ProgressScreen::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (mpBuffer != nullptr)
        mpBuffer->Shutdown();
    JNReleaseSlot(mpBuffer);
    mTips.clear();
    mTipClock.Stop();
    JNReleaseSlot(mpBackground);
    JNReleaseSlot(mpTitleFont);
    JNReleaseSlot(mpTextFont);
    if (mRegistered) {
        nJNSysServ::tMessageServer2 ms2;
        if (ms2)
            ms2->RemoveNotification(this, kCityLoadingMessage);
        mRegistered = false;
    }
    return true;
}

void cVX9ProgressScreen::ReleaseThumbnails() {
    JNReleaseSlot(mpThumbnail);
    JNReleaseSlot(mpThumbnailAlpha);
}

void cVX9ProgressScreen::SetCaption(uint32 line, const cIKWString& text) {
    // A new title empties the tip line, so it takes no tip: one taken here would go unseen (each
    // title would use up one, and a single tip would never show). The next refresh shows one.
    if (line != 0 && (mTipClock.GetElapsedTime() >= kTipMilliseconds || mCaptions[1].Strlen() == 0) &&
        !mTips.empty()) {
        // The tip's second counts from now: setting the elapsed time to 0 would keep the clock's
        // start, and with it every second the load has run.
        mTipClock.Restart();
        mCaptions[1] = mTips.back();
        mTips.pop_back();
    }
    if (line == 0) {
        mCaptions[0] = cJNString(text.Data());
        mCaptions[1] = cJNString();
        mCaptions[2] = cJNString();
    }
    if (mObliteration)
        RepaintForObliterationProgress();
    else
        Repaint();
}

bool cVX9ProgressScreen::LoadDefaultThumbnails(uint32 terrainType, uint32 sizeType) {
    ReleaseThumbnails();
    const auto& pair = kDefaultSnapInstances[std::min(terrainType, 1u)][std::min(sizeType, 2u)];
    mpThumbnail = LoadImage(pair[0], cKWBufferColorType::kColorTypeARGB8888);
    mpThumbnailAlpha = LoadImage(pair[1], cKWBufferColorType::kColorTypeARGB8888);
    if (mpThumbnail != nullptr && mpThumbnailAlpha != nullptr)
        return true;
    ReleaseThumbnails();
    return false;
}

bool cVX9ProgressScreen::DoMessage(cIKWMessage2* message) {
    if (message == nullptr || message->GetType() != kCityLoadingMessage)
        return false;
    // The city is the message's object.
    cJNAutoRefCount<cIVX9City> city;
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    if (message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()))
        if (cIKWUnknown* object = standard->GetIKWUnknown())
            object->QueryInterface(kIVX9CityIID, city.AsPPVoidParam());
    ReleaseThumbnails();
    cJNString path;
    if (city)
        city->GetCitySaveFilePath(path);
    if (path.Strlen() > 0 &&
        VX9ReadCityRegionViewThumbnails(path.Data(), &mpThumbnail, &mpThumbnailAlpha, nullptr, nullptr) &&
        mpThumbnail != nullptr && mpThumbnailAlpha != nullptr)
        return true;
    ReleaseThumbnails();
    uint32 terrainType = 0;
    if (cIVX9RegionSeam* region = VX9GetRegionSeam())
        region->GetBaseTerrainType(terrainType);
    LoadDefaultThumbnails(terrainType, city ? city->GetCitySizeType() : 0);
    return true;
}

void cVX9ProgressScreen::Repaint() {
    nJNSysServ::tGraphicSystem2 gs2;
    if (gs2)
        gs2->SetUIRenderingMode();
    if (mpBuffer == nullptr || mpThumbnail == nullptr || mpThumbnailAlpha == nullptr)
        return;
    const cJNRect area(0, 0, int32(mpBuffer->Width()), int32(mpBuffer->Height()));
    if (mpBuffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill)) {
        mpBuffer->Fill(mColors[3], area, nullptr);
        mpBuffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    }
    if (mpBackground != nullptr && mpBuffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert)) {
        gfx2d::JNDrawBltTiled(mpBuffer, mpBackground, *mpBackground->GetBufferArea(), area, 0, 0, nullptr);
        mpBuffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
    }

    const cJNRect picture(0, 0, int32(mpThumbnail->Width()), int32(mpThumbnail->Height()));
    const int32 x = (mRect.right - picture.Width()) / 2;
    const int32 y = (mRect.bottom - kThumbnailLift - picture.Height()) / 2;
    VX9AdditiveAlphaBltNoSpanList(mpBuffer, mpThumbnail, mpThumbnailAlpha, picture,
                                  cJNRect(x, y, x + picture.Width(), y + picture.Height()));

    // The tip goes on over the third line, which the loading screen leaves empty, when it is too
    // wide for one.
    cJNString lines[3] = {mCaptions[0], mCaptions[1], mCaptions[2]};
    if (lines[2].Strlen() == 0)
        TipLines(*mpTextFont, mCaptions[1], mTextBand.Width() - 2 * kTipMargin, lines[1], lines[2]);
    if (mpTextFont->LockSurfaceForFontUse(mpBuffer)) {
        int32 lineTop = mTextBand.top;
        for (uint32 line = 0; line < 3; ++line) {
            cIKWFont* font = line == 0 ? mpTitleFont : mpTextFont;
            const cJNString& text = lines[line];
            if (text.Strlen() > 0) {
                const int32 width = font->GetStringWidth(text.Data(), text.Strlen());
                font->DrawTextLine(mpBuffer, (mTextBand.Width() - width) / 2, lineTop, text.Data(), text.Strlen(),
                                   mColors[line], mColors[3], nullptr, nullptr);
            }
            lineTop += font->GetLineHeight() + 2;
        }
        mpTextFont->UnlockSurfaceForFontUse(mpBuffer);
    }
    Present();
}

void cVX9ProgressScreen::RepaintForObliterationProgress() {
    if (mpBuffer == nullptr)
        return;
    nJNSysServ::tGraphicSystem2 gs2;
    cIKWGDriver* driver = gs2 ? gs2->GetGDriver() : nullptr;
    if (gs2)
        gs2->SetUIRenderingMode(); // the buffer reaches the screen as a 2D picture
    if (driver != nullptr && driver->IsDeviceReady()) {
        driver->ClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        driver->ColorMask(true);
        driver->Clear(kGDClearColor);
    }
    const cJNRect area(0, 0, int32(mpBuffer->Width()), int32(mpBuffer->Height()));
    if (mpBuffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill)) {
        mpBuffer->Fill(mColors[3], area, nullptr);
        mpBuffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    }
    cJNString text;
    VX9LoadString(text, kObliterationTextGroup, kObliterationTextInstance, nullptr);
    if (text.Strlen() > 0 && mpTextFont != nullptr && mpTextFont->LockSurfaceForFontUse(mpBuffer)) {
        const int32 width = mpTextFont->GetStringWidth(text.Data(), text.Strlen());
        mpTextFont->DrawTextLine(mpBuffer, (mTextBand.Width() - width) / 2, mTextBand.top, text.Data(), text.Strlen(),
                                 mColors[0], mColors[3], nullptr, nullptr);
        mpTextFont->UnlockSurfaceForFontUse(mpBuffer);
    }
    Present();
}

void cVX9ProgressScreen::Present() {
    nJNSysServ::tGraphicSystem2 gs2;
    if (!gs2)
        return;
    gs2->RenderBufferToScreen(mpBuffer, *mpBuffer->GetBufferArea(), mRect);
    if (cIKWGDriver* driver = gs2->GetGDriver())
        driver->Flush();
}
