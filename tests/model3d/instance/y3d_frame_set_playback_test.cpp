// Playback over time: a frame set that plays once stops at its end whatever time is owed, a frame
// left over from the previous set moves into the new one on the next step, and the frame rate holds
// through ping-pong turns and backwards play.
#include <gtest/gtest.h>

#include <vector>

#include "model3d/model3d_fakes.h"

namespace {

using model3dtest::FakeResModel;

cJNAutoRefCount<cY3DModelInstanceAnimated> PlayingInstance(FakeResModel& model) {
    cIY3DModelInstanceAnimated* out = nullptr;
    EXPECT_TRUE(model.GetModelInstance(0, &out));
    cJNAutoRefCount<cY3DModelInstanceAnimated> held(static_cast<cY3DModelInstanceAnimated*>(out));
    out->Release();
    return held;
}

TEST(Y3DFrameSetPlayback, ASetPlayedOnceStopsAtItsEndHoweverMuchTimeIsOwed) {
    for (bool catchUp : {false, true}) {
        SCOPED_TRACE(catchUp ? "catching up" : "one frame a tick");
        cJNAutoRefCount<FakeResModel> model(new FakeResModel(12));
        auto a = PlayingInstance(*model);
        ASSERT_TRUE(a->SetFramesets({0, 4, 8, 12}));
        ASSERT_EQ(a->SetFrameset(1), 2);
        a->SetFrame(0);
        a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayOnce);
        a->SetCatchUp(catchUp);
        a->SetAutoFrameRate(10);
        for (int i = 0; i < 6; ++i)
            a->DoAutoFrameUpdate(0.35f); // three and a half frames a tick
        EXPECT_EQ(a->GetCurrentFrame(), 7);
        EXPECT_EQ(a->GetDirection(), 0);
        // Once stopped, time passing owes nothing: the frame stays and nothing asks for a redraw.
        EXPECT_EQ(a->DoAutoFrameUpdate(0.35f), 0);
        EXPECT_EQ(a->DoAutoFrameUpdate(100.0f), 0);
        EXPECT_EQ(a->GetCurrentFrame(), 7);
    }
}

TEST(Y3DFrameSetPlayback, TheNextStepMovesALeftOverFrameIntoTheNewSet) {
    struct Case {
        uint32 fromSet, fromFrame, toSet;
        int8 direction;
        std::vector<uint16> frames; // after each of four steps
    };
    const Case cases[] = {
        // From set 0 (frames 0..3) into set 2 (8..11), forwards and backwards.
        {0, 1, 2, 1, {8, 9, 10, 11}},
        {0, 1, 2, -1, {11, 10, 9, 8}},
        // From the last set into the first: the left-over frame lies past the new set.
        {2, 2, 0, 1, {0, 1, 2, 3}},
        {2, 2, 0, -1, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.fromSet << " to " << c.toSet << ", direction "
                                        << int(c.direction));
        cJNAutoRefCount<FakeResModel> model(new FakeResModel(12));
        auto a = PlayingInstance(*model);
        ASSERT_TRUE(a->SetFramesets({0, 4, 8, 12}));
        a->SetFrameset(c.fromSet);
        a->SetFrame(c.fromFrame);
        if (c.direction < 0) {
            // Turn round at the set's end in ping-pong, then loop backwards.
            a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayPingPong);
            a->SetFrame(3);
            a->IncrementFrame();
            a->SetFrame(c.fromFrame);
        }
        a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayLoop);
        ASSERT_EQ(a->GetDirection(), c.direction);
        ASSERT_EQ(a->SetFrameset(c.toSet), 2);
        std::vector<uint16> frames;
        for (int i = 0; i < 4; ++i) {
            a->IncrementFrame();
            frames.push_back(a->GetCurrentFrame());
            EXPECT_GE(a->GetFrame(), 0);
            EXPECT_LT(a->GetFrame(), a->GetFrameCount());
        }
        EXPECT_EQ(frames, c.frames);
    }
}

} // namespace

namespace {

// Steps taken by an animation over `ticks` updates of `seconds` each, at 10 frames a second.
int StepsOver(FakeResModel& model, int32 mode, int8 direction, bool catchUp, const std::vector<float>& seconds) {
    auto a = PlayingInstance(model);
    if (direction < 0) {
        // Turn round at the last frame in ping-pong to play backwards.
        a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayPingPong);
        a->SetFrame(a->GetFrameCount() - 1);
        a->IncrementFrame();
    }
    EXPECT_EQ(a->GetDirection(), direction);
    a->SetPlayMode(mode);
    a->SetCatchUp(catchUp);
    a->SetAutoFrameRate(10);
    int steps = 0;
    int32 frame = a->GetFrame();
    for (float s : seconds) {
        a->DoAutoFrameUpdate(s);
        if (a->GetFrame() != frame)
            ++steps;
        frame = a->GetFrame();
    }
    return steps;
}

TEST(Y3DFramePlayback, TurningRoundOrPlayingBackwardsKeepsTheFrameRate) {
    cJNAutoRefCount<FakeResModel> model(new FakeResModel(3));
    // Half a frame a tick: forty ticks are twenty frames, whichever way the animation runs and
    // however often ping-pong turns round.
    const std::vector<float> even(40, 0.05f);
    // A hiccup of three frames, then half a frame a tick.
    std::vector<float> hiccup(21, 0.05f);
    hiccup[0] = 0.3f;
    struct Case {
        const char* what;
        int32 mode;
        int8 direction;
        bool catchUp;
        const std::vector<float>& seconds;
        int steps;
    };
    const Case cases[] = {
        {"loop forwards", cIY3DModelInstanceAnimated::kPlayLoop, 1, false, even, 20},
        {"loop backwards", cIY3DModelInstanceAnimated::kPlayLoop, -1, false, even, 20},
        {"ping-pong", cIY3DModelInstanceAnimated::kPlayPingPong, 1, false, even, 20},
        {"ping-pong catching up", cIY3DModelInstanceAnimated::kPlayPingPong, 1, true, even, 20},
        // Without catching up a hiccup costs one step now and leaves one owed: 1 + (1 + 10) steps.
        {"loop forwards after a hiccup", cIY3DModelInstanceAnimated::kPlayLoop, 1, false, hiccup, 12},
        {"loop backwards after a hiccup", cIY3DModelInstanceAnimated::kPlayLoop, -1, false, hiccup, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepsOver(*model, c.mode, c.direction, c.catchUp, c.seconds), c.steps) << c.what;
}

} // namespace
