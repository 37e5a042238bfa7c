// The class registry's face: cIKWCOM makes objects by class id under a requested interface id,
// records the classes of code libraries and makes new unique 32-bit ids; with its ids and the
// class id of the framework object. Code that only calls the registry (through KWCOM() or the
// framework) includes this; the class that carries it out is in kw_com.h.
#pragma once

#include "ground/kw_unknown.h"

class cIKWCOMLibrary;
class cIKWFrameWork;
class cIKWString;

inline constexpr uint32 kIKWCOMIID = 0x4241330d;
inline constexpr uint32 kKWCOMServiceID = 0xa3cd8db3;
inline constexpr int32 kKWCOMServicePriority = 10000000;
// The class id that names the framework object.
inline constexpr uint32 kKWFrameWorkCLSID = 1000;

class cIKWCOM : public cIKWUnknown {
public:
    using tLibraryCallback = bool (*)(cIKWCOMLibrary* library, void* context);

    virtual bool GetClassObject(uint32 clsid, uint32 iid, void** out) = 0;
    virtual cIKWFrameWork* FrameWork() = 0;
    virtual bool AddLibrary(const cIKWString& path) = 0;
    virtual void FreeUnusedLibraries() = 0;
    virtual bool CreateGuid(uint32* out) = 0;
    virtual bool CreateGuids(uint32* out, uint32 count) = 0;
    virtual bool RealInit() = 0;
    virtual void RealShutdown() = 0;
    virtual bool SetServiceRunning(bool running) = 0;
    virtual uint32 EnumerateLibraries(cIKWCOMLibrary** array, uint32& count) = 0;
    virtual void EnumerateLibraries(tLibraryCallback callback, void* context) = 0;

protected:
    ~cIKWCOM() = default;
};
