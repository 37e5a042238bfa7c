// The UI script service on a bare framework, for a program without a test fixture (a benchmark, a
// fuzz target): the framework with its message server, the 2D draw classes, the UI script classes
// and their directors, the window manager and the service, each started as the game starts it. The
// draw system is not started and there is no screen: the windows a script makes are not drawn.
#pragma once

#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/kw_draw_classes.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/ui_script_classes.h"

namespace uiscripttest {

class UIScriptServiceWorld {
public:
    UIScriptServiceWorld() {
        fw = fwtest::StartFrameworkWithMessages(messages);
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterUIScriptClasses();
        JNGetCOMDllDirector()->AddDirector(GetKWScriptCOMDirector());
        JNGetCOMDllDirector()->AddDirector(GetKWUIScriptCOMDirector());
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
        service = new cKWUIScriptService;
        fw->AddSystemService(service);
        service->Init();
    }
    ~UIScriptServiceWorld() {
        service->Shutdown();
        fw->RemoveSystemService(service);
        manager->Shutdown();
        fw->RemoveSystemService(manager);
        fwtest::StopFrameworkWithMessages(fw, messages);
    }
    UIScriptServiceWorld(const UIScriptServiceWorld&) = delete;
    UIScriptServiceWorld& operator=(const UIScriptServiceWorld&) = delete;

    cKWFramework* fw;
    cKWMessageServer* messages;
    cKWWinMgr* manager;
    cKWUIScriptService* service;
};

} // namespace uiscripttest
