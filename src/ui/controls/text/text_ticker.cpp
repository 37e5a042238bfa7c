#include "ui/controls/text/text_ticker.h"

#include <algorithm>
#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/host/win_clock.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_encoding.h"

namespace {

// The buffer's colour key: pixels of this colour let the window's background show.
constexpr uint32 kTickerColourKey = 0x08963f6c;

} // namespace

cKWWinTextTicker::TickerMessage::~TickerMessage() {
    nKWControls::DropRef(font);
}

cKWWinTextTicker::cKWWinTextTicker() = default;

cKWWinTextTicker::~cKWWinTextTicker() {
    Shutdown();
}

bool cKWWinTextTicker::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinTextTickerIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinTextTicker*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- The queue ----

uint32 cKWWinTextTicker::queue(cIKWString* text, uint32 textColour, uint32 backgroundColour, uint32 flags,
                               tCallback callback, void* context, const cKWMessage* message) {
    if (mpFont == nullptr || text == nullptr)
        return 0;
    auto m = std::make_unique<TickerMessage>();
    m->id = ++mLastId;
    m->flags = flags;
    m->text.assign(text->Data(), text->Strlen());
    nKWControls::ExchangeRef(m->font, mpFont);
    m->textColour = textColour;
    m->backgroundColour = backgroundColour;
    m->callback = callback;
    m->context = context;
    if (message != nullptr)
        m->message = *message;
    mPending.push_back(std::move(m));
    return mLastId;
}

uint32 cKWWinTextTicker::AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour,
                                    uint32 flags, tCallback callback, void* context) {
    return queue(text, textColour, backgroundColour, flags, callback, context, nullptr);
}

uint32 cKWWinTextTicker::AddMessage(cIKWString* text, uint32 textColour, uint32 backgroundColour,
                                    uint32 flags, const cKWMessage* message) {
    return queue(text, textColour, backgroundColour, flags, nullptr, nullptr, message);
}

bool cKWWinTextTicker::RemoveMessage(uint32 id) {
    const auto it =
        std::find_if(mPending.begin(), mPending.end(), [id](const auto& m) { return m->id == id; });
    if (it == mPending.end())
        return false;
    mPending.erase(it);
    return true;
}

bool cKWWinTextTicker::ClearQueue() {
    mPending.clear();
    mpCurrent = nullptr;
    mpCurrentFont = nullptr;
    mHasChar = false;
    mVisible.clear();
    if (mpBuffer != nullptr)
        fill_buffer(*mpBuffer->GetBufferArea(), GetFillColor());
    return true;
}

bool cKWWinTextTicker::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    return true;
}

// ---- The buffer ----

