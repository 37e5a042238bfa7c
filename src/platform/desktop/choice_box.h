// A modal box that asks the player to choose among a few buttons, shown before the game has windows
// of its own (the display picker at start-up). SDL's message box carries it; with a video driver
// that draws nowhere (dummy, offscreen) nothing is shown and the caller takes its own default.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

namespace platform {

struct ChoiceBox {
    std::string title;
    std::string text;
    std::vector<std::string> buttons; // in reading order
    int32 returnButton = -1;          // the button Return presses, -1 for none
    int32 escapeButton = -1;          // the button Escape presses, -1 for none
};

// What ShowChoiceBox answers besides a button's index.
inline constexpr int32 kChoiceBoxNotShown = -2; // no box could be shown
inline constexpr int32 kChoiceBoxClosed = -1;   // closed without a button

// Shows the box on the main thread and waits for the player: the index of the button pressed,
// kChoiceBoxClosed, or kChoiceBoxNotShown.
int32 ShowChoiceBox(const ChoiceBox& box);

// Tests replace the box; nullptr restores SDL's.
using ChoiceBoxPresenter = int32 (*)(const ChoiceBox& box);
void SetChoiceBoxPresenter(ChoiceBoxPresenter presenter);

} // namespace platform
