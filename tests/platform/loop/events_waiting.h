#pragma once
// Hands the events waiting to the frame loop's handlers, as its passes do, until a pass finds none
// (at most twenty passes).
#include <cstdint>

#include "platform/loop/frame_loop.h"

inline void RunEventsWaiting() {
    uint32 message = 0;
    uintptr_t word1 = 0, word2 = 0;
    for (int pass = 0; pass < 20; ++pass)
        if (platform::RunNestedLoopPass(5, message, word1, word2) == platform::NestedLoopPass::kNothing)
            break;
}
