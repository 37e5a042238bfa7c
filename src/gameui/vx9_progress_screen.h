// cVX9ProgressScreen, the picture shown while a city loads or is obliterated, when the frame loop
// is not running. It is no window: the city view makes it over a screen rectangle and calls
// SetCaption as the work goes on, and each call draws the whole picture into a private buffer and
// puts it on the screen at once through the graphic system and the 3D driver.
//
// Loading: the tiled background, the city's region-view thumbnail (or a default picture for its
// terrain and size) centred, a title line and below it one of the game's tips, shuffled once and
// changed at most once a second, each shown once; a tip too wide for the screen goes on over the
// line below it. Obliteration: one red line on white.
//
// The thumbnail is composited with its alpha as a premultiplied picture. A colour whose channel
// exceeds its alpha would carry the sum past 255; the sum saturates there rather than wrapping to
// a dark value.
#pragma once

#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"
#include "util/system/random/jn_random_clock.h"
#include "util/system/time/jn_timer.h"
#include "util/text/jn_string.h"

class cIKWBuffer;
class cIKWFont;
class cIKWString;

namespace nVX9GameUI {

// Fonts of the window control manager the screen draws with.
inline constexpr uint32 kProgressTitleFont = 0x4a9c7970;
inline constexpr uint32 kProgressTextFont = 0x0a9c7973;
// Its pictures (image resources, group kProgressImageGroup) and texts.
inline constexpr uint32 kProgressImageGroup = 0x6a1eed2c;
inline constexpr uint32 kProgressBackgroundImage = 0x4a2805ff;
inline constexpr uint32 kProgressTipGroup = 0x4a5cb171;
inline constexpr uint32 kProgressFirstTip = 0x0a6deb35;
inline constexpr uint32 kObliterationTextGroup = 0x6a231eaa;
inline constexpr uint32 kObliterationTextInstance = 0xca81ff90;
// The city sends it through message server 2 while it is being loaded.
inline constexpr uint32 kCityLoadingMessage = 0x26d31ec0;
// Default thumbnails by the region's base terrain type (0, 1) and the city's size type (0 to 2):
// picture instance, alpha instance.
inline constexpr uint32 kDefaultSnapInstances[2][3][2] = {
    {{0x6a231946, 0x6a231947}, {0xea23195d, 0xea23195e}, {0x0a2312d9, 0x0a2312d8}},
    {{0x6a6ca89e, 0x6a6ca89f}, {0x6a6ca6df, 0x6a6ca6de}, {0x0a6cab89, 0x0a6cab88}},
};

} // namespace nVX9GameUI

// Composites `sourceRect` of `color` onto `destRect` of `dest`, weighted by the low 8 bits of the
// same pixels of `alpha` (which has the colour picture's size): each channel becomes
// colour + destination × (255 − a) / 255, saturated at 255; a = 0 leaves the destination alone.
// Both rectangles are clipped to their buffers first. Nothing is drawn when a lock fails.
void VX9AdditiveAlphaBltNoSpanList(cIKWBuffer* dest, cIKWBuffer* color, cIKWBuffer* alpha, const cJNRect& sourceRect,
                                   const cJNRect& destRect);

class cVX9ProgressScreen : public cIKWMessageTarget2, public cJNRefCount {
public:
    cVX9ProgressScreen(const cJNRect& rect, bool obliteration);
    ~cVX9ProgressScreen() override;
    cVX9ProgressScreen(const cVX9ProgressScreen&) = delete;
    cVX9ProgressScreen& operator=(const cVX9ProgressScreen&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // Once: the message registration, fonts, buffer, colours, background and the shuffled tips. A
    // missing font stops it before the buffer is made; a missing buffer or background shuts the
    // screen down again. Both leave a screen that draws nothing.
    bool Init();
    // Once after Init: lets go of everything Init took.
    bool Shutdown();
    // Line 0 sets the title and empties the other lines; any other line changes no text but moves
    // the tip on when a second has passed (or none is shown yet). Either way the screen is redrawn.
    void SetCaption(uint32 line, const cIKWString& text);
    // kCityLoadingMessage: takes the city's thumbnails, or the defaults for its terrain and size.
    bool DoMessage(cIKWMessage2* message) override;
    void Repaint();
    void RepaintForObliterationProgress();

    // The default thumbnail pair of a terrain type (0, 1) and a city size type (0 to 2); out-of-range
    // values take the nearest entry. False when the pictures are missing.
    bool LoadDefaultThumbnails(uint32 terrainType, uint32 sizeType);

    // Seams for tests: the tips' seed (before Init; 0xFFFFFFFF seeds from the clock) and the tip
    // clock in milliseconds.
    void SetRandomSeed(uint32 seed) { mSeed = seed; }
    cJNTimer& TipClock() { return mTipClock; }
    // What is drawn, for tests.
    cIKWBuffer* Buffer() const { return mpBuffer; }
    const cJNString& Caption(uint32 line) const { return mCaptions[line < 3 ? line : 2]; }
    size_t TipsLeft() const { return mTips.size(); }
    const cJNRect& TextBand() const { return mTextBand; }
    bool IsInitialised() const { return mInitialised; }

private:
    void ReleaseThumbnails();
    void Present();

    cIKWBuffer* mpBuffer = nullptr;
    cIKWBuffer* mpThumbnail = nullptr;
    cIKWBuffer* mpThumbnailAlpha = nullptr;
    cIKWBuffer* mpBackground = nullptr;
    cIKWFont* mpTitleFont = nullptr;
    cIKWFont* mpTextFont = nullptr;
    std::vector<cJNString> mTips;
    cJNString mCaptions[3];
    uint32 mColors[4] = {0, 0, 0, 0}; // lines 0 to 2, background; native
    cJNRect mRect;
    cJNRect mTextBand;
    cJNTimer mTipClock{cJNTimer::kMilliseconds};
    uint32 mSeed = kJNRandomSeedFromClock;
    bool mInitialised = false;
    bool mRegistered = false;
    bool mObliteration = false;
};
