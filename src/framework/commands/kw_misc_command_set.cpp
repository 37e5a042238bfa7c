#include "framework/commands/kw_misc_command_set.h"

#include <cmath>
#include <ctime>
#include <string>

#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_arguments.h"
#include "framework/commands/kw_command_server.h"
#include "framework/commands/log/vx9_create_kw_log.h"
#include "framework/commands/user_data_path.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/vx9_message2.h"
#include "os/browser.h"
#include "os/folders.h"
#include "os/game_shell_calls.h"
#include "os/heap.h"
#include "util/io/jn_file.h"
#include "util/io/vx9_directories.h"
#include "util/system/process_mem_info.h"
#include "util/system/time/jn_timer.h"

const cKWCommandSetEntry cKWMiscCommandSystemSupport::kCommands[] = {
    {kKWMiscCommandListCommands, "ListCommands"},
    {kKWMiscCommandSetDebugLevel, "SetDebugLevel"},
    {kKWMiscCommandCreateKWLog, "CreateKWLog"},
    {kKWMiscCommandKWLog, "KWLog"},
    {kKWMiscCommandSetKWLogLevel, "SetKWLogLevel"},
    {kKWMiscCommandAssert, "Assert"},
    {kKWMiscCommandJNCheckHeap, "JNCheckHeap"},
    {kKWMiscCommandExecuteScript, "ExecuteScript"},
    {kKWMiscCommandGetDateAndTime, "GetDateAndTime"},
    {kKWMiscCommandGetTimerTime, "GetTimerTime"},
    {kKWMiscCommandGetFrameCount, "GetFrameCount"},
    {kKWMiscCommandGetFrameRate, "GetFrameRate"},
    {kKWMiscCommandExecuteCheat, "ExecuteCheat"},
    {kKWMiscCommandWaitForMessage2, "WaitForMessage2"},
    {kKWMiscCommandCancelWaitForMessage2, "CancelWaitForMessage2"},
    {kKWMiscCommandGetPathDirectory, "GetPathDirectory"},
    {kKWMiscCommandGetPathFileName, "GetPathFileName"},
    {kKWMiscCommandGetDirectory, "GetDirectory"},
    {kKWMiscCommandGetRandomNumber, "GetRandomNumber"},
    {kKWMiscCommandGetRandomInteger, "GetRandomInteger"},
    {kKWMiscCommandTakeSnapshot, "TakeSnapshot"},
    {kKWMiscCommandGameDelay, "GameDelay"},
    {kKWMiscCommandGamePause, "GamePause"},
    {kKWMiscCommandReadRegistry, "ReadRegistry"},
    {kKWMiscCommandWriteRegistry, "WriteRegistry"},
    {kKWMiscCommandViewWebBrowser, "ViewWebBrowser"},
    {kKWMiscCommandSendMessage, "SendMessage"},
    {kKWMiscCommandGetAppState, "GetAppState"},
    {kKWMiscCommandSetScriptAutoYield, "SetScriptAutoYield"},
    {kKWMiscCommandMakeFaultReport, "MakeFaultReport"},
    {kKWMiscCommandGetPopupModalDialogsSafe, "GetPopupModalDialogsSafe"},
    {kKWMiscCommandGetPopupModalDialogsEnabled, "GetPopupModalDialogsEnabled"},
    {kKWMiscCommandSetPopupModalDialogsEnabled, "SetPopupModalDialogsEnabled"},
    {kKWMiscCommandGetOccupantCount, "GetOccupantCount"},
    {kKWMiscCommandGetMemInfo, "GetMemInfo"},
};
const uint32 cKWMiscCommandSystemSupport::kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

