#include "framework/core/jn_service_accessors.h"

#include <gtest/gtest.h>

#include "../../util/io/io_test_folder.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_file_system.h"
#include "framework_fixture.h"
#include "util/io/jn_path.h"

namespace {

using fwtest::FakeService;

// A fake of a built-in service: answers its interface id with its service face.
class FakeBuiltIn : public FakeService {
public:
    FakeBuiltIn(uint32 serviceId, uint32 iid, fwtest::Journal& journal, int* deaths)
        : FakeService("fake", serviceId, 0, journal, deaths), mIID(iid) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == mIID) {
            *out = static_cast<cIKWSystemService*>(this);
            AddRef();
            return true;
        }
        return FakeService::QueryInterface(iid, out);
    }
    void* Face() { return static_cast<cIKWSystemService*>(this); }

private:
    uint32 mIID;
};

class FileSystemIn : public cKWFileSystem {
public:
    explicit FileSystemIn(std::string folder) : mFolder(std::move(folder)) {}
    // Counts the times the service is asked for an interface, as the framework does to hand it out.
    bool QueryInterface(uint32 iid, void** out) override {
        ++asked;
        return cKWFileSystem::QueryInterface(iid, out);
    }
    int asked = 0;

protected:
    cJNString ApplicationPath() override { return cJNString(mFolder + "Veldrane 4"); }

private:
    std::string mFolder;
};

class AccessorTest : public fwtest::FrameworkTest {
protected:
    AccessorTest() { JNDropServiceCaches(); }
    // The caches hold references: they go before the fake services' journal and counters.
    ~AccessorTest() override { JNDropServiceCaches(); }

    FakeBuiltIn* AddFake(uint32 serviceId, uint32 iid) {
        auto* fake = new FakeBuiltIn(serviceId, iid, journal, &deaths);
        EXPECT_TRUE(fw->AddSystemService(fake));
        return fake;
    }

    int deaths = 0;
};

TEST_F(AccessorTest, AServiceNotYetRegisteredIsAskedForAgain) {
    EXPECT_EQ(JN::MS2(), nullptr);
    FakeBuiltIn* ms2 = AddFake(nJNServiceIDs::kMessageServer2, nJNServiceIDs::kIMessageServer2);
    EXPECT_EQ(static_cast<void*>(JN::MS2()), ms2->Face());
    EXPECT_EQ(JN::TS(), nullptr);
    // The window manager is found by its own ids and no other.
    EXPECT_EQ(JN::WM(), nullptr);
    FakeBuiltIn* wm = AddFake(nJNServiceIDs::kWinMgr, nJNServiceIDs::kIWinMgr);
    EXPECT_EQ(static_cast<void*>(JN::WM()), wm->Face());
    EXPECT_EQ(JN::WCM(), nullptr);
}

TEST_F(AccessorTest, AFoundServiceIsCachedWithOneReference) {
    auto* fs = new FileSystemIn("/opt/game/");
    ASSERT_TRUE(fw->AddSystemService(fs));
    const uint32 registered = fs->RefCount();
    cIKWFileSystem* first = JN::FS();
    EXPECT_EQ(first, static_cast<cIKWFileSystem*>(fs));
    EXPECT_EQ(fs->RefCount(), registered + 1);
    const int asked = fs->asked;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(JN::FS(), first);
    EXPECT_EQ(fs->RefCount(), registered + 1); // later calls take nothing more
    EXPECT_EQ(fs->asked, asked) << "nor ask the framework again";
    JNDropServiceCaches();
    EXPECT_EQ(fs->RefCount(), registered);

    cJNString dir;
    JN::ADir(dir);
    EXPECT_EQ(dir.str(), "/opt/game/");
    JN::DDir(dir);
    EXPECT_EQ(dir.str(), "/opt/game/");
}

TEST_F(AccessorTest, ARemovedServiceIsNotHandedOutAfterwards) {
    FakeBuiltIn* ms = AddFake(nJNServiceIDs::kMessageServer, nJNServiceIDs::kIMessageServer);
    cIKWMessageServer* held = JN::MS();
    ASSERT_EQ(static_cast<void*>(held), ms->Face());
    // Removing the service drops the accessors' caches with it: the last reference goes and the
    // next call asks the framework again.
    ASSERT_TRUE(fw->RemoveSystemService(ms));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(JN::MS(), nullptr);
    FakeBuiltIn* replacement = AddFake(nJNServiceIDs::kMessageServer, nJNServiceIDs::kIMessageServer);
    EXPECT_EQ(static_cast<void*>(JN::MS()), replacement->Face());
}

