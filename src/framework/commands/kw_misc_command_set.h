// The miscellaneous command set: everything that is neither a window nor a city tool. It creates
// logs, runs scripts from files or resources, runs cheat codes, reports date, time, timer, frame
// and memory figures, hands out directories and random numbers, takes snapshots, delays and pauses
// the game, sends and posts messages on message server 2, lets scripts wait for messages, opens the
// product's web page, and reaches the script server, the application state, the pop-up dialog
// switches and the occupant count.
#pragma once

#include <map>
#include <set>

#include "framework/commands/kw_command_set_base.h"
#include "util/system/random/jn_random.h"

class cKWCommandArguments;
class cIKWMessageServer2;

inline constexpr uint32 kKWMiscCommandListCommands = 0xABAC4EE4;
inline constexpr uint32 kKWMiscCommandSetDebugLevel = 0x2BB40833;
inline constexpr uint32 kKWMiscCommandCreateKWLog = 0x6BBC0DAD;
inline constexpr uint32 kKWMiscCommandKWLog = 0x8BA12D18;
inline constexpr uint32 kKWMiscCommandSetKWLogLevel = 0x4BC4581C;
inline constexpr uint32 kKWMiscCommandAssert = 0x8BBD797F;
inline constexpr uint32 kKWMiscCommandJNCheckHeap = 0x0BA12D1B;
inline constexpr uint32 kKWMiscCommandExecuteScript = 0xABAC067C;
inline constexpr uint32 kKWMiscCommandGetDateAndTime = 0x4C149310;
inline constexpr uint32 kKWMiscCommandGetTimerTime = 0xEBAC13FA;
inline constexpr uint32 kKWMiscCommandGetFrameCount = 0x2BAC2385;
inline constexpr uint32 kKWMiscCommandGetFrameRate = 0x0BBEF8A5;
inline constexpr uint32 kKWMiscCommandExecuteCheat = 0xABAC26B5;
inline constexpr uint32 kKWMiscCommandWaitForMessage2 = 0xCBAC32F4;
inline constexpr uint32 kKWMiscCommandCancelWaitForMessage2 = 0xEBAC3957;
inline constexpr uint32 kKWMiscCommandGetPathDirectory = 0x0BBC1580;
inline constexpr uint32 kKWMiscCommandGetPathFileName = 0xEBBC158B;
inline constexpr uint32 kKWMiscCommandGetDirectory = 0xCBB14BDC;
inline constexpr uint32 kKWMiscCommandGetRandomNumber = 0x8BB14DCB;
inline constexpr uint32 kKWMiscCommandGetRandomInteger = 0x8BB14DD6;
inline constexpr uint32 kKWMiscCommandTakeSnapshot = 0x2BB17574;
inline constexpr uint32 kKWMiscCommandGameDelay = 0xCBB17C11;
inline constexpr uint32 kKWMiscCommandGamePause = 0xCBB17C12;
inline constexpr uint32 kKWMiscCommandReadRegistry = 0x4BB17C4D;
inline constexpr uint32 kKWMiscCommandWriteRegistry = 0x2BB17C4E;
inline constexpr uint32 kKWMiscCommandViewWebBrowser = 0x0BB17C64;
inline constexpr uint32 kKWMiscCommandSendMessage = 0xABB17C74;
inline constexpr uint32 kKWMiscCommandGetAppState = 0x0BB5C013;
inline constexpr uint32 kKWMiscCommandSetScriptAutoYield = 0x6BB9BBE3;
inline constexpr uint32 kKWMiscCommandMakeFaultReport = 0x0BC24F90;
inline constexpr uint32 kKWMiscCommandGetPopupModalDialogsSafe = 0x0BCE8AA5;
inline constexpr uint32 kKWMiscCommandGetPopupModalDialogsEnabled = 0xABCE8AA7;
inline constexpr uint32 kKWMiscCommandSetPopupModalDialogsEnabled = 0x6BCE8AE6;
inline constexpr uint32 kKWMiscCommandGetOccupantCount = 0x6BCECFCE;
inline constexpr uint32 kKWMiscCommandGetMemInfo = 0xCC363667;

class cKWMiscCommandSystemSupport : public cKWCommandSystemSupport {
public:
    // The largest script record read from the resources, and the largest snapshot side.
    static constexpr uint32 kMaxScriptRecordBytes = 16u << 20;
    static constexpr uint32 kMaxSnapshotSide = 16384;

    static const cKWCommandSetEntry kCommands[];
    static const uint32 kCommandCount;

    struct MessageWaitInfo {
        std::set<cJNString> waiting; // registered, message not yet seen
        std::set<cJNString> arrived; // a message of the type came since they registered
    };

    cKWMiscCommandSystemSupport();
    ~cKWMiscCommandSystemSupport() override;

    bool DoMessage(cIKWMessage2* message) override;
    bool Init() override;
    bool Shutdown() override;

    const std::map<uint32, MessageWaitInfo>& GetWaitTable() const { return mWaitTable; }

private:
    void DoCommand(uint32 id, cKWCommandArguments& args);
    void ExecuteScript(cKWCommandArguments& args);
    void GetDateAndTime(cKWCommandArguments& args);
    void ExecuteCheat(cKWCommandArguments& args);
    void WaitForMessage2(bool cancel, cKWCommandArguments& args);
    void GetDirectory(cKWCommandArguments& args);
    void GetRandomInteger(cKWCommandArguments& args);
    void TakeSnapshot(cKWCommandArguments& args);
    void SendMessage(cKWCommandArguments& args);
    void GetMemInfo(cKWCommandArguments& args);
    void MessageArrived(uint32 type);

    cIKWCommandServer* mpCommandServer = nullptr;
    cIKWMessageServer2* mpMessageServer2 = nullptr;
    std::map<uint32, MessageWaitInfo> mWaitTable;
    cJNRandom mRandom;
};