namespace {


bool NeedApp(cKWCommandArguments& args) {
    if (!KWGetCommandSetServices().app) {
        args.Fail("no application object");
        return false;
    }
    return true;
}

// The arguments from `first` on as one argument text for a script; false (status 2) when one of
// them cannot be passed on whole.
bool ScriptArguments(cKWCommandArguments& args, uint32 first, cJNString& out) {
    std::vector<cJNString> elements;
    ConvertCommandParametersToStringArray(args.Input(), first, elements);
    uint32 bad = 0;
    if (!ConvertStringArrayToArgumentString(elements, out, &bad)) {
        args.Fail("argument %u holds double quotes that cannot be passed on to the script", first + bad);
        return false;
    }
    return true;
}

} // namespace

cKWMiscCommandSystemSupport::cKWMiscCommandSystemSupport() : mRandom(0) {
    AddCommandSubscriptions(kCommands, kCommandCount);
}

cKWMiscCommandSystemSupport::~cKWMiscCommandSystemSupport() {
    // A set destroyed without its Shutdown leaves no wait subscription behind.
    if (mpMessageServer2) {
        for (const auto& [type, info] : mWaitTable)
            mpMessageServer2->RemoveNotification(this, type);
        mpMessageServer2->Release();
    }
    if (mpCommandServer)
        mpCommandServer->Release();
}

bool cKWMiscCommandSystemSupport::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    mSubscriptions.AddAllNotifications(this);
    if (!mpCommandServer)
        mpCommandServer = FetchCommandServer();
    RegisterCommandTable(mpCommandServer, kCommands, kCommandCount);
    if (cIKWFrameWork* framework = JNGetFramework()) {
        void* found = nullptr;
        if (!mpMessageServer2 && framework->GetSystemService(0x04FA845B, kIKWMessageServer2IID, &found))
            mpMessageServer2 = static_cast<cIKWMessageServer2*>(found);
    }
    return true;
}

bool cKWMiscCommandSystemSupport::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (mpMessageServer2)
        for (const auto& [type, info] : mWaitTable)
            mpMessageServer2->RemoveNotification(this, type);
    mWaitTable.clear();
    mSubscriptions.RemoveAllNotifications(this);
    UnregisterCommandTable(mpCommandServer, kCommands, kCommandCount);
    if (mpMessageServer2) {
        mpMessageServer2->Release();
        mpMessageServer2 = nullptr;
    }
    return true;
}

bool cKWMiscCommandSystemSupport::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    const uint32 type = message->GetType();
    cIKWCommandParameterSet* input = nullptr;
    cIKWCommandParameterSet* output = nullptr;
    const char* name = CommandName(kCommands, kCommandCount, type);
    if (*name && GetCommandParameterSets(message, input, output)) {
        cKWCommandArguments args(*input, *output, name);
        DoCommand(type, args);
        return true;
    }
    MessageArrived(type);
    return true;
}

