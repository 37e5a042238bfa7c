// The game's class-factory directors. Each is a function-local static that its director function
// builds and fills on the first call; later calls return the same director and do nothing else.
//
// The tree once start-up is through (lookups ask in this order, a child before its parent):
//   under the root, attached by the game's director function: scripted windows, 3D drivers, fonts,
//   drawing, graphics (its child: platform graphics), resource manager, platform resources,
//   windows (its child: platform windows), images, resource library, scripts, UI scripts,
//   automata, Lua; then the game's director itself; then, when audio is on, the game-audio
//   director with sound, platform sound, sound track and music; then the tools director when the
//   frame-rate display is on; then web access (its child: platform web access).
#pragma once

#include "framework/object/jn_com_dll_director.h"

inline constexpr uint32 kVX9COMDirectorID = 0x63cc0af8;
inline constexpr uint32 kVX9ScriptedWindowCOMDirectorID = 0xe8c5b006;
inline constexpr uint32 kVX9GDriversCOMDirectorID = 0x64b2a903;
inline constexpr uint32 kFontCOMDirectorID = 0x5aa40bd3;
inline constexpr uint32 kKWDrawCOMDirectorID = 0x0b2ea939;
inline constexpr uint32 kKWGraphicCOMDirectorID = 0x246b917a;
inline constexpr uint32 kKWGraphicWin32COMDirectorID = 0x446b928f;
inline constexpr uint32 kKWResManCOMDirectorID = 0xc3caec3b;
inline constexpr uint32 kKWResourceCOMDirectorW32ID = 0xa431a334;
inline constexpr uint32 kKWWinCOMDirectorID = 0xa41740d1;
inline constexpr uint32 kKWWin32COMDirectorID = 0x041740ba;
inline constexpr uint32 kDravoCOMDirectorID = 0x43cac0b9;
inline constexpr uint32 kVX9ResourceLibCOMDirectorID = 0x84fe3294;
inline constexpr uint32 kKWScriptCOMDirectorID = 0xfa2e78c2;
inline constexpr uint32 kKWUIScriptCOMDirectorID = 0x9a3559b0;
inline constexpr uint32 kVX9AutomataCOMDirectorID = 0xa9791441;
inline constexpr uint32 kVXLuaCOMDirectorID = 0xca107f8b;
inline constexpr uint32 kKWWWWCOMDirectorID = 0x649b0fbe;
inline constexpr uint32 kKWWWWWin32COMDirectorID = 0xa49b0fd1;
inline constexpr uint32 kVX9AudioCOMDirectorID = 0xfdb5ca17;
inline constexpr uint32 kKWSoundCOMDirectorID = 0xe9d3a40b;
inline constexpr uint32 kKWSndSysMacCOMDirectorID = 0xe9d3a016;
inline constexpr uint32 kQuavManCOMDirectorID = 0x9b2d3d2f;
inline constexpr uint32 kFreshnessCOMDirectorID = 0xfd53ff17;
inline constexpr uint32 kKWToolsCOMDirectorID = 0x5c54909c;

// A director that answers a fixed id and overrides nothing else.
template <uint32 kID> class tFixedIdCOMDirector : public cJNCOMDllDirector {
public:
    uint32 GetDirectorID() const override { return kID; }
};

// The game's director: the game's own 191 classes. Its director function attaches the module
// directors to the root, not to itself.
class cVX9COMDirector : public tFixedIdCOMDirector<kVX9COMDirectorID> {};

class cVX9ScriptedWindowCOMDirector : public tFixedIdCOMDirector<kVX9ScriptedWindowCOMDirectorID> {
public:
    // The factories of two ids that are registered but make no object; asking for them fails.
    static cIKWUnknown* CreateVX9WinBuildingFamilyChooser();
    static cIKWUnknown* CreateVX9WinBuildingChooser();
};

class cVX9GDriversCOMDirector : public tFixedIdCOMDirector<kVX9GDriversCOMDirectorID> {};

// Its start adds the font system as a system service. The game's director attaches it without
// starting it: the application makes that service itself.
class cFontCOMDirector : public tFixedIdCOMDirector<kFontCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};

// Its start adds the draw system as a system service.
class cKWDrawCOMDirector : public tFixedIdCOMDirector<kKWDrawCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};