bool cKWWinTextTicker::size_buffer() {
    const int32 w = std::clamp(GetW(), 1, kMaxBufferWidth);
    const int32 h = std::clamp(GetH(), 1, kMaxBufferHeight);
    if (mpBuffer != nullptr && int32(mpBuffer->Width()) == w && int32(mpBuffer->Height()) == h)
        return true;
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    if (!buffer->Init(uint32(w), uint32(h), MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        buffer->Release();
        return false;
    }
    uint32 key = 0xffff00ffu;
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        key = wcm->DefaultColor(kTickerColourKey);
    buffer->SetTransparency(key);
    buffer->Fill(GetFillColor(), nullptr);
    nKWControls::DropRef(mpBuffer);
    mpBuffer = buffer;
    return true;
}

void cKWWinTextTicker::fill_buffer(const cJNRect& rect, uint32 colour) {
    mpBuffer->Lock(0x8001);
    mpBuffer->Fill(colour, rect, nullptr);
    mpBuffer->Unlock(0x8001);
}

int32 cKWWinTextTicker::text_width(const TickerMessage& m) const {
    return m.font != nullptr ? m.font->GetStringWidth(m.text.data(), uint32(m.text.size())) : 0;
}

// ---- Stepping ----

void cKWWinTextTicker::shift_spans(int32 s) {
    bool lostCurrent = false;
    for (auto it = mVisible.begin(); it != mVisible.end();) {
        TickerMessage* m = it->get();
        m->startX -= s;
        m->endX -= s;
        if (m->endX >= 0) {
            ++it;
            continue;
        }
        // Scrolled out on the left. The current message is let go before it is deleted, and the next
        // one is chosen only once it is gone: it can never be chosen again.
        if (m == mpCurrent) {
            mpCurrent = nullptr;
            mpCurrentFont = nullptr;
            mHasChar = false;
            lostCurrent = true;
        }
        it = mVisible.erase(it);
    }
    if (lostCurrent)
        advance_message();
}

void cKWWinTextTicker::advance_message() {
    const int32 w = mpBuffer != nullptr ? int32(mpBuffer->Width()) : GetW();
    if (!mPending.empty()) {
        std::unique_ptr<TickerMessage> next = std::move(mPending.front());
        mPending.pop_front();
        next->startX = w + kLeadIn;
        next->endX = w + text_width(*next) + kLeadIn;
        mVisible.push_back(std::move(next));
    }
    if (mVisible.empty()) {
        mpCurrent = nullptr;
        mpCurrentFont = nullptr;
        mHasChar = false;
        return;
    }
    TickerMessage* m = mVisible.back().get();
    mpCurrent = m;
    mpCurrentFont = m->font;
    mCurrentFlags = m->flags;
    mCurrentText = m->textColour;
    mCurrentBackground = m->backgroundColour;
    mCharAt = 0;
    mHasChar = true;
    m->startX = w + kLeadIn;
    m->endX = w + text_width(*m) + kLeadIn;
    mPendingPixels = -kLeadIn;
}

void cKWWinTextTicker::DoDraw() {
    if (mpBuffer == nullptr)
        return;
    const int32 w = int32(mpBuffer->Width()), h = int32(mpBuffer->Height());
    const int32 s = int32(std::min<uint32>(mSpeed, uint32(w)));
    // 1. The picture moves left; the strip that comes free takes the window's colour.
    if (s > 0) {
        mpBuffer->Lock(0x8010);
        uint8* bits = mpBuffer->GetColorSurfaceBits();
        const int32 stride = mpBuffer->GetColorSurfaceStride();
        const uint32 bpp = mpBuffer->GetBytesPerPixel();
        if (bits != nullptr)
            for (int32 y = 0; y < h; ++y) {
                uint8* row = bits + ptrdiff_t(y) * stride;
                std::memmove(row, row + size_t(s) * bpp, size_t(w - s) * bpp);
            }
        mpBuffer->Unlock(0x8010);
        fill_buffer(cJNRect(w - s, 0, w, h), GetFillColor());
    }
    mPendingPixels += s;
    shift_spans(s);
    if (mVisible.empty())
        advance_message();
    if (mpCurrent == nullptr || !mHasChar || mCharAt >= mpCurrent->text.size()) {
        advance_message();
        return;
    }
    const int32 x = w - mPendingPixels;
    uint32 key = 0;
    if (!mpBuffer->GetTransparentColor(key) || key != mCurrentBackground)
        fill_buffer(cJNRect(std::max(0, x), 0, w, h), mCurrentBackground);
    if ((mCurrentFlags & kFlagUnderline) != 0) {
        mpBuffer->Lock(0x8004);
        mpBuffer->DrawLine(std::max(0, x), h - 1, w, h - 1, int32(mCurrentText), 1);
        mpBuffer->Unlock(0x8004);
    }
    if (mPendingPixels < 1 || mpCurrentFont == nullptr)
        return;
    // A character is drawn at the right edge as it comes in, and again one step later, further
    // left, until it has come in whole. At a speed above a character's width more than one comes in
    // a step: each that is in whole is drawn then too, where the one before it ends, or the text
    // would fall ever further behind its place and the message scroll out part drawn.
    const std::string& text = mpCurrent->text;
    auto length = [&](size_t at) {
        const uint32 left = uint32(text.size() - at);
        return std::min(left, std::max<uint32>(1, GetCharLength(text.data() + at, left, kJNCodePageFramework)));
    };
    auto advance = [&](size_t at, uint32 n) {
        return mpFont != nullptr ? mpFont->GetAdvanceWidth(text.data() + at, n)
                                 : mpCurrentFont->GetAdvanceWidth(text.data() + at, n);
    };
    for (;;) {
        const uint32 n = length(mCharAt);
        cIKWBuffer* surface = mpBuffer;
        if (mpCurrentFont->LockSurfaceForFontUse(surface)) {
            mpCurrentFont->DrawTextLine(surface, w - mPendingPixels, 0, text.data() + mCharAt, n, mCurrentText,
                                        mCurrentBackground, nullptr, nullptr);
            mpCurrentFont->UnlockSurfaceForFontUse(surface);
        }
        const int32 a = advance(mCharAt, n);
        if (mPendingPixels < a)
            break;
        mPendingPixels -= a;
        mCharAt += n;
        if (mCharAt >= text.size())
            break;
        const int32 next = advance(mCharAt, length(mCharAt));
        if (next <= 0 || mPendingPixels < next)
            break;
    }
}

// ---- The window ----

bool cKWWinTextTicker::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    mPendingPixels = 0;
    mLastStep = nKWWinHost::NowMilliseconds();
    if (mpFont != nullptr)
        SetH(int32(mpFont->CharHeight(nullptr, 0)));
    if (!size_buffer())
        return false;
    mpCurrent = nullptr;
    mHasChar = false;
    return cKWWin::Init();
}

bool cKWWinTextTicker::Shutdown() {
    ClearQueue();
    nKWControls::DropRef(mpFont);
    nKWControls::DropRef(mpBuffer);
    return cKWWin::Shutdown();
}

bool cKWWinTextTicker::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    // The buffer follows the window once it exists; what it showed starts again from the right.
    if (mpBuffer != nullptr)
        size_buffer();
    return done;
}

bool cKWWinTextTicker::KWPaint() {
    const uint32 now = nKWWinHost::NowMilliseconds();
    if (now - mLastStep > mFrequency) {
        DoDraw();
        mLastStep = now;
    }
    cIKWDrawContext* context = GetDrawContext();
    if (context != nullptr && mpBuffer != nullptr) {
        const cJNRect& a = *GetAreaToDrawTo();
        context->Blt(
            mpBuffer, *mpBuffer->GetBufferArea(),
            cJNRect(a.left, a.top, a.left + int32(mpBuffer->Width()), a.top + int32(mpBuffer->Height())));
    }
    InvalidateSelf();
    return true;
}

bool cKWWinTextTicker::KWOnMouseDownL(int32 x, int32, uint32) {
    for (const auto& m : mVisible)
        if (m->startX <= x && x < m->endX) {
            // Copied first: the callback may clear the queue, and the message with it.
            const uint32 id = m->id;
            const tCallback callback = m->callback;
            void* context = m->context;
            const cKWMessage message = m->message;
            if (callback != nullptr)
                callback(id, context);
            if (message.type != 0)
                if (cIKWMessageServer* server = JN::MS())
                    server->MessagePost(message, false);
            break;
        }
    return true;
}

bool cKWWinTextTicker::KWOnKeyDown(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinTextTicker::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}