void cKWMiscCommandSystemSupport::DoCommand(uint32 id, cKWCommandArguments& args) {
    switch (id) {
    case kKWMiscCommandListCommands:
    case kKWMiscCommandKWLog:
    case kKWMiscCommandSetKWLogLevel:
    case kKWMiscCommandAssert:
        break;
    case kKWMiscCommandMakeFaultReport:
        args.String(0);
        args.Bool(1);
        break;
    case kKWMiscCommandSetDebugLevel: {
        cIKWFrameWork* framework = JNGetFramework();
        if (!framework) {
            args.Fail("no framework");
            break;
        }
        framework->SetDebugLevel(args.Is(0, "None") ? 0 : args.Is(0, "Logging") ? 1 : 2);
        break;
    }
    case kKWMiscCommandCreateKWLog: {
        const cJNString path = args.String(0);
        if (path.empty()) {
            args.Fail("no log file path");
            break;
        }
        // A log from a command replaces whatever file it names, so it is kept to log files
        // outside the player's cities and plug-ins.
        static constexpr const char* kLogExtensions[] = {".log", ".txt"};
        cJNString confined;
        if (!VX9GetUserOutputFilePath(path, kLogExtensions, 2, confined)) {
            args.Fail("the log path \"%s\" is not a .log or .txt file of the user data folder outside its "
                      "Regions and Plugins folders",
                      path.ToChar());
            break;
        }
        if (!VX9CreateKWLog(confined, args.String(1), false, args.Bool(2)))
            args.Fail("the log \"%s\" could not be made", path.ToChar());
        break;
    }
    case kKWMiscCommandJNCheckHeap:
        if (!JNCheckHeap())
            args.Fail("the heap check failed");
        break;
    case kKWMiscCommandExecuteScript:
        ExecuteScript(args);
        break;
    case kKWMiscCommandGetDateAndTime:
        GetDateAndTime(args);
        break;
    case kKWMiscCommandGetTimerTime: {
        args.String(0);
        uint64 cycles = 0;
        cJNTimer::GetTimerCycle(&cycles);
        args.SetOutputUint64(0, cycles);
        break;
    }
    case kKWMiscCommandGetFrameCount:
        args.SetOutputUint32(0, KWGetCommandSetServices().app ? KWGetCommandSetServices().app->GetFrameCount() : 0u);
        NeedApp(args);
        break;
    case kKWMiscCommandGetFrameRate:
        args.SetOutputFloat32(0, KWGetCommandSetServices().app ? KWGetCommandSetServices().app->GetFrameRate() : 0.0f);
        NeedApp(args);
        break;
    case kKWMiscCommandExecuteCheat:
        ExecuteCheat(args);
        break;
    case kKWMiscCommandWaitForMessage2:
        WaitForMessage2(false, args);
        break;
    case kKWMiscCommandCancelWaitForMessage2:
        WaitForMessage2(true, args);
        break;
    case kKWMiscCommandGetPathDirectory:
    case kKWMiscCommandGetPathFileName: {
        const cJNString path = args.String(0);
        if (path.empty()) {
            args.Fail("no path");
            break;
        }
        cJNString out;
        if (id == kKWMiscCommandGetPathDirectory)
            cJNFile::GetPathDirectory(path, out);
        else
            cJNFile::GetPathName(path, out, !args.Bool(1));
        args.SetOutputString(0, out);
        break;
    }
    case kKWMiscCommandGetDirectory:
        GetDirectory(args);
        break;
    case kKWMiscCommandGetRandomNumber: {
        const double low = args.Float64(0);
        double high = args.Float64(1);
        if (!std::isfinite(low) || !std::isfinite(high)) {
            args.Fail("the bounds must be finite numbers");
            break;
        }
        if (!(high > low))
            high = low + 1.0;
        double value = 0.0;
        if (std::isfinite(high - low)) {
            value = mRandom.RandomDoubleRangeUniform(low, high);
        } else {
            // Bounds near both ends of the double range are further apart than any double: mix
            // them instead of scaling their difference, which would come out infinite.
            const double u = mRandom.RandomDoubleUniform();
            value = low * (1.0 - u) + high * u;
        }
        // The generator's draws reach 1.0 (and the scaling may round up to high): the number stays
        // below its upper bound, as a script that floors it into an index expects.
        if (!(value < high))
            value = std::nextafter(high, low);
        args.SetOutputFloat64(0, value);
        break;
    }
    case kKWMiscCommandGetRandomInteger:
        GetRandomInteger(args);
        break;
    case kKWMiscCommandTakeSnapshot:
        TakeSnapshot(args);
        break;
    case kKWMiscCommandGameDelay: {
        // A count past 32 bits, or below 0, would wrap to another delay (-1 to 49 days).
        const bool frames = args.Is(0, "frames");
        const uint32 at = frames || args.Is(0, "time") ? 1 : 0;
        uint32 count = 0;
        if (!args.CheckedUint32(at, count)) {
            args.Fail("argument %u must be a count from 0 to 4294967295", at);
            break;
        }
        VX9GameDelay(count, !frames);
        break;
    }
    case kKWMiscCommandGamePause: {
        const bool all = args.Any("All");
        VX9GamePause(args.Bool(0), all || args.Any("Draw"), all || args.Any("Animation"),
                     all || args.Any("SimulationClock"), all || args.Any("24HourClock"));
        break;
    }
    case kKWMiscCommandReadRegistry:
    case kKWMiscCommandWriteRegistry:
        // There is no registry on this platform; the command does nothing and says so.
        args.Fail("there is no registry to read or write");
        break;
    case kKWMiscCommandViewWebBrowser:
        if (!VX9ViewExternalWebBrowser(args.String(0), !args.Bool(1)))
            args.Fail("the web browser did not open");
        break;
    case kKWMiscCommandSendMessage:
        SendMessage(args);
        break;
    case kKWMiscCommandGetAppState:
        args.SetOutputSint32(0, KWGetCommandSetServices().app ? KWGetCommandSetServices().app->GetAppState() : 0);
        NeedApp(args);
        break;
    case kKWMiscCommandSetScriptAutoYield: {
        cIKWCommandScriptServer* scripts = KWGetCommandSetServices().scriptServer;
        if (!scripts) {
            args.Fail("no script server");
            break;
        }
        int32 scriptId = 0;
        if (!args.CheckedSint32(0, scriptId)) {
            args.Fail("argument 0 must be a script id");
            break;
        }
        if (scriptId == -1)
            scriptId = scripts->GetCurrentRunningScriptID();
        if (scriptId == -1) {
            args.Fail("no script is running");
            break;
        }
        scripts->SetScriptAutoYieldEnabled(scriptId, args.Bool(1));
        break;
    }
    case kKWMiscCommandGetPopupModalDialogsSafe:
        args.SetOutputBool(0, KWGetCommandSetServices().app && KWGetCommandSetServices().app->GetPopupModalDialogsSafe());
        NeedApp(args);
        break;
    case kKWMiscCommandGetPopupModalDialogsEnabled:
        args.SetOutputBool(0, KWGetCommandSetServices().app && KWGetCommandSetServices().app->GetPopupModalDialogsEnabled());
        NeedApp(args);
        break;
    case kKWMiscCommandSetPopupModalDialogsEnabled:
        if (NeedApp(args))
            KWGetCommandSetServices().app->SetPopupModalDialogsEnabled(args.Bool(0));
        break;
    case kKWMiscCommandGetOccupantCount: {
        args.SetOutputUint32(0, 0);
        if (!VX9GetIsInCity()) {
            args.Fail("no city is open");
            break;
        }
        if (!KWGetCommandSetServices().occupants) {
            args.Fail("no occupant manager");
            break;
        }
        std::vector<cJNString> specification;
        ConvertCommandParametersToStringArray(args.Input(), 0, specification);
        uint32 count = 0;
        if (!KWGetCommandSetServices().occupants->CountOccupants(specification, count)) {
            args.Fail("the occupants could not be counted");
            break;
        }
        args.SetOutputUint32(0, count);
        break;
    }
    case kKWMiscCommandGetMemInfo:
        GetMemInfo(args);
        break;
    default:
        break;
    }
}

