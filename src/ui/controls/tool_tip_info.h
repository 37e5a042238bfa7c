// The tool-tip request a control hands the tool-tip manager through the legacy message server: a
// plain record passed by its address as the first data word of the tip messages. The manager writes
// the id of the tip it starts into the record before the send returns; the control keeps that id to
// stop its own tip later (and only its own).
#pragma once

#include "ground/types.h"

class cIKWString;

struct tKWTipInfo {
    uint32 first = 1; // not read by the manager
    uint32 flags = 0; // 0x1 show at once, 0x2 no time-out, 0x10000.. placement code
    const cIKWString* text = nullptr;
    int32 left = 0, top = 0, right = 0, bottom = 0; // the tool, in screen coordinates
    uint32 textColor = 0;                           // packed 0x00RRGGBB
    uint32 backgroundColor = 0;                     // packed
    uint32 outlineColor = 0;                        // packed
    uint32 tipID = 0;                               // written by the manager
};

namespace nKWToolTips {
// Messages to the tool-tip manager, sent through the legacy message server; data 1 is the record's
// address (start) or a tip id (stop).
inline constexpr uint32 kStartTip = 0x22c010d0;
inline constexpr uint32 kUpdateTip = 0x22c010d1;
inline constexpr uint32 kStopTip = 0x22c010d2;
inline constexpr uint32 kHideAnyTip = 0x22c010d8;
// Flags of the record.
inline constexpr uint32 kShowAtOnce = 0x1;
inline constexpr uint32 kNoTimeout = 0x2;
inline constexpr uint32 kAtPoint = 0x10000;
} // namespace nKWToolTips
