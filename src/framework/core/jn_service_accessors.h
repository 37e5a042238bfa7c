// The JN:: accessors: the main system services, looked up by service id and interface id and
// cached. A service not registered (or no framework) yields null and is asked for again on the next
// call.
//
// A cached service is held with one reference, so a pointer handed out never dangles, and the cache
// belongs to one framework: another framework object, or JNDropServiceCaches(), makes the next call
// look the service up again. The framework is to call JNDropServiceCaches() whenever it removes a
// service and when it goes away, so that a removed service is not handed out afterwards.
#pragma once

#include "ground/types.h"

class cJNString;
class cIKWMessageServer;
class cIKWMessageServer2;
class cIKWTestService;
class cIKWRealtimeDebugDisplay;
class cIKWGraphicSystem;
class cIKWWinMgr;
class cIKWWinCtrlMgr;
class cIKWSndSys;
class cIKWSndMgr;
class cIQuavMan;
class cIKWFontSys;
class cIKWFileSystem;
class cIKWLanguageManager;

namespace JN {

cIKWMessageServer* MS();
cIKWMessageServer2* MS2();
// No service of the system registers the test service; this yields null in the game.
cIKWTestService* TS();
cIKWRealtimeDebugDisplay* RDD();
cIKWGraphicSystem* GS();
cIKWWinMgr* WM();
cIKWWinCtrlMgr* WCM();
cIKWSndSys* SS();
cIKWSndMgr* SM();
cIQuavMan* HM();
cIKWFontSys* FO();
cIKWFileSystem* FS();
cIKWLanguageManager* LM();

// The file-system service's application and data directories; empty without that service.
void ADir(cJNString& out);
void DDir(cJNString& out);

} // namespace JN

// Lets go of every cached service; the next accessor call looks its service up again. Safe to call
// from any thread and with the framework's lock held.
void JNDropServiceCaches();