void cKWMiscCommandSystemSupport::ExecuteScript(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    cIKWCommandScriptServer* scripts = KWGetCommandSetServices().scriptServer;
    if (!scripts) {
        args.Fail("no script server");
        return;
    }
    const cJNString first = args.String(0);
    if (first.empty()) {
        args.Fail("no script file or resource key");
        return;
    }
    int32 started = -1;
    if (!KWIsCommandNumberText(first.ToChar())) {
        // A script file: only files inside the user data folder run from a command.
        cJNString path;
        if (!VX9GetUserDataFilePath(first, path)) {
            args.Fail("the script path \"%s\" is not a file inside the user data folder", first.ToChar());
            return;
        }
        if (!cJNFile::FileExists(path)) {
            args.Fail("there is no script file \"%s\"", first.ToChar());
            return;
        }
        cJNString arguments;
        if (!ScriptArguments(args, 1, arguments))
            return;
        started = scripts->RunScriptFile(path, arguments);
    } else {
        uint32 type = 0, group = 0, instance = 0;
        if (!args.ReadBits32(0, type) || !args.ReadBits32(1, group) || !args.ReadBits32(2, instance)) {
            args.Fail("arguments 0 to 2 must be the type, group and instance of a script resource");
            return;
        }
        cIKWCommandResources* resources = KWGetCommandSetServices().resources;
        if (!resources) {
            args.Fail("no resource manager");
            return;
        }
        const uint32 size = resources->GetRecordSize(type, group, instance);
        if (size == 0) {
            args.Fail("no script resource 0x%08x 0x%08x 0x%08x", type, group, instance);
            return;
        }
        if (size > kMaxScriptRecordBytes) {
            args.Fail("the script resource is too large (%u bytes)", size);
            return;
        }
        std::string record;
        if (!resources->ReadRecord(type, group, instance, record) || record.size() != size) {
            args.Fail("the script resource 0x%08x 0x%08x 0x%08x could not be read", type, group, instance);
            return;
        }
        cJNString name;
        name.Sprintf("0x%08x 0x%08x 0x%08x", type, group, instance);
        cJNString arguments;
        if (!ScriptArguments(args, 3, arguments))
            return;
        started = scripts->RunScriptString(cJNString(record), name, arguments);
    }
    if (started <= 0)
        args.Fail("the script server did not start the script");
    else
        args.SetStatus(kKWCommandStatusDone);
}