TEST_F(AccessorTest, TheCacheBelongsToOneFramework) {
    FakeBuiltIn* first = AddFake(nJNServiceIDs::kLanguageManager, nJNServiceIDs::kILanguageManager);
    ASSERT_EQ(static_cast<void*>(JN::LM()), first->Face());

    auto* other = new cKWFramework;
    cKWFramework::sSetFrameWork(other);
    EXPECT_EQ(JN::LM(), nullptr);
    auto* second =
        new FakeBuiltIn(nJNServiceIDs::kLanguageManager, nJNServiceIDs::kILanguageManager, journal, &deaths);
    ASSERT_TRUE(other->AddSystemService(second));
    EXPECT_EQ(static_cast<void*>(JN::LM()), second->Face());
    cKWFramework::sSetFrameWork(fw);
    EXPECT_EQ(static_cast<void*>(JN::LM()), first->Face());
    JNDropServiceCaches();
    delete other;
    EXPECT_EQ(deaths, 1);

    cKWFramework::sSetFrameWork(nullptr);
    EXPECT_EQ(JN::LM(), nullptr);
    cKWFramework::sSetFrameWork(fw);
}

TEST_F(AccessorTest, SysServPtrHoldsTheServiceForItsScope) {
    FakeBuiltIn* registry = AddFake(nJNServiceIDs::kRegistry, nJNServiceIDs::kIRegistry);
    const uint32 registered = registry->RefCount();
    {
        nJNSysServ::tRegistry ptr;
        EXPECT_EQ(static_cast<void*>(ptr.get()), registry->Face());
        EXPECT_EQ(registry->RefCount(), registered + 1);
        ASSERT_TRUE(fw->RemoveSystemService(registry));
        EXPECT_EQ(deaths, 0); // still held by the scope
    }
    EXPECT_EQ(deaths, 1);

    nJNSysServ::tCommandServer missing;
    EXPECT_EQ(missing.get(), nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    nJNSysServ::tRegistry noFramework;
    EXPECT_EQ(noFramework.get(), nullptr);
    cKWFramework::sSetFrameWork(fw);
}

TEST_F(AccessorTest, TheApplicationAnswersBothFacesAndOutlivesRelease) {
    const uint32 before = app.RefCount();
    void* out = nullptr;
    ASSERT_TRUE(app.QueryInterface(kIKWAppIID, &out));
    EXPECT_EQ(out, static_cast<cIKWApp*>(&app));
    ASSERT_TRUE(app.QueryInterface(kIKWSystemServiceIID, &out));
    EXPECT_EQ(out, static_cast<cIKWSystemService*>(&app));
    EXPECT_EQ(app.RefCount(), before + 2);
    // Release only lowers the count: at 1 the application stays alive with 0, and stays at 0.
    while (app.RefCount() > 1)
        static_cast<cIKWApp&>(app).Release();
    EXPECT_EQ(app.Release(), 0u);
    EXPECT_EQ(app.Release(), 0u);
    EXPECT_EQ(app.RefCount(), 0u);
    EXPECT_STREQ(app.ModuleName(), "FakeApp");
    EXPECT_EQ(app.FrameWork(), static_cast<cIKWFrameWork*>(fw));
    EXPECT_EQ(app.GetServicePriority(), -2000000);
    EXPECT_EQ(app.AsIKWSystemService(), static_cast<cIKWSystemService*>(&app));
    auto* extra = new FakeService("extra", 0x1234, 0, journal);
    EXPECT_TRUE(app.AddApplicationService(extra));
    EXPECT_FALSE(app.AddApplicationService(extra)); // its id is taken now
}

TEST_F(AccessorTest, PathObjectsResolveAgainstTheDataDirectory) {
    TestFolder folder;
    folder.WriteFile("Veldrane 4.ini", "[Directories]\nData = gamedata\n");
    ASSERT_TRUE(fw->AddSystemService(new FileSystemIn(folder.Path())));
    // Installed by the application object of the fixture.
    ASSERT_NE(JNGetDataDirectoryResolver(), nullptr);

    cJNPath path(cJNString("maps\\x.dat"));
    EXPECT_EQ(path.GetPath().str(), folder.Path() + "gamedata/maps/x.dat");
    EXPECT_EQ(path.GetExtension().str(), ".dat");
    path.SetExtension("bmp", false);
    EXPECT_EQ(path.GetPath().str(), folder.Path() + "gamedata/maps/x.bmp");

    cJNPath absolute(cJNString("/etc/y.cfg"));
    EXPECT_EQ(absolute.GetPath().str(), "/etc/y.cfg");
}

} // namespace
