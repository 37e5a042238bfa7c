// Kinds of legacy message whose receivers read a data word as a pointer (a tip's record, an input
// method's composition string). A receiver marks the kinds it reads so when it subscribes to them;
// a sender of messages made from outside numbers (a key accelerator table, which plug-ins may
// supply) asks before it sends, and sends none of these kinds, so a number is never dereferenced.
// Kinds are never unmarked: the same kind means the same message all through the run.
#pragma once

#include "ground/types.h"

namespace nKWPointerWordKinds {

void Mark(uint32 kind);
bool IsMarked(uint32 kind);

} // namespace nKWPointerWordKinds
