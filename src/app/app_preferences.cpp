// The application's side of the preferences: reading and saving the file, the switches that
// override it, and applying the block to the running program.
#include <cerrno>
#include <cstring>
#include <new>

#include "app/game/vx9_game_utilities.h"
#include "app/settings/command_line_switches.h"
#include "app/settings/preferences_file.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_preferences.h"
#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "os/alerts.h"
#include "os/file_set_aside.h"
#include "platform/input/virtual_keys.h"
#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "util/system/language/kw_language_manager.h"
#include "util/system/language/language_tables.h"
#include "util/text/jn_cmd_line.h"

namespace {

void FixResolution(uint32& width, uint32& height, void* context) {
    static_cast<const cVX9App*>(context)->FixStartupResolutionValuesIfNeeded(width, height);
}

// Says on the console that the language the player named (`asked`: its id, 0 when the name is no
// language's) was not taken, and which one the game runs in: without it the player got another
// language without a word.
void ReportLanguageNotTaken(cIKWLanguageManager& lm, const cJNString& name, uint32 asked,
                            const cJNString& dataDirectory) {
    cJNString running;
    lm.GetLanguageEnglishName(running, lm.GetCurrentLanguage());
    if (asked == 0) {
        MacDebug::MessageToConsole("The language \"%s\" is not one the game knows; it runs in %s.",
                                   platform::ConsoleName(name.str()).c_str(), running.ToChar());
        return;
    }
    cJNString english, folder;
    lm.GetLanguageEnglishName(english, asked);
    lm.GetLanguageDirectoryName(folder, asked);
    MacDebug::MessageToConsole(
        "The game's data holds no texts in %s (the folder \"%s/\" has none); it runs in %s.",
        english.ToChar(), platform::ConsoleName(dataDirectory.str() + folder.str()).c_str(),
        running.ToChar());
}

} // namespace

bool cVX9App::ReadPreferences() {
    cJNString path;
    GetAppPreferencesFilePath(path);
    std::string why;
    bool missing = false;
    bool notOpened = false;
    if (!ReadPreferencesFile(path, *mpPreferences, why, &missing, &notOpened)) {
        MacDebug::MessageToConsole("Preferences: %s (%s); the defaults are used.", why.c_str(),
                                   platform::ConsoleName(path.ToChar()).c_str());
        // The player's file is kept, not overwritten by the next save: set aside when it could not
        // be read, left as it is when it could not even be opened.
        mUnreadablePreferences = missing || notOpened ? std::string() : why;
        mPreferencesNotOpened = notOpened;
        return false;
    }
    mUnreadablePreferences.clear();
    mPreferencesNotOpened = false;
    mFirstRun = false;
    return true;
}

bool cVX9App::SavePreferences() {
    // Saved on the way out of the game: a save without memory for it fails, says so when it can,
    // and the quit goes on with the player's file as it was.
    try {
        return SavePreferencesFile();
    } catch (const std::bad_alloc&) {
        try {
            MacDebug::MessageToConsole("The preferences could not be saved: %s.", std::strerror(ENOMEM));
        } catch (const std::bad_alloc&) {
        }
        return false;
    }
}

bool cVX9App::SavePreferencesFile() {
    mpPreferences->app.languageId = 1;
    mpPreferences->app.languageName.fill('\0');
    mpPreferences->app.inputMethodEnabled = 1;
    cJNString path;
    GetAppPreferencesFilePath(path);
    if (mPreferencesNotOpened) {
        MacDebug::MessageToConsole(
            "The preferences are not saved: the file \"%s\" could not be opened at the "
            "start and is left as it is.",
            platform::ConsoleName(path.ToChar()).c_str());
        return false;
    }
    if (!mUnreadablePreferences.empty()) {
        std::string keptAs;
        if (!platform::SetFileAside(path.str(), "preferences file", mUnreadablePreferences, keptAs))
            return false;
        mUnreadablePreferences.clear();
    }
    errno = 0;
    if (!WritePreferencesFile(path, *mpPreferences)) {
        // The system's reason (a full disk, a folder that cannot be written) tells the player what
        // to do about it.
        const int error = errno;
        if (error != 0)
            MacDebug::MessageToConsole("The preferences could not be saved to \"%s\": %s.",
                                       platform::ConsoleName(path.ToChar()).c_str(), std::strerror(error));
        else
            MacDebug::MessageToConsole("The preferences could not be saved to \"%s\".",
                                       platform::ConsoleName(path.ToChar()).c_str());
        return false;
    }
    return true;
}