void cKWMiscCommandSystemSupport::GetDateAndTime(cKWCommandArguments& args) {
    bool date = args.Any("date");
    bool time = args.Any("time");
    if (!date && !time)
        date = time = true;
    const std::time_t now = KWGetCommandSetServices().wallClock ? KWGetCommandSetServices().wallClock() : std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        args.Fail("the local time is not available");
        return;
    }
    cJNString text;
    if (date)
        text.Sprintf("%u/%u/%u", static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900));
    if (time) {
        cJNString clock;
        clock.Sprintf("%u:%.2u:%.2u", static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
        if (date)
            text += " ";
        text += clock;
    }
    args.SetOutputString(0, text);
}

void cKWMiscCommandSystemSupport::ExecuteCheat(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    cIKWCommandCheats* cheats = KWGetCommandSetServices().cheats;
    if (!cheats) {
        args.Fail("no cheat-code manager");
        return;
    }
    std::vector<cJNString> words;
    ConvertCommandParametersToStringArray(args.Input(), 0, words);
    cJNString text;
    uint32 bad = 0;
    if (!ConvertStringArrayToArgumentString(words, text, &bad)) {
        args.Fail("argument %u holds double quotes that cannot be passed on", bad);
        return;
    }
    text.LTrim();
    uint32 cheatId = 0;
    if (cheats->DoDefaultCheatCodeProcessing(text, cheatId) && cheatId != 0)
        args.SetStatus(kKWCommandStatusDone);
    else
        // The text may hold the cheat lock's password (after the enable or disable word, after a
        // mistyped one, or on its own): the log shows it masked.
        args.Fail("\"%s\" is no cheat code", "********");
}

