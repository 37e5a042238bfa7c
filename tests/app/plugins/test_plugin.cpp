// A code plug-in built by the tests: a class director of its own, reached through the library's
// entry function, offering a marker class and (when built with VD_TEST_PLUGIN_OVERRIDE) a clipboard
// service that takes the place of the built-in one. It uses only the object interfaces, so it links
// against nothing of the game. Built with VD_TEST_PLUGIN_REFUSE_INIT its director refuses to be
// initialised, with VD_TEST_PLUGIN_THROW_INIT it throws instead, with VD_TEST_PLUGIN_THROW_ENUM it
// throws after offering its class; with VD_TEST_PLUGIN_THROW_USE it loads but throws when asked for
// an object or whether it may be unloaded; with VD_TEST_PLUGIN_UNRESOLVED it needs a function that
// no library has.
#include "framework/core/jn_system_service.h"
#include "framework/object/jn_com_dll_director.h"

namespace {

constexpr uint32 kMarkerCLSID = 0x7e570001;
constexpr uint32 kMarkerIID = 0x7e57c0de;
constexpr uint32 kClipboardCLSID = 0xc7ec0014;
constexpr uint32 kClipboardIID = 0x07ec0010;
constexpr uint32 kClipboardServiceID = 0x27ebfffd;
constexpr int32 kClipboardPriority = 1250100;

void (*gJournal)(const char*) = nullptr;

#ifdef VD_TEST_PLUGIN_UNRESOLVED
extern "C" void VdTestPluginFunctionNobodyHas();
#endif

void Note(const char* what) {
    if (gJournal != nullptr)
        gJournal(what);
}

class cPluginObject : public cIKWSystemService {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != 1 && iid != kMarkerIID && iid != kIKWSystemServiceIID && iid != kClipboardIID)
            return false;
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }
    uint32 GetServiceID() const override { return kClipboardServiceID; }
    bool SetServiceID(uint32) override { return false; }
    int32 GetServicePriority() const override { return kClipboardPriority; }
    bool IsServiceRunning() const override { return mRunning; }
    bool SetServiceRunning(bool running) override {
        mRunning = running;
        return true;
    }
    bool Init() override {
        Note("init plug-in clipboard");
        return true;
    }
    bool Shutdown() override {
        Note("shutdown plug-in clipboard");
        return true;
    }
    bool OnTick(uint32) override { return true; }
    bool OnIdle(uint32) override { return true; }

private:
    virtual ~cPluginObject() = default;
    uint32 mRefCount = 0;
    bool mRunning = false;
};

class cPluginDirector : public cIKWCOMDirector {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != 1 && iid != kIKWCOMDirectorIID)
            return false;
        *out = static_cast<cIKWCOMDirector*>(this);
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool InitializeCOM(cIKWCOM* com, const cIKWString&) override {
#if defined(VD_TEST_PLUGIN_REFUSE_INIT)
        (void)com;
        return false;
#elif defined(VD_TEST_PLUGIN_THROW_INIT)
        (void)com;
        throw 1;
#else
        mpCOM = com;
        return true;
#endif
    }
    bool OnStart(cIKWCOM*) override {
#ifdef VD_TEST_PLUGIN_UNRESOLVED
        VdTestPluginFunctionNobodyHas();
#endif
        return true;
    }
    void EnumClassObjects(tEnumCallback callback, void* context) override {
        callback(kMarkerCLSID, 0, context);
#ifdef VD_TEST_PLUGIN_THROW_ENUM
        throw 2;
#endif
#ifdef VD_TEST_PLUGIN_OVERRIDE
        callback(kClipboardCLSID, 0, context);
#endif
    }
    bool GetClassObject(uint32 clsid, uint32 iid, void** out) override {
#ifdef VD_TEST_PLUGIN_THROW_USE
        if (clsid == kMarkerCLSID)
            throw 3;
#endif
        if (clsid != kMarkerCLSID && clsid != kClipboardCLSID)
            return false;
        auto* object = new cPluginObject();
        object->AddRef();
        const bool ok = object->QueryInterface(iid, out);
        object->Release();
        return ok;
    }
    bool CanUnloadNow() override {
#ifdef VD_TEST_PLUGIN_THROW_USE
        throw 4;
#endif
        return false;
    }
    bool OnUnload() override {
        return true;
    }
    uint32 RefCount() override {
        return 1;
    }
    uint32 RemoveRef() override {
        return 1;
    }
    cIKWFrameWork* FrameWork() override {
        return nullptr;
    }
    cIKWCOM* KWCOM() override {
        return mpCOM;
    }
    uint32 GetDirectorID() const override {
        return 0x7e57d1e0;
    }
    bool GetLibraryPath(cIKWString&) override {
        return false;
    }
    uint32 GetHeapAllocatedSize() override {
        return 0;
    }

private:
    cIKWCOM* mpCOM = nullptr;
};

} // namespace

extern "C" __attribute__((visibility("default"))) cIKWCOMDirector* KWGetCOMDllDirector() {
    static cPluginDirector director;
    return &director;
}

extern "C" __attribute__((visibility("default"))) void TestPluginSetJournal(void (*journal)(const char*)) {
    gJournal = journal;
}
