// The start and stop that the window toolkit's worlds share: a framework made the current one, with
// the legacy message server added and started. A world adds its own services after the start and
// stops them before the stop, in its own order. Header only, so that benchmarks and fuzz targets can
// use it without a test program's support files.
#pragma once

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"

namespace fwtest {

// Makes a framework the current one and adds a legacy message server to it, started; the framework
// holds the server.
inline cKWFramework* StartFrameworkWithMessages(cKWMessageServer*& messages) {
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    messages = new cKWMessageServer;
    fw->AddSystemService(messages);
    messages->Init();
    return fw;
}

// Stops and removes the message server, then deletes the framework and forgets the services the
// accessors found in it.
inline void StopFrameworkWithMessages(cKWFramework* fw, cKWMessageServer* messages) {
    messages->Shutdown();
    fw->RemoveSystemService(messages);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    JNDropServiceCaches();
}

} // namespace fwtest