void cKWMiscCommandSystemSupport::WaitForMessage2(bool cancel, cKWCommandArguments& args) {
    uint32 type = 0;
    if (!args.CheckedBits32(0, type)) {
        args.Fail("argument 0 must be a message type");
        return;
    }
    const cJNString name = args.String(1);
    if (type == 0 || name.empty())
        return;
    // Messages of this set's own commands reach it as commands, never as arrivals: such a wait
    // could not end, and ending it would take the command's own subscription away.
    if (!cancel && *CommandName(kCommands, kCommandCount, type)) {
        args.Fail("0x%08X is a command, not a message to wait for", type);
        return;
    }
    auto it = mWaitTable.find(type);
    if (it == mWaitTable.end()) {
        if (cancel)
            return;
        if (!mpMessageServer2) {
            args.Fail("no message server 2");
            return;
        }
        mWaitTable[type].waiting.insert(name);
        mpMessageServer2->AddNotification(this, type);
        args.SetStatus(kKWCommandStatusNotYet);
        return;
    }
    MessageWaitInfo& info = it->second;
    if (!cancel) {
        if (info.arrived.erase(name) != 0) {
            args.SetStatus(kKWCommandStatusDone);
        } else {
            // The subscription went when the waiting names last ran out, though the entry stayed
            // for names yet to fetch their arrival: a new waiting name needs it back (registering
            // an existing subscription again changes nothing).
            if (info.waiting.empty() && mpMessageServer2)
                mpMessageServer2->AddNotification(this, type);
            info.waiting.insert(name);
            args.SetStatus(kKWCommandStatusNotYet);
        }
    } else {
        info.waiting.erase(name);
        info.arrived.erase(name);
    }
    if (info.waiting.empty()) {
        if (mpMessageServer2)
            mpMessageServer2->RemoveNotification(this, type);
        if (info.arrived.empty())
            mWaitTable.erase(it);
    }
}

void cKWMiscCommandSystemSupport::MessageArrived(uint32 type) {
    auto it = mWaitTable.find(type);
    if (it == mWaitTable.end())
        return;
    MessageWaitInfo& info = it->second;
    info.arrived.insert(info.waiting.begin(), info.waiting.end());
    info.waiting.clear();
}

void cKWMiscCommandSystemSupport::GetDirectory(cKWCommandArguments& args) {
    static const struct {
        const char* keyword;
        cIKWCommandApp::eDirectory which;
    } kDirectories[] = {
        {"App", cIKWCommandApp::kApp},
        {"Data", cIKWCommandApp::kData},
        {"UserData", cIKWCommandApp::kUserData},
        {"Plugin", cIKWCommandApp::kPlugin},
        {"UserPlugin", cIKWCommandApp::kUserPlugin},
        {"Region", cIKWCommandApp::kRegions},
        {"MyVell", cIKWCommandApp::kMyVell},
        {"Album", cIKWCommandApp::kAlbum},
        {"TestScripts", cIKWCommandApp::kTestScripts},
        {"Temp", cIKWCommandApp::kTemp},
    };
    cJNString directory;
    bool matched = false;
    if (args.Is(0, "Desktop")) {
        VX9GetDesktopDirectory(directory);
        matched = true;
    } else {
        for (const auto& entry : kDirectories) {
            if (!args.Is(0, entry.keyword))
                continue;
            matched = true;
            if (!KWGetCommandSetServices().app) {
                args.SetOutputString(0, directory);
                args.Fail("no application object");
                return;
            }
            KWGetCommandSetServices().app->GetDirectory(entry.which, directory);
            break;
        }
    }
    args.SetOutputString(0, directory);
    if (!matched)
        args.SetStatus(kKWCommandStatusNotYet);
}

void cKWMiscCommandSystemSupport::GetRandomInteger(cKWCommandArguments& args) {
    int32 low = 0, top = 0;
    if (!args.CheckedSint32(0, low) || !args.CheckedSint32(1, top)) {
        args.Fail("the bounds must be signed 32-bit numbers");
        return;
    }
    const int64 high = int64(top) + 1;
    int32 value = low;
    if (high > low) {
        const uint64 span = static_cast<uint64>(high - low);
        if (span > 0xFFFFFFFFu)
            value = static_cast<int32>(static_cast<uint32>(low) + mRandom.RandomUint32Uniform());
        else
            value = mRandom.RandomSint32RangeUniform(low, static_cast<int32>(static_cast<uint32>(high)));
    }
    args.SetOutputSint32(0, value);
}

