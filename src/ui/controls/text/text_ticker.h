// cKWWinTextTicker, the one-line news ticker: messages queued by the caller scroll in from the right
// edge one after another, each starting 20 pixels beyond it, drawn a character at a time into an
// offscreen buffer the size of the window that each paint blits whole; a step (every `frequency`
// milliseconds, `speed` pixels) moves the buffer left and draws only the character coming in. A
// click on a message runs its callback or posts its message. With nothing new queued the newest
// message starts over, so the ticker never runs empty once it has shown something.
//
// The buffer follows the window's size (also after Init) and is bounded to kMaxBufferWidth by
// kMaxBufferHeight. A message that scrolls out while it is still being drawn is let go before the
// next one is chosen, so the ticker never holds a message it has deleted.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>

#include "framework/messages/kw_message.h"
#include "ui/base/win/kw_win.h"

class cIKWFont;
class cKWBuffer;

inline constexpr uint32 kIKWWinTextTickerIID = 0x032f0b3c;

class cIKWWinTextTicker : public cIKWUnknown {
public:
    using tCallback = void (*)(uint32 id, void* context);

    // The id of the queued message; 0 (nothing queued) without a font or a text.
    virtual uint32 AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                              tCallback callback, void* context) = 0;
    virtual uint32 AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                              const cKWMessage* message) = 0;
    // Only a message still queued can be removed.
    virtual bool RemoveMessage(uint32 id) = 0;
    virtual bool ClearQueue() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetSpeed(uint32 pixels) = 0;
    virtual bool SetFrequency(uint32 milliseconds) = 0;
    virtual uint32 GetSpeed() = 0;
    virtual uint32 GetFrequency() = 0;
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinTextTicker() = default;
};

class cKWWinTextTicker : public cKWWin, public cIKWWinTextTicker {
public:
    static constexpr uint32 kFlagUnderline = 0x1;
    static constexpr int32 kLeadIn = 20;
    static constexpr int32 kMaxBufferWidth = 4096;
    static constexpr int32 kMaxBufferHeight = 256;

    struct TickerMessage {
        uint32 id = 0;
        uint32 flags = 0;
        std::string text;
        cIKWFont* font = nullptr; // one reference held
        int32 startX = 0xfffe;
        int32 endX = 0xffff;
        uint32 textColour = 0;
        uint32 backgroundColour = 0;
        cKWMessage message{};
        tCallback callback = nullptr;
        void* context = nullptr;
        ~TickerMessage();
    };

    cKWWinTextTicker();
    ~cKWWinTextTicker() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    uint32 AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                      tCallback callback, void* context) override;
    uint32 AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                      const cKWMessage* message) override;
    bool RemoveMessage(uint32 id) override;
    bool ClearQueue() override;
    bool SetFont(cIKWFont* font) override;
    bool SetSpeed(uint32 pixels) override {
        mSpeed = pixels;
        return true;
    }
    bool SetFrequency(uint32 milliseconds) override {
        mFrequency = milliseconds;
        return true;
    }
    uint32 GetSpeed() override { return mSpeed; }
    uint32 GetFrequency() override { return mFrequency; }

    // One step, as a paint runs it once the frequency has passed.
    void DoDraw();
    const std::list<std::unique_ptr<TickerMessage>>& Visible() const { return mVisible; }
    size_t PendingCount() const { return mPending.size(); }
    const TickerMessage* Current() const { return mpCurrent; }
    int32 PendingPixels() const { return mPendingPixels; }
    cKWBuffer* Buffer() const { return mpBuffer; }

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetCaption(const cIKWString&) override { return true; }
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;

private:
    uint32 queue(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                 tCallback callback, void* context, const cKWMessage* message);
    bool size_buffer();
    void fill_buffer(const cJNRect& rect, uint32 colour);
    int32 text_width(const TickerMessage& m) const;
    void shift_spans(int32 s);
    void advance_message();

    uint32 mLastStep = 0;
    int32 mPendingPixels = 0;
    cKWBuffer* mpBuffer = nullptr; // one reference held
    TickerMessage* mpCurrent = nullptr;
    size_t mCharAt = 0;
    bool mHasChar = false;
    uint32 mLastId = 0;
    cIKWFont* mpFont = nullptr;
    cIKWFont* mpCurrentFont = nullptr; // not held: the current message holds it
    uint32 mCurrentFlags = 0;
    uint32 mCurrentText = 0, mCurrentBackground = 0;
    std::list<std::unique_ptr<TickerMessage>> mVisible;
    std::deque<std::unique_ptr<TickerMessage>> mPending;
    uint32 mSpeed = 2;
    uint32 mFrequency = 50;
};
