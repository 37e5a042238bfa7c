// The cap on the texts the player writes on signs and on the ground: a sign or label text is cut
// to at most kVX9MaxSignTextLength characters (UTF-8 code points, never part of one) wherever it
// comes in, whether typed, given by a command or read from a saved city.
#pragma once

#include <string>

#include "ground/types.h"

inline constexpr uint32 kVX9MaxSignTextLength = 256;

// Cuts `text` after `maxChars` code points; true when it was cut.
bool VX9CapSignText(std::string& text, uint32 maxChars = kVX9MaxSignTextLength);