class cKWGraphicCOMDirector : public tFixedIdCOMDirector<kKWGraphicCOMDirectorID> {};
class cKWGraphicWin32COMDirector : public tFixedIdCOMDirector<kKWGraphicWin32COMDirectorID> {};
// Its start makes the resource manager and adds it to the framework as a system service on the
// idle list. The game's director attaches it without starting it: the application makes and
// registers the manager itself.
class cKWResManCOMDirector : public tFixedIdCOMDirector<kKWResManCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};
class cKWResourceCOMDirectorW32 : public tFixedIdCOMDirector<kKWResourceCOMDirectorW32ID> {};
// Its start makes it a framework hook and adds the window manager and the window control manager
// as system services. The game's director attaches it without starting it: the application makes
// both services itself, and the framework refuses a second service under the same id.
class cKWWinCOMDirector : public tFixedIdCOMDirector<kKWWinCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};
class cKWWin32COMDirector : public tFixedIdCOMDirector<kKWWin32COMDirectorID> {};
class cDravoCOMDirector : public tFixedIdCOMDirector<kDravoCOMDirectorID> {};

class cKWScriptCOMDirector : public tFixedIdCOMDirector<kKWScriptCOMDirectorID> {
public:
    bool OnStart(cIKWCOM*) override { return true; }
};

// Its start adds the UI script service as a system service.
class cKWUIScriptCOMDirector : public tFixedIdCOMDirector<kKWUIScriptCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};

class cVX9AutomataCOMDirector : public tFixedIdCOMDirector<kVX9AutomataCOMDirectorID> {};
class cVXLuaCOMDirector : public tFixedIdCOMDirector<kVXLuaCOMDirectorID> {};
class cKWWWWCOMDirector : public tFixedIdCOMDirector<kKWWWWCOMDirectorID> {};
class cKWWWWWin32COMDirector : public tFixedIdCOMDirector<kKWWWWWin32COMDirectorID> {};

// The game-audio director: its start registers it as a framework hook and attaches the sound,
// platform sound, sound-track and music directors to the root, starting each.
class cVX9AudioCOMDirector : public tFixedIdCOMDirector<kVX9AudioCOMDirectorID> {
public:
    bool OnStart(cIKWCOM* com) override;
};

class cKWSoundCOMDirector : public tFixedIdCOMDirector<kKWSoundCOMDirectorID> {};
class KWSndSysMacCOMDirector : public tFixedIdCOMDirector<kKWSndSysMacCOMDirectorID> {};
class cQuavManCOMDirector : public tFixedIdCOMDirector<kQuavManCOMDirectorID> {};

// The music player's director registers its classes when it is constructed.
class cFreshnessCOMDirector : public tFixedIdCOMDirector<kFreshnessCOMDirectorID> {
public:
    cFreshnessCOMDirector();
    bool OnStart(cIKWCOM*) override { return true; }
    static cFreshnessCOMDirector* GetDirector();
};

// The tools director; its post-init hook runs the miscellaneous self-tests.
class cKWToolsCOMDirector : public tFixedIdCOMDirector<kKWToolsCOMDirectorID> {
public:
    bool PostAppInit() override;
    static cKWToolsCOMDirector* Get();
};

// The miscellaneous self-tests of the tools director; there are none.
void RunKWMiscTests();

// Director functions.
cJNCOMDllDirector* VX9GetCOMDirector();
cJNCOMDllDirector* VX9GetVX9ScriptedWindowCOMDirector();
cJNCOMDllDirector* GetVX9GDriversCOMDirector();
cJNCOMDllDirector* GetFontComDirector();
cJNCOMDllDirector* GetKWDrawCOMDllDirector();
cJNCOMDllDirector* GetKWGraphicCOMDllDirector();
cJNCOMDllDirector* GetKWGraphicWin32COMDllDirector();
cJNCOMDllDirector* GetKWResManCOMDirector();
cJNCOMDllDirector* GetKWResourceCOMDirectorW32();
cJNCOMDllDirector* GetKWWinCOMDllDirector();
cJNCOMDllDirector* GetKWWin32COMDllDirector();
cJNCOMDllDirector* GetDravoCOMDllDirector();
cJNCOMDllDirector* GetVX9ResourceLibCOMDirector(); // vx9_resource_lib_com_director.cpp
cJNCOMDllDirector* GetKWScriptCOMDirector();
cJNCOMDllDirector* GetKWUIScriptCOMDirector();
cJNCOMDllDirector* VX9AutomataGetCOMDirector();
cJNCOMDllDirector* GetVXLuaCOMDirector();
cJNCOMDllDirector* GetKWWWWCOMDllDirector();
cJNCOMDllDirector* GetKWWWWWin32COMDllDirector();
cJNCOMDllDirector* GetVX9AudioCOMDirector();
cJNCOMDllDirector* GetKWSoundCOMDirector();
cJNCOMDllDirector* GetKWSndSysMacCOMDirector();
cJNCOMDllDirector* GetQuavManCOMDirector();
cJNCOMDllDirector* GetFreshnessCOMDirector();

// Asks `com` for the class under the system-service interface and, when an object comes back,
// adds it to the framework as a system service. True when a service was added.
bool AddSystemServiceFromClass(cIKWCOM* com, uint32 clsid);
