// The application: a system service the framework runs through its start-up phases. The game's
// application class derives from cKWApp and replaces the phases it needs.
#pragma once

#include "framework/core/jn_system_service.h"
#include "util/text/jn_string.h"

class cIKWFrameWork;

inline constexpr uint32 kIKWAppIID = 0x66;
inline constexpr uint32 kKWAppServiceID = 0x66;
inline constexpr int32 kKWAppServicePriority = -2000000;

class cIKWApp : public cIKWUnknown {
public:
    virtual cIKWSystemService* AsIKWSystemService() = 0;
    virtual bool AddApplicationService(cIKWSystemService* service) = 0;
    virtual const char* ModuleName() = 0;
    // Runs before the framework starts any service; false stops start-up.
    virtual bool PreFrameWorkInit() = 0;
    // Runs once every band has started.
    virtual bool PostFrameWorkInit() = 0;
    // True when the application ran its own loop; false lets the framework run the platform loop.
    virtual bool KWRun() = 0;
    // Runs on quit, before any service shuts down.
    virtual bool PreFrameWorkShutdown() = 0;
    virtual cIKWFrameWork* FrameWork() = 0;
    virtual void AddDynamicLibrariesHere() = 0;
    virtual void AddCOMDirectorsHere() = 0;
    virtual void AddApplicationServicesHere() = 0;
    virtual bool LoadRegistry() = 0;

protected:
    ~cIKWApp() = default;
};

// The application base: service id 0x66, priority -2,000,000, so its Init runs in the middle
// start-up band. Its owner deletes it; Release only lowers the count.
class cKWApp : public cJNSystemService, public cIKWApp {
public:
    // Also installs the data-directory resolver of the utility library's path objects, which asks
    // the file-system service (JN::DDir).
    explicit cKWApp(const char* moduleName);
    ~cKWApp() override = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return RemoveRef(); }

    cIKWSystemService* AsIKWSystemService() override { return this; }
    const char* ModuleName() override { return mModuleName.ToChar(); }
    cIKWFrameWork* FrameWork() override;
    bool AddApplicationService(cIKWSystemService* service) override;
    bool PreFrameWorkInit() override { return true; }
    bool PostFrameWorkInit() override { return true; }
    bool PreFrameWorkShutdown() override { return true; }
    bool KWRun() override { return false; }
    bool LoadRegistry() override { return true; }
    void AddDynamicLibrariesHere() override {}
    void AddCOMDirectorsHere() override {}
    void AddApplicationServicesHere() override {}

private:
    cJNString mModuleName;
};