void cKWMiscCommandSystemSupport::TakeSnapshot(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    const cJNString path = args.String(0);
    // The view's corner is a signed point: a number past int32 would wrap to another corner.
    int32 x = 0, y = 0;
    uint32 width = 0, height = 0;
    if (!args.CheckedSint32(1, x) || !args.CheckedSint32(2, y) || !args.CheckedUint32(3, width) ||
        !args.CheckedUint32(4, height)) {
        args.Fail("arguments 1 and 2 must be signed 32-bit numbers, 3 and 4 unsigned ones");
        return;
    }
    if (path.empty() || width == 0 || height == 0) {
        args.Fail("a file path, a width and a height are needed");
        return;
    }
    if (width > kMaxSnapshotSide || height > kMaxSnapshotSide) {
        args.Fail("a snapshot of %u x %u pixels is too large (at most %u on a side)", width, height,
                  kMaxSnapshotSide);
        return;
    }
    // A snapshot replaces whatever file it names, so it is kept to pictures outside the player's
    // cities (and their regions' maps) and plug-ins.
    static constexpr const char* kImageExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"};
    cJNString confined;
    if (!VX9GetUserOutputFilePath(path, kImageExtensions, 6, confined)) {
        args.Fail("the snapshot path \"%s\" is not a picture file (.png, .jpg, .bmp, .tga or .gif) of the user "
                  "data folder outside its Regions and Plugins folders",
                  path.ToChar());
        return;
    }
    if (VX9TakeSnapshot(confined, x, y, width, height))
        args.SetStatus(kKWCommandStatusDone);
    else
        args.Fail("the snapshot could not be taken");
}

void cKWMiscCommandSystemSupport::SendMessage(cKWCommandArguments& args) {
    uint32 type = 0;
    if (!args.ReadBits32(0, type) || type == 0) {
        args.Fail("argument 0 must be a message type other than 0");
        return;
    }
    // A command's message carries its parameter sets as pointers; a message of that type made from
    // script numbers would hand the command forged pointers.
    cJNString commandName;
    if (mpCommandServer && mpCommandServer->GetCommandInfo(type, commandName, nullptr)) {
        args.Fail("0x%08x is the command \"%s\"; commands are executed, not sent as messages", type,
                  commandName.ToChar());
        return;
    }
    // The data words are the 32 bits a script gives, signed or unsigned; a number past both ranges
    // would arrive as another word.
    uint32 d[4] = {};
    for (uint32 k = 0; k < 4; ++k) {
        if (!args.CheckedBits32(2 + k, d[k])) {
            args.Fail("argument %u must be a 32-bit data word", 2 + k);
            return;
        }
    }
    const uint32 d1 = d[0], d2 = d[1], d3 = d[2], d4 = d[3];
    const bool done = args.Is(1, "post") ? VX9PostMessage2(type, d1, d2, d3, d4, nullptr)
                                         : VX9SendMessage2(type, d1, d2, d3, d4, nullptr);
    if (!done)
        args.Fail("no message server 2");
}

void cKWMiscCommandSystemSupport::GetMemInfo(cKWCommandArguments& args) {
    cJNString keyword = args.String(0);
    keyword.MakeLower();
    cProcessMemInfo info;
    GetProcessMemInfo(&info);
    const uint64 heap = JNGetHeapAllocatedSize() >> 10;
    const uint32 malloc = heap > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(heap);
    const struct {
        const char* name;
        uint32 value;
    } figures[] = {{"malloc", malloc},
                   {"ram", info.resident},
                   {"disk", info.swapUse},
                   {"faults", info.pageFaultCount},
                   {"ram_max", info.peakResident},
                   {"disk_max", info.peakSwapUse}};
    if (keyword.empty()) {
        for (uint32 i = 0; i < 6; ++i)
            args.SetOutputUint32(i, figures[i].value);
        return;
    }
    for (const auto& figure : figures) {
        if (keyword.str() == figure.name) {
            args.SetOutputUint32(0, figure.value);
            return;
        }
    }
}
