// A framework and application set up as the start-up code does, with fake services that write
// what happens to them into one shared journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/kw_app.h"
#include "framework/core/kw_framework.h"

namespace fwtest {

using Journal = std::vector<std::string>;

class FakeService : public cJNSystemService {
public:
    FakeService(std::string name, uint32 id, int32 priority, Journal& journal, int* deaths = nullptr,
                int32 tickPriority = 0)
        : cJNSystemService(id, priority, tickPriority), name(std::move(name)), journal(journal),
          deaths(deaths) {}
    ~FakeService() override {
        if (deaths)
            ++*deaths;
    }

    bool Init() override {
        journal.push_back("init " + name);
        return initResult;
    }
    bool Shutdown() override {
        journal.push_back("shutdown " + name);
        return true;
    }
    bool OnTick(uint32 tick) override {
        ticks.push_back(tick);
        if (onTick)
            onTick(tick);
        return true;
    }
    bool OnIdle(uint32 pass) override {
        idles.push_back(pass);
        if (onIdle)
            onIdle(pass);
        return true;
    }

    std::string name;
    Journal& journal;
    int* deaths;
    bool initResult = true;
    std::vector<uint32> ticks;
    std::vector<uint32> idles;
    std::function<void(uint32)> onTick;
    std::function<void(uint32)> onIdle;
};

class FakeApp : public cKWApp {
public:
    explicit FakeApp(Journal& journal) : cKWApp("FakeApp"), journal(journal) {}

    bool Init() override {
        journal.push_back("init app");
        return initResult;
    }
    bool Shutdown() override {
        journal.push_back("shutdown app");
        return true;
    }
    bool PreFrameWorkInit() override {
        journal.push_back("pre-framework init");
        if (preFrameWorkInit)
            preFrameWorkInit();
        return preFrameWorkInitResult;
    }
    bool PostFrameWorkInit() override {
        journal.push_back("post-framework init");
        return true;
    }
    bool PreFrameWorkShutdown() override {
        journal.push_back("pre-framework shutdown");
        return true;
    }

    Journal& journal;
    bool initResult = true;
    bool preFrameWorkInitResult = true;
    std::function<void()> preFrameWorkInit;
};

// Owns the framework and the application for one test and leaves no singleton behind.
class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest() : app(journal) {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        cKWFramework::sSetApplication(&app);
    }
    ~FrameworkTest() override {
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
    }

    Journal journal;
    FakeApp app;
    cKWFramework* fw;
};

} // namespace fwtest
