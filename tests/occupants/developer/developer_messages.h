// Standard messages for the developer tests (made in a support file: the standard message's header
// and the class-id catalogue cannot share a translation unit).
#pragma once

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"

namespace devtest {

cJNAutoRefCount<cIKWMessage2Standard> MakeMessage(uint32 type, uint32 d1 = 0, uint32 d2 = 0, uint32 d3 = 0,
                                                  uint32 d4 = 0, void* void1 = nullptr,
                                                  cIKWUnknown* object = nullptr);

} // namespace devtest

class cIKWMessageServer2;

namespace devtest {

// A framework with message server 2 as a system service, reachable through QP::spMS2.
void StartMessageWorld();
void StopMessageWorld();
cIKWMessageServer2* MessageWorldServer();
// Delivers what was posted so far.
void DeliverPosted();

} // namespace devtest
