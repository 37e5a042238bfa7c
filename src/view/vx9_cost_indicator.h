// The cost figure beside the pointer: the cost of what the current tool is about to do, as money,
// yellow and half see-through while the city can pay it, red and opaque when it cannot, and a white
// figure that rises 200 pixels and fades out over 1.5 s once the tool clears it with a fade. The
// figure is drawn into its 128 x 32 buffer only when the cost or its colour change; each frame only
// moves its window and changes its opacity. Without a buffer or window the indicator does nothing.
//
// Costs are signed 64-bit: a refund is shown as a negative amount and is always affordable.
// Main thread only.
#pragma once

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWBuffer;
class cIKWWin;
class cIKWWinBMP;

// The bitmap window's id among the city view's children.
inline constexpr uint32 kVX9CostIndicatorWinID = 0x8AD7C3E1;

class cVX9CostIndicator {
public:
    enum State : uint32 { kHidden = 0, kShown = 1, kFading = 2 };
    enum Colour : uint32 { kAffordable = 0, kNotAffordable = 1, kFadingWhite = 2 };
    static constexpr uint32 kBufferWidth = 128;
    static constexpr uint32 kBufferHeight = 32;
    static constexpr float kFadeMilliseconds = 1500.0f;
    static constexpr float kRisePixels = 200.0f;
    static constexpr uint8 kAffordableAlpha = 150;
    // The figure's right edge and top lie this far left of and below the pointer.
    static constexpr int32 kOffset = 15;
    // The control manager's system fonts the figure is set in: the first, else the second.
    static constexpr uint32 kFont = 0xE2B14587;
    static constexpr uint32 kFallbackFont = 0x68963C4C;

    cVX9CostIndicator() = default;
    ~cVX9CostIndicator();
    cVX9CostIndicator(const cVX9CostIndicator&) = delete;
    cVX9CostIndicator& operator=(const cVX9CostIndicator&) = delete;

    // Makes the buffer (through the graphic system) and its bitmap window, a hidden child of
    // `parent`; false, with nothing made, when either cannot be made.
    bool Attach(cIKWWin* parent);
    // The same with a buffer of at least 128 x 32 and a bitmap window made by the caller; each
    // gets a reference.
    bool Attach(cIKWWin* parent, cIKWBuffer* buffer, cIKWWinBMP* window);
    // Takes the window from its parent and lets go of both.
    void Detach();
    bool IsAttached() const { return mWindow != nullptr && mBuffer != nullptr; }

    // Shows `cost`; red when `amount` is positive and more than `funds`.
    void Set(int64 cost, int64 amount, int64 funds);
    void Clear(bool fade);
    // One frame of `seconds` (at most half a second counts); true while the figure moves.
    bool Update(float seconds);
    // The pointer's point in the parent's coordinates; the figure follows it.
    void SetAnchor(int32 x, int32 y);

    State GetState() const { return mState; }
    Colour GetColour() const { return mColour; }
    int64 GetCost() const { return mCost; }
    float RemainingMilliseconds() const { return mRemaining; }
    uint8 Alpha() const { return mAlpha; }
    // The money text last drawn, and how many times the figure was drawn.
    const cJNString& Text() const { return mText; }
    uint32 Renders() const { return mRenders; }
    cIKWWin* Window() const;
    cIKWBuffer* Buffer() const { return mBuffer; }

private:
    void Render();
    void SetAlpha(uint8 alpha);
    void Place();

    cIKWWin* mParent = nullptr; // not referenced: the view that owns the indicator
    cIKWWinBMP* mWindow = nullptr; // one reference
    cIKWBuffer* mBuffer = nullptr; // one reference
    State mState = kHidden;
    Colour mColour = kAffordable;
    int64 mCost = 0;
    float mRemaining = 0.0f;
    int32 mAnchorX = -10000, mAnchorY = -10000;
    int32 mFadeX = 0, mFadeY = 0;
    uint8 mAlpha = 0;
    cJNString mText;
    uint32 mRenders = 0;
};

// The amount as the city's money text (the application's form, with its currency), or as plain
// digits with a sign when the application gives none.
void VX9ViewMoneyText(int64 amount, cIKWString& out);
