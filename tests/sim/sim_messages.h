// Message server 2 in a framework of its own for the simulator tests, with a log of every
// message it delivers (made in a support file: the standard message's header and the class-id
// catalogue cannot share a translation unit).
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWUnknown;

namespace simtest {

struct Delivered {
    uint32 type;
    cIKWUnknown* object;
    void* void1;
    uint32 d1, d2, d3;
};

// Starts a framework (which also serves the object model) and the server (QP::spMS2) on
// construction and takes both away again.
class MessageWorld {
public:
    MessageWorld();
    ~MessageWorld();
    MessageWorld(const MessageWorld&) = delete;
    MessageWorld& operator=(const MessageWorld&) = delete;

    // Delivers what was posted so far and hands back the log of it (emptied for the next call).
    std::vector<Delivered> Deliver();
};

} // namespace simtest
