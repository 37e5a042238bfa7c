#include "os/single_instance_lock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/game_folder.h"
#include "app/offscreen_display.h"
#include "app/vx9_app.h"
#include "framework/core/kw_framework.h"
#include "util/text/jn_cmd_line.h"

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    GameFolder folder;
    const std::string path = folder.root / "game.lock";
    cVX9SingleInstanceLock first;
    cVX9SingleInstanceLock second;
    ASSERT_TRUE(first.TryLock(path));
    EXPECT_TRUE(first.TryLock(path)) << "a holder may ask again";
    EXPECT_FALSE(second.TryLock(path));
    EXPECT_TRUE(second.IsHeldElsewhere());
    first.Unlock();
    EXPECT_TRUE(second.TryLock(path));
    EXPECT_FALSE(cVX9SingleInstanceLock().TryLock(folder.root / "no/such/folder/game.lock"));
}

// The lock file goes when its lock is let go of, but only while it is the file that was locked: one
// made in its place (after someone removed it) belongs to the copy that locked it then.
TEST(SingleInstanceLock, TheLockFileGoesWithItsLockButAnotherHoldersFileStays) {
    GameFolder folder;
    const std::string path = folder.root / "game.lock";
    cVX9SingleInstanceLock first;
    ASSERT_TRUE(first.TryLock(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    first.Unlock();
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(first.TryLock(path));
    std::filesystem::remove(path);
    cVX9SingleInstanceLock second;
    ASSERT_TRUE(second.TryLock(path));
    first.Unlock();
    EXPECT_TRUE(std::filesystem::exists(path));
    cVX9SingleInstanceLock third;
    EXPECT_FALSE(third.TryLock(path));
    EXPECT_TRUE(third.IsHeldElsewhere());
}

// A lock file left behind by a copy that crashed holds no lock: the game starts over it, and its
// quit removes it.
TEST(SingleInstanceLock, AStaleLockFileDoesNotStopTheGameAndGoesAtItsQuit) {
    OffscreenDisplay display;
    GameFolder folder;
    AddStartingData(folder);
    std::filesystem::create_directories(folder.UserDirectory());
    const std::string lockPath = folder.UserDirectory() + "Veldrane 4.lock";
    folder.AddTextFile(lockPath, "");

    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    auto* app = new cVX9App("Veldrane 4");
    app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
    cKWFramework::sSetApplication(app);
    EXPECT_TRUE(cKWFramework::sInit(cJNCmdLine(""), false));
    cVX9SingleInstanceLock otherCopy;
    EXPECT_FALSE(otherCopy.TryLock(lockPath)) << "the game holds the lock";
    cKWFramework::sShutdown();
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    delete app;
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

// A second copy of the game finds the lock file held and does not start; with
// "AllowMultipleInstances" it starts anyway.
TEST(SingleInstanceLock, SecondCopyOfTheGameDoesNotStart) {
    OffscreenDisplay display;
    GameFolder folder;
    AddStartingData(folder);
    std::filesystem::create_directories(folder.UserDirectory());
    cVX9SingleInstanceLock otherCopy;
    ASSERT_TRUE(otherCopy.TryLock(folder.UserDirectory() + "Veldrane 4.lock"));

    for (const char* line : {"-AllowMultipleInstances", ""}) {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        auto* app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
        cKWFramework::sSetApplication(app);
        const bool started = cKWFramework::sInit(cJNCmdLine(line), false);
        EXPECT_EQ(started, *line != '\0') << line;
        cKWFramework::sShutdown();
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        delete app;
    }
}

// A lock file that cannot be made (here a folder stands at its name; an unwritable user folder
// does the same) is no sign of a second copy: the game starts, and says so on the console.
TEST(SingleInstanceLock, ALockFileThatCannotBeMadeDoesNotStopTheGame) {
    OffscreenDisplay display;
    GameFolder folder;
    AddStartingData(folder);
    const std::string lockPath = folder.UserDirectory() + "Veldrane 4.lock";
    std::filesystem::create_directories(lockPath);
    cVX9SingleInstanceLock probe;
    ASSERT_FALSE(probe.TryLock(lockPath));
    EXPECT_FALSE(probe.IsHeldElsewhere());

    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    auto* app = new cVX9App("Veldrane 4");
    app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
    cKWFramework::sSetApplication(app);
    EXPECT_TRUE(cKWFramework::sInit(cJNCmdLine(""), false));
    cKWFramework::sShutdown();
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    delete app;
}

// With "Restart" the second copy waits for the first to let the lock go. A termination request that
// comes while it waits ends the wait: it does not start once the first copy has gone.
TEST(SingleInstanceLock, AQuitWhileWaitingForTheOtherCopyEndsTheWait) {
    OffscreenDisplay display;
    GameFolder folder;
    AddStartingData(folder);
    std::filesystem::create_directories(folder.UserDirectory());
    cVX9SingleInstanceLock otherCopy;
    ASSERT_TRUE(otherCopy.TryLock(folder.UserDirectory() + "Veldrane 4.lock"));

    // The quit comes while the lock is held; the other copy lets go well after it.
    std::thread other([&otherCopy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        otherCopy.Unlock();
    });
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    auto* app = new cVX9App("Veldrane 4");
    app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
    cKWFramework::sSetApplication(app);
    const bool started = cKWFramework::sInit(cJNCmdLine("-Restart"), false);
    other.join();
    EXPECT_FALSE(started) << "the game started after it was asked to quit";
    cKWFramework::sShutdown();
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    delete app;
}
