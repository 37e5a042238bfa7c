// The text ticker with an empty text, one character and a very long one, the text replaced while
// it scrolls, the speed at its limits and the window sized to nothing while it runs.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/controls_world.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;

class TickerTexts : public ControlsWorld {
protected:
    TickerTexts() {
        font = new uitest::FixedFont(8, 16, 12);
        ticker = new cKWWinTextTicker;
        ticker->SetFont(font);
        Add(ticker, cJNRect(10, 10, 110, 30));
    }
    uint32 Queue(const std::string& text) {
        cJNString s(text.c_str());
        return ticker->AddMessage(&s, 0xffffffffu, 0xff000080u, 1, nullptr);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(51);
            manager->Plot();
        }
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWWinTextTicker* ticker = nullptr;
};

TEST_F(TickerTexts, EmptyOneCharacterAndVeryLongTexts) {
    Queue("");
    Queue("x");
    Steps(3);
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text, "x") << "the empty text is passed over";
    Steps(200);
    EXPECT_EQ(ticker->Current()->text, "x") << "the last message starts over";
    Queue(std::string(200000, 'w'));
    Steps(20);
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text.size(), 200000u);
    // Replaced while it scrolls, in the middle of a character.
    ticker->ClearQueue();
    Queue("new");
    Steps(1);
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text, "new");
    Steps(30);
}

TEST_F(TickerTexts, SpeedsAtTheirLimitsAndAWindowOfNoSize) {
    // Up to the width of a character the text keeps up with its span and the message stays; faster,
    // the span runs out of the window before its text is drawn and the message is let go.
    for (uint32 speed : {0u, 1u, 8u, 99u, 100u, 101u, 0x7fffffffu, 0xffffffffu}) {
        SCOPED_TRACE(speed);
        ticker->ClearQueue();
        Queue("speed");
        ticker->SetSpeed(speed);
        Steps(40);
        if (speed <= 8) {
            ASSERT_NE(ticker->Current(), nullptr);
            EXPECT_EQ(ticker->Current()->text, "speed");
        }
    }
    ticker->SetSpeed(2);
    Queue("sized");
    Steps(2);
    ticker->SetArea(cJNRect(10, 10, 10, 10));
    Steps(5);
    ticker->SetArea(cJNRect(10, 10, 5000, 30));
    Steps(5);
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text, "sized");
}

// A news item whose callback closes the ticker it was clicked in, or empties its queue.
TEST_F(TickerTexts, AClickWhoseCallbackTakesTheTickerAway) {
    struct Context {
        cKWWinTextTicker* ticker;
        cIKWWin* main;
        bool close;
        int calls = 0;
    };
    for (bool close : {false, true}) {
        Context context{ticker, Main(), close, 0};
        cJNString s("click me");
        cKWMessage posted{0x12345678u, 1, 2, 3};
        ticker->AddMessage(&s, 0xffffffffu, 0, 0, &posted);
        ticker->AddMessage(
            &s, 0xffffffffu, 0, 0,
            [](uint32, void* p) {
                auto* c = static_cast<Context*>(p);
                ++c->calls;
                if (c->close)
                    c->main->ChildDelete(c->ticker);
                else
                    c->ticker->ClearQueue();
            },
            &context);
        for (int i = 0; i < 200 && Main()->GetChildCount() > 0; ++i) {
            Steps(1);
            for (int32 x = 10; x < 110; x += 4)
                if (Main()->GetChildCount() > 0)
                    Click(x, 15);
        }
        manager->ProcessPostedMessages();
        EXPECT_GT(context.calls, 0);
        EXPECT_EQ(Main()->GetChildCount(), close ? 0u : 1u);
    }
}

} // namespace
