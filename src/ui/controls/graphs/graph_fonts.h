// The fonts a chart loads when it is given none: a family by name with a second family to fall back
// on, since a system may carry either. Text (titles, tick labels, legends, percentages) uses the
// label family; data symbols use the symbol family at 12 points.
#pragma once

#include "ground/types.h"

class cIKWFont;

namespace nKWGraphs {

// A font by family name, else by the fall-back name, else null (also when there is no font
// system). The caller owns the returned reference.
cIKWFont* AcquireFont(const char* name, const char* fallback, uint32 size);

inline cIKWFont* AcquireLabelFont(uint32 size) {
    return AcquireFont("arial", "helvetica", size);
}

inline cIKWFont* AcquireSymbolFont() {
    return AcquireFont("windings", "dingbats", 12);
}

} // namespace nKWGraphs
