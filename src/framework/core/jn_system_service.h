// System services: the long-lived objects the framework registers by service id and priority,
// starts in priority bands, ticks and idles from the frame loop and shuts down on quit.
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWSystemServiceIID = 0x287fb697;

class cIKWSystemService : public cIKWUnknown {
public:
    virtual uint32 GetServiceID() const = 0;
    virtual bool SetServiceID(uint32 id) = 0;
    virtual int32 GetServicePriority() const = 0;
    virtual bool IsServiceRunning() const = 0;
    virtual bool SetServiceRunning(bool running) = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool OnTick(uint32 tick) = 0;
    virtual bool OnIdle(uint32 pass) = 0;
    // The tick list orders by this answer. Every service answers 0, so services tick in the order
    // they were added to the tick list.
    virtual int32 GetServiceTickPriority() { return 0; }

protected:
    ~cIKWSystemService() = default;
};

// The usual base of a system service: id, priority, tick priority and running flag, with
// do-nothing defaults for the life-cycle operations.
class cJNSystemService : public cIKWSystemService, public cJNUnknown {
public:
    cJNSystemService(uint32 id, int32 priority);
    cJNSystemService(uint32 id, int32 priority, int32 tickPriority);
    ~cJNSystemService() override = default;

    // Answers the service id; every other id as cJNUnknown (1 gives the cJNUnknown face).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    uint32 GetServiceID() const override { return mServiceID; }
    bool SetServiceID(uint32 id) override;
    int32 GetServicePriority() const override { return mPriority; }
    bool IsServiceRunning() const override { return mRunning; }
    bool SetServiceRunning(bool running) override;
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool OnTick(uint32) override { return true; }
    bool OnIdle(uint32) override { return true; }

    // The tick priority given to the constructor. A separate operation from the interface's
    // non-const one, which the tick list uses.
    using cIKWSystemService::GetServiceTickPriority;
    virtual int32 GetServiceTickPriority() const { return mTickPriority; }

protected:
    uint32 mServiceID;
    int32 mPriority;
    int32 mTickPriority;
    bool mRunning = false;
};
