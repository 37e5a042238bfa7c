// Service ids and interface ids of the system's built-in services, for the JN:: accessors and
// cJNSysServPtr. Each pair names a service registered with the framework and the interface it is
// asked for.
#pragma once

#include "ground/types.h"

namespace nJNServiceIDs {

// Service ids.
inline constexpr uint32 kAllocatorService = 0x3ae4bea3;
inline constexpr uint32 kAlphaBlt = 0x44136fdc;
inline constexpr uint32 kAnimationTickManager = 0x86ad10ec;
inline constexpr uint32 kApp = 0x00000066;
inline constexpr uint32 kAudioScapeManager = 0x49e50ba1;
inline constexpr uint32 kCanvas = 0xa3460deb;
inline constexpr uint32 kCheatCodeManager = 0x69d9e74b;
inline constexpr uint32 kClipboardManager = 0x27ebfffd;
inline constexpr uint32 kCommandServer = 0xeb903a32;
inline constexpr uint32 kDrawSystem = 0xeb2ea3cb;
inline constexpr uint32 kExemplarCache = 0x2533df21;
inline constexpr uint32 kFileSystem = 0x2073215d;
inline constexpr uint32 kFontSys = 0x20673960;
inline constexpr uint32 kGameDataRegistry = 0xebe0e860;
inline constexpr uint32 kGraphicSystem = 0xc416025c;
inline constexpr uint32 kLanguageManager = 0x441e5070;
inline constexpr uint32 kLogService = 0x09b69c4e;
inline constexpr uint32 kLuaScriptServer = 0x4bd10133;
inline constexpr uint32 kMaterialManager = 0x1ac0e11b;
inline constexpr uint32 kMessageServer = 0x64063387;
inline constexpr uint32 kMessageServer2 = 0x04fa845b;
inline constexpr uint32 kPersistResourceManager = 0x056b906e;
inline constexpr uint32 kQuavDebugInfo = 0xfbc9cd04;
inline constexpr uint32 kQuavMan = 0x1b2ce671;
inline constexpr uint32 kRadio = 0x1d07b39f;
inline constexpr uint32 kRealtimeDebugDisplay = 0x8414a2c2;
inline constexpr uint32 kRegistry = 0x25076b9e;
inline constexpr uint32 kSimulator = 0x46956659;
inline constexpr uint32 kSndMgr = 0x1af85bfb;
inline constexpr uint32 kSndSys = 0x23cecba0;
inline constexpr uint32 kTestService = 0x8bf5e368; // registered by no service of the system
inline constexpr uint32 kTextureBindingFactory = 0x1ac0e11a;
inline constexpr uint32 kUIScriptService = 0x5a356e15;
inline constexpr uint32 kWinCtrlMgr = 0xc2c2eb0f;
inline constexpr uint32 kWinIMEServer = 0x2ac45447;
inline constexpr uint32 kWinMgr = 0xa417445e;

// Interface ids.
inline constexpr uint32 kIAnimationTickManager = 0x86ad10ed;
inline constexpr uint32 kIAudioScapeManager = 0x29e39db4;
inline constexpr uint32 kICanvas = 0x66b217a1;
inline constexpr uint32 kIClipboardManager = 0x07ec0010;
inline constexpr uint32 kICommandServer = 0xcb90253a;
inline constexpr uint32 kIDrawSystem = 0x4b2ea3b3;
inline constexpr uint32 kIExemplarCache = 0xa52ea0c8;
inline constexpr uint32 kIFileSystem = 0xe0203660;
inline constexpr uint32 kIFontSys = 0x00673960;
inline constexpr uint32 kIGameDataRegistry = 0xe898ed03;
inline constexpr uint32 kIGraphicSystem = 0x0073283c;
inline constexpr uint32 kIGraphicSystem2 = 0xc47b747c;
inline constexpr uint32 kILanguageManager = 0x0054b7d5;
inline constexpr uint32 kILogService = 0x09b69c46;
inline constexpr uint32 kILuaScriptServer = 0x4bd10129;
inline constexpr uint32 kIMaterialManager = 0xfac0e21a;
inline constexpr uint32 kIMessageServer = 0xc1085722;
inline constexpr uint32 kIMessageServer2 = 0x652294c7;
inline constexpr uint32 kIPersistResourceManager = 0x656b8efc;
inline constexpr uint32 kIQuavDebugInfo = 0x7bba0cbd;
inline constexpr uint32 kIQuavMan = 0xbb1bd9a8;
inline constexpr uint32 kIRadio = 0xe0510260;
inline constexpr uint32 kIRealtimeDebugDisplay = 0x6054a2fb;
inline constexpr uint32 kIRegistry = 0xa237613c;
inline constexpr uint32 kISimulator = 0x8695664e;
inline constexpr uint32 kISndMgr = 0x3af85bb7;
inline constexpr uint32 kISndSys = 0x106077d2;
inline constexpr uint32 kITestService = 0x8bf5e36d;
inline constexpr uint32 kITextureBindingFactory = 0xfac0e219;
inline constexpr uint32 kIUIScriptService = 0xfa3562fa;
inline constexpr uint32 kIVX9App = 0x26ce01c0;
inline constexpr uint32 kIWinCtrlMgr = 0x22c2eb1f;
inline constexpr uint32 kIWinIMEServer = 0x2ac44ae7;
inline constexpr uint32 kIWinMgr = 0x000005a4;

} // namespace nJNServiceIDs