void cVX9App::ReadCommandLine() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    if (cmd == nullptr)
        return;
    tVX9SwitchState state;
    state.userDataDirectory = mUserDataDirectory;
    state.dataDirectory = mDataDirectory;
    ApplyCommandLineSwitches(*cmd, *mpPreferences, state, &FixResolution, this);
    mDriverOverride = state.driverOverride;
    mUserDataDirectory = state.userDataDirectory;
    if (state.hasCPUCount)
        VX9SetCPUUsageCount(state.cpuCount);
    if (state.hasAutoZoomChange && mpRenderProperties != nullptr)
        mpRenderProperties->SetBoolValue(kRPDoAutoZoomAndRotationChanges, state.autoZoomChange);
}

void cVX9App::DoPreferencesChanged(bool atStartup) {
    VX9Preferences& prefs = *mpPreferences;
    EnableFullGamePauseOnAppFocusLoss(prefs.app.pauseOnFocusLoss != 0);

    if (atStartup) {
        prefs.app.languageName.back() = '\0';
        if (cIKWLanguageManager* lm = JN::LM()) {
            uint32 chosen = 0;
            const cJNString name(prefs.app.languageName.data());
            uint32 id = 0;
            const bool known = !name.empty() && (lm->GetLanguageIDFromLanguageEnglishName(name, id) ||
                                                 lm->GetLanguageIDFromLanguageLocalName(name, id));
            const uint32 asked = known ? id : 0;
            if (known && lm->CanSwitchToLanguage(id))
                chosen = id;
            // A name that cannot be taken (unknown, or without content) falls back as no name does.
            uint32 country = 0;
            if (chosen == 0 && VX9GetInstalledLanguageAndCountryIDs(id, country) &&
                lm->CanSwitchToLanguage(id))
                chosen = id;
            if (chosen == 0 && (id = lm->GetCurrentSystemLanguage(), lm->CanSwitchToLanguage(id)))
                chosen = id;
            for (id = 1; id <= 44 && chosen == 0; ++id) {
                if (lm->CanSwitchToLanguage(id))
                    chosen = id;
            }
            if (chosen != 0) {
                lm->SetCurrentLanguage(chosen);
                prefs.app.languageId = chosen;
            }
            if (!name.empty() && (asked == 0 || asked != chosen))
                ReportLanguageNotTaken(*lm, name, asked, mDataDirectory);
            // The keyboard's virtual keys are adapted to the game's language on the first key, by
            // the rules of the language whose resources (and so shortcuts) serve it.
            platform::SetVirtualKeyLanguage(
                static_cast<int32>(JNGetLanguageIDAlias(lm->GetCurrentLanguage())));
        }
        ApplyDriverOverride(prefs, mDriverOverride);
        SetUpDisplay(prefs);
    }

    // The simulator's tick length follows the CPU share once a city exists.
    if (mpCity != nullptr) {
        if (cIVX9Simulator* simulator = mpCity->GetSimulator())
            simulator->SetMaxMillisecondsPerTick(SimulatorMillisecondsForCPUShare(prefs.simulator.cpuShare));
    }

    if (mpCheatCodeManager != nullptr) {
        cIKWFrameWork* fw = JNGetFramework();
        if (cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr) {
            // Every argument that names the switch "x" with a value, in command-line order.
            for (int32 i = 0; i < cmd->argc(); ++i) {
                cJNCmdLine single;
                single.InsertArgument(cJNString(cmd->argv(i)), 0);
                cJNString value;
                uint32 id = 0;
                if (single.IsSwitchPresent(cJNString("x"), value, true) && !value.empty())
                    mpCheatCodeManager->DoDefaultCheatCodeProcessing(value, id);
            }
        }
    }
}
