// cJNSysServPtr: a system service fetched from the framework for the length of a scope. The holder
// owns the reference the lookup added and releases it when it goes away; the pointer is null when
// the service is not registered or there is no framework.
#pragma once

#include "framework/core/jn_service_ids.h"
#include "framework/core/kw_framework_interface.h"

template <class I, uint32 tInterfaceID, uint32 tServiceID> class cJNSysServPtr {
public:
    cJNSysServPtr() {
        if (cIKWFrameWork* fw = JNGetFramework()) {
            void* found = nullptr;
            if (fw->GetSystemService(tServiceID, tInterfaceID, &found))
                mPtr = static_cast<I*>(found);
        }
    }
    ~cJNSysServPtr() {
        if (!mPtr)
            return;
        try {
            // Every interface derives from cIKWUnknown alone, so its pointer is its cIKWUnknown
            // pointer; this lets a holder be destroyed where the interface is only declared.
            static_cast<cIKWUnknown*>(static_cast<void*>(mPtr))->Release();
        } catch (...) {
            // A service that throws while letting go must not take the caller's scope with it.
        }
    }
    cJNSysServPtr(const cJNSysServPtr&) = delete;
    cJNSysServPtr& operator=(const cJNSysServPtr&) = delete;

    operator I*() const { return mPtr; } // NOLINT: used like the raw pointer
    I* operator->() const { return mPtr; }
    I* get() const { return mPtr; }

private:
    I* mPtr = nullptr;
};

// The interfaces the system fetches this way.
class cIKWCanvas;
class cIKWClipboardManager;
class cIKWCommandServer;
class cIKWDrawSystem;
class cIKWFileSystem;
class cIKWFontSys;
class cIKWGraphicSystem;
class cIKWGraphicSystem2;
class cIKWLanguageManager;
class cIKWLuaScriptServer;
class cIKWMessageServer;
class cIKWMessageServer2;
class cIKWPersistResourceManager;
class cIKWRadio;
class cIKWRealtimeDebugDisplay;
class cIKWRegistry;
class cIKWSndMgr;
class cIKWSndSys;
class cIKWUIScriptService;
class cIKWWinCtrlMgr;
class cIKWWinIMEServer;
class cIKWWinMgr;
class cIQuavDebugInfo;
class cIQuavMan;
class cIY3DMaterialManager;
class cIY3DTextureBindingFactory;
class cIVX9AnimationTickManager;
class cIVX9App;
class cIVX9AudioScapeManager;
class cIVX9GameDataRegistry;
class cIVX9Simulator;
class cIVXExemplarCache;
namespace nKWLog {
class cIService;
}

namespace nJNSysServ {
namespace id = nJNServiceIDs;
using tCanvas = cJNSysServPtr<cIKWCanvas, id::kICanvas, id::kCanvas>;
using tClipboardManager = cJNSysServPtr<cIKWClipboardManager, id::kIClipboardManager, id::kClipboardManager>;
using tCommandServer = cJNSysServPtr<cIKWCommandServer, id::kICommandServer, id::kCommandServer>;
using tDrawSystem = cJNSysServPtr<cIKWDrawSystem, id::kIDrawSystem, id::kDrawSystem>;
using tFileSystem = cJNSysServPtr<cIKWFileSystem, id::kIFileSystem, id::kFileSystem>;
using tFontSys = cJNSysServPtr<cIKWFontSys, id::kIFontSys, id::kFontSys>;
using tGraphicSystem = cJNSysServPtr<cIKWGraphicSystem, id::kIGraphicSystem, id::kGraphicSystem>;
using tGraphicSystem2 = cJNSysServPtr<cIKWGraphicSystem2, id::kIGraphicSystem2, id::kGraphicSystem>;
using tLanguageManager = cJNSysServPtr<cIKWLanguageManager, id::kILanguageManager, id::kLanguageManager>;
using tLuaScriptServer = cJNSysServPtr<cIKWLuaScriptServer, id::kILuaScriptServer, id::kLuaScriptServer>;
using tMessageServer = cJNSysServPtr<cIKWMessageServer, id::kIMessageServer, id::kMessageServer>;
using tMessageServer2 = cJNSysServPtr<cIKWMessageServer2, id::kIMessageServer2, id::kMessageServer2>;
using tPersistResourceManager =
    cJNSysServPtr<cIKWPersistResourceManager, id::kIPersistResourceManager, id::kPersistResourceManager>;
using tRadio = cJNSysServPtr<cIKWRadio, id::kIRadio, id::kRadio>;
using tRealtimeDebugDisplay =
    cJNSysServPtr<cIKWRealtimeDebugDisplay, id::kIRealtimeDebugDisplay, id::kRealtimeDebugDisplay>;
using tRegistry = cJNSysServPtr<cIKWRegistry, id::kIRegistry, id::kRegistry>;
using tSndMgr = cJNSysServPtr<cIKWSndMgr, id::kISndMgr, id::kSndMgr>;
using tSndSys = cJNSysServPtr<cIKWSndSys, id::kISndSys, id::kSndSys>;
using tUIScriptService = cJNSysServPtr<cIKWUIScriptService, id::kIUIScriptService, id::kUIScriptService>;
using tWinCtrlMgr = cJNSysServPtr<cIKWWinCtrlMgr, id::kIWinCtrlMgr, id::kWinCtrlMgr>;
using tWinIMEServer = cJNSysServPtr<cIKWWinIMEServer, id::kIWinIMEServer, id::kWinIMEServer>;
using tWinMgr = cJNSysServPtr<cIKWWinMgr, id::kIWinMgr, id::kWinMgr>;
using tQuavDebugInfo = cJNSysServPtr<cIQuavDebugInfo, id::kIQuavDebugInfo, id::kQuavDebugInfo>;
using tQuavMan = cJNSysServPtr<cIQuavMan, id::kIQuavMan, id::kQuavMan>;
using tMaterialManager = cJNSysServPtr<cIY3DMaterialManager, id::kIMaterialManager, id::kMaterialManager>;
using tTextureBindingFactory =
    cJNSysServPtr<cIY3DTextureBindingFactory, id::kITextureBindingFactory, id::kTextureBindingFactory>;
using tAnimationTickManager =
    cJNSysServPtr<cIVX9AnimationTickManager, id::kIAnimationTickManager, id::kAnimationTickManager>;
using tVX9App = cJNSysServPtr<cIVX9App, id::kIVX9App, id::kApp>;
using tAudioScapeManager =
    cJNSysServPtr<cIVX9AudioScapeManager, id::kIAudioScapeManager, id::kAudioScapeManager>;
using tGameDataRegistry = cJNSysServPtr<cIVX9GameDataRegistry, id::kIGameDataRegistry, id::kGameDataRegistry>;
using tSimulator = cJNSysServPtr<cIVX9Simulator, id::kISimulator, id::kSimulator>;
using tExemplarCache = cJNSysServPtr<cIVXExemplarCache, id::kIExemplarCache, id::kExemplarCache>;
using tLogService = cJNSysServPtr<nKWLog::cIService, id::kILogService, id::kLogService>;
} // namespace nJNSysServ
