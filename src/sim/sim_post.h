// Posting the simulators' announcements on message server 2 (QP::spMS2): a standard message with
// the poster as its object. Nothing is posted while there is no server.
#pragma once

#include "ground/types.h"

class cIKWUnknown;

struct sVX9SimPost {
    uint32 type = 0;
    cIKWUnknown* object = nullptr; // also the first pointer unless data 1 is given
    bool hasData1 = false;
    uint32 data1 = 0, data2 = 0, data3 = 0;
};

void VX9SimPost(const sVX9SimPost& post);
