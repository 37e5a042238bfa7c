// The city requests of the application object: what the region screen, the city view, the menus
// and the application's own messages ask for (a new city, a load, a save, a close, the region view,
// a quit). Each asks the player what is needed and then creates, closes or saves the city, and the
// underlying operations that do not touch the file: NewCity, CloseCity, PartialCloseCity, Quit.
//
// Unsaved work is never dropped without the player's say: when pop-ups are disabled nobody can be
// asked, so a close or a new city saves the city first and keeps it open when that save fails; a
// quit from the region screen saves an open city first; and a save that fails before a quit or the
// return to the region stops them (the save-failed notice has told the player).
//
// A city founded or loaded while the window was being closed is not saved by the quit that follows:
// the player never saw it.
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "app/city_life/city_life_ids.h"
#include "app/city_life/city_message_pumps.h"
#include "app/city_life/city_start_switches.h"
#include "app/city_life/starter_pieces.h"
#include "app/city_life/starter_site.h"
#include "app_interface/vx9_new_city_specification.h"
#include "app/commands/app_command_services.h"
#include "app/game/vx9_game_utilities.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/spare_message2.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/frame_log.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "platform/desktop/display.h"
#include "props/strings/qp_string.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/base/scope_exit.h"
#include "view/interfaces/vx9_view3d_win_interface.h"
#include "util/io/jn_file.h"
#include "util/system/jn_keyboard.h"
#include "util/text/jn_string.h"
#include "view/vx9_view3d_win.h"

namespace {

constexpr uint32 kAltKey = 0x12;

cQPString Text(uint32 instance) {
    return cQPString(kVX9LifeCycleTextGroup, instance, true);
}

bool AltKeyHeld() {
    return cJNKeyboard::IsKeyDownNowStatic(kAltKey);
}

// Whether the rectangle (x, y, w, h) touches or overlaps (x0, y0, w0, h0). The sums are taken
// in unsigned 32-bit arithmetic, where they wrap instead of overflowing.
bool Touches(int32 x, int32 y, int32 w, int32 h, int32 x0, int32 y0, int32 w0, int32 h0) {
    const auto u = [](int32 value) { return static_cast<uint32>(value); };
    return u(x) + u(w) - u(x0) <= u(w0) + u(w) && u(y) + u(h) - u(y0) <= u(h0) + u(h);
}

} // namespace

bool cVX9App::PostCityMessage(uint32 type, uint32 data2, uint32 data3, bool post) {
    return mpCity != nullptr && PostCityMessage(mpCity, type, data2, data3, post);
}

bool cVX9App::PostCityMessage(cIVX9City* city, uint32 type, uint32 data2, uint32 data3, bool post) {
    // A city's notice names its city: without one there is nothing to tell.
    cIKWMessageServer2* server = QP::spMS2;
    if (city == nullptr || server == nullptr)
        return false;
    const auto fill = [&](cJNMessage2Standard& message) {
        message.SetType(type);
        message.SetVoid1(city);
        message.SetData2(data2);
        message.SetData3(data3);
        message.SetIKWUnknown(city);
    };
    // The city's notices reach their listeners also when no memory is left to make one (the game
    // itself leaves the city's state at the close's): sent at once, on the message kept for that,
    // or, when the queue has no room for a post, on the one made.
    JNKeepSpareMessage2();
    cJNAutoRefCount<cJNMessage2Standard> message;
    try {
        message = new cJNMessage2Standard();
    } catch (const std::bad_alloc&) {
        return JNSendOnSpareMessage2(server, fill);
    }
    fill(*message);
    if (post) {
        try {
            return server->MessagePost(message, false);
        } catch (const std::bad_alloc&) {
        }
    }
    return server->MessageSend(message);
}

cIVX9RegionalCity* cVX9App::GetRegionalCity() {
    return mpRegionalCitySlot != nullptr ? mpRegionalCitySlot->get() : nullptr;
}

bool cVX9App::RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* slot) {
    if (mpCity != nullptr) {
        RequestCloseCity(true);
        if (mpCity != nullptr)
            return false;
    }
    // A quit that has started (one waiting in the queue runs while the city closes) opens no city.
    if (mQuitFlag)
        return false;
    mpRegionalCitySlot = slot;
    return NewCity();
}

bool cVX9App::NewCity() {
    if (mpCity != nullptr)
        return false;
    const platform::FrameWorkTimer logged("new-city");
    const cCityWork work(mCityWorkDepth);
    // A step that runs out of memory (std::bad_alloc, from any object or message the start makes)
    // leaves no city half made: what was started closes again, and the founding fails, as a load
    // that runs out of memory does.
    bool viewStarted = false;
    bool founded = false;
    try {
        cVX9AutoFlushInputMessageQueue flush(1000);
        nVX9UI::DestroyCurrentScreen();
        nVX9UI::CreateCityScreen();
        // The city view comes before the city, so that the city's parts find the renderer as they start.
        if (mpCityView) {
            viewStarted = true;
            mpCityView->Start();
        }

        mpCity = VX9CreateCityObject();
        if (mpCity == nullptr) {
            // No city object (its class is missing, or its maker failed): the view started for it
            // stops again, as after any founding that fails.
            if (viewStarted && mpCityView)
                mpCityView->Stop();
            MacDebug::MessageToConsole("The new city could not be founded: no city object could be made.");
            return false;
        }
        bool placed = false;
        if (cIVX9RegionSeam* region = VX9GetRegionSeam();
            region != nullptr && mpRegionalCitySlot != nullptr && *mpRegionalCitySlot)
            placed = region->SetupCity(*mpRegionalCitySlot, mpCity);
        // A city founded outside a region takes the size the new-city settings ask for.
        if (!placed && mpNewCitySpecification->citySize > 0.0f)
            mpCity->SetSize(mpNewCitySpecification->citySize, mpNewCitySpecification->citySize);

        PostCityMessage(kVX9MsgCityPreInit, 1, 0, false);
        mpCity->Init();
        if (mpCommandServices)
            mpCommandServices->SetCity(mpCity);
        PostCityMessage(kVX9MsgCityPostInit1, 0, 0, true);
        PostCityMessage(kVX9MsgCityInited, 1, 0, true);
        PostCityMessage(kVX9MsgCityPostInit2, 0, 0, true);
        PostCityMessage(kVX9MsgCityReady, 0, 0, true);
        founded = true;
        // The start ends with its messages delivered: one that could not be delivered to every
        // listener leaves the city half started (a paused scheduler never told to run).
        VX9PumpCityMessages();
        // A city rebuilt from its landscape stays as the obliteration leaves it.
        if (mpObliterationSegment == nullptr)
            VX9ApplyCityStartSwitches(mpCity);
        if (const int32 rotation = VX9StarterPiecesRotation(); rotation >= 0) {
            VX9LayStarterPieces();
            if (QP::spView3D != nullptr)
                QP::spView3D->SetRotation(rotation);
        }
        if (VX9StarterSiteRequested())
            VX9PlaceStarterSite();
        VX9ForceResourceCollection();
    } catch (const std::bad_alloc&) {
        founded = false;
        if (mpCity != nullptr) {
            // The city and its view each undid their own start cut short; the city closes as any
            // city does, its view with it.
            PartialCloseCity();
        }
        if (viewStarted && mpCityView)
            mpCityView->Stop();
    }
    if (!founded) {
        MacDebug::MessageToConsole("The new city could not be founded: %s.", std::strerror(ENOMEM));
        return false;
    }
    NoteQuitWhileCityOpened();
    // A quit that the pump delivered has closed the new city again.
    return mpCity != nullptr;
}

void cVX9App::NoteQuitWhileCityOpened() {
    mCityUnseenAtQuit = mpCity != nullptr && platform::QuitRequestPending();
}

bool cVX9App::DoLoadCityUI(cJNString& path) {
    // No load dialog exists: the load request reads the city the player saved last in this run. A
    // save names its file after the city, and leaves a file of another name as it was, so the fixed
    // file would hold an older city than the one just saved. Before any save the load reads that
    // fixed file, in the player's Regions folder rather than wherever the process happens to run.
    if (mLastSavedCityPath.Strlen() != 0) {
        path = mLastSavedCityPath;
        return true;
    }
    cJNString folder;
    GetRegionsDirectory(folder);
    path = folder;
    path += "SavedCity";
    path += kFileExtensionVX9;
    return true;
}

bool cVX9App::RequestLoadCity() {
    if (mpCity != nullptr) {
        RequestCloseCity(true);
        if (mpCity != nullptr)
            return false;
    }
    if (mQuitFlag)
        return false;
    cJNString path;
    bool loaded = false;
    if (DoLoadCityUI(path))
        loaded = LoadCity(path, nullptr);
    // A quit that the load's last messages delivered has closed the city again.
    if (loaded)
        return mpCity != nullptr;
    // Named as a save's notice names its file.
    cJNString fileName;
    cJNFile::GetPathName(path, fileName, true);
    cJNString text = Text(kVX9TextLoadFailed);
    text += " (";
    text += fileName;
    text += ")";
    nVX9UI::GenericNotificationDialog(Text(kVX9TextLoadFailedTitle), text);
    return false;
}

bool cVX9App::RequestCloseCity(bool confirm) {
    cVX9AutoGamePause pause(false, true, true, true);
    if (mpCity == nullptr)
        return false;
    if (confirm) {
        bool save = false;
        if (VX9GetPopupModalDialogsEnabled())
            save = nVX9UI::GenericConfirmationDialog(Text(kVX9TextSaveTitle), Text(kVX9TextCloseQuestion));
        else
            // Nobody can be asked: the city is saved (unless it cannot be) before it closes.
            save = !mpCity->IsSaveDisabled();
        if (save && !RequestSaveCity(true, AltKeyHeld()))
            return false;
    }
    return CloseCity();
}

bool cVX9App::RequestSaveCity(bool notify, bool saveFlag) {
    cVX9AutoGamePause pause(false, true, true, true);
    if (mpCity == nullptr)
        return false;
    if (mpCity->IsSaveDisabled()) {
        nVX9UI::GenericNotificationDialog(Text(kVX9TextSaveDisabledTitle), Text(kVX9TextSaveDisabled));
        return false;
    }
    // A city never saved has no path yet; SaveCity names its file from the city's name.
    cJNString path;
    mpCity->GetCitySaveFilePath(path);
    const bool saved = SaveCity(path, saveFlag);
    // Something the save delivered before it began has closed the city: nothing was saved, nor is
    // told.
    if (mpCity == nullptr)
        return false;

    mpCity->GetCitySaveFilePath(path);
    if (saved && !notify)
        return true;
    // A failure names the file the save tried to write, which a city never saved has not had
    // before (or the folder it could not make for it); a save that got no further than the city
    // names the city's file as it is.
    cJNString fileName;
    const bool namesTried = !saved && mLastSaveTriedPath.Strlen() != 0;
    cJNFile::GetPathName(namesTried ? mLastSaveTriedPath : path, fileName, true);
    if (fileName.Strlen() == 0 && namesTried)
        fileName = mLastSaveTriedPath;
    cJNString text = Text(saved ? kVX9TextSaved : kVX9TextSaveFailed);
    text += " (";
    text += fileName.Strlen() != 0 ? fileName : cJNString("the city has no file yet");
    text += ")";
    if (!saved && mLastSaveError != 0) {
        text += ": ";
        text += std::strerror(mLastSaveError);
    }
    // The failed save of a quit also says what the quit does now, and what the next one will.
    if (!saved && mSavingForQuit != 0) {
        mQuitSaveFailed = true;
        if (const cQPString what = Text(mSavingForQuit); what.Strlen() != 0) {
            text += ". ";
            text += what;
        }
    }
    nVX9UI::GenericNotificationDialog(Text(kVX9TextSaveTitle), text);
    return saved;
}

namespace {

// Acts on the answer to a "save first?" question: "save" saves the open city (after the queued
// messages have reached it) and goes on only when that worked, "don't save" goes on, anything else
// cancels. False means stop.
bool GoOnAfterSaveQuestion(cVX9App& app, uint32 answer) {
    if (answer == kVX9AnswerSave) {
        VX9PumpCityMessages();
        return app.GetCity() == nullptr || app.RequestSaveCity(false, AltKeyHeld());
    }
    return answer == kVX9AnswerDontSave;
}

} // namespace

bool cVX9App::PostQuitRequest() {
    cIKWMessageServer2* server = QP::spMS2;
    if (server == nullptr)
        return Quit();
    // Without memory for the message the quit is carried out at once: the player asked to quit,
    // and waiting for memory that may never come would leave no way out of the game.
    try {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(kMsgVX9QuitRequest);
        if (!server->GeneralMessagePostToTarget(message, static_cast<cIKWMessageTarget2*>(this)))
            return false;
    } catch (const std::bad_alloc&) {
        return Quit();
    }
    // The open city is left as the player answered (saved just now, or not to be saved) until the
    // quit closes it.
    mCityLeftForQuit = mpCity != nullptr;
    return true;
}

bool cVX9App::RequestQuit(bool confirm, bool save) {
    cVX9AutoGamePause pause(false, true, true, true);
    if (mpCity != nullptr && mpCity->IsSaveDisabled()) {
        const uint32 answer = confirm ? nVX9UI::DoScriptedModalDialog(kVX9DialogSaveDisabled, kVX9DialogSaveDisabledWindow)
                                      : kVX9AnswerLeaveWithoutSaving;
        if (answer != kVX9AnswerLeaveWithoutSaving)
            return false;
        return PostQuitRequest();
    }
    const uint32 answer = confirm ? nVX9UI::DoScriptedModalDialog(kVX9DialogSaveBeforeQuit, kVX9DialogWindow)
                                  : (save ? kVX9AnswerSave : kVX9AnswerDontSave);
    // A save that fails stops the quit: the player has been told and may quit without saving.
    if (!GoOnAfterSaveQuestion(*this, answer)) {
        if (answer == kVX9AnswerSave && mpCity != nullptr)
            mQuitSaveFailed = true;
        return false;
    }
    return PostQuitRequest();
}

bool cVX9App::RequestQuitFromRegion(bool confirm) {
    // Asked once: a quit the player cancels leaves a city that is now in view.
    const bool unseen = std::exchange(mCityUnseenAtQuit, false);
    // The save of an earlier quit failed (the player was told): rather than fail the same way
    // again, with no way out of the game, the quit asks whether to save first, and "go on without
    // saving" quits. With nobody to ask, the quit that follows a failed one saves when it can (the
    // disk may have room again) and goes on whether or not that worked.
    // A question that comes back with no button (0) was not shown: pop-ups are off, or no game
    // window can show it; either way nobody was asked.
    // Out of memory the question cannot be shown either, and nobody was asked; the save tried then
    // fails or not, and the quit goes on. Out of memory it goes on at once: a posted quit waits for
    // a frame's messages, and a frame that can allocate nothing never delivers them.
    if (mQuitSaveFailed && mpCity != nullptr) {
        cVX9AutoGamePause pause(false, true, true, true);
        uint32 answer = 0;
        bool outOfMemory = false;
        try {
            answer = nVX9UI::DoScriptedModalDialog(kVX9DialogSaveBeforeQuit, kVX9DialogWindow);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (answer == 0) {
            try {
                if (mpCity != nullptr && !mpCity->IsSaveDisabled()) {
                    VX9PumpCityMessages();
                    const uint32 outer = std::exchange(mSavingForQuit, kVX9TextQuitSaveFailedGoesOn);
                    const cJNScopeExit restore([&] { mSavingForQuit = outer; });
                    if (!RequestSaveCity(false, AltKeyHeld()) && mLastSaveError == ENOMEM)
                        outOfMemory = true;
                }
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            return outOfMemory ? Quit() : PostQuitRequest();
        }
        if (!GoOnAfterSaveQuestion(*this, answer))
            return false;
        return PostQuitRequest();
    }
    bool asked = false;
    if (confirm) {
        cVX9AutoGamePause pause(false, true, true, true);
        uint32 answer = 0;
        try {
            answer = nVX9UI::DoScriptedModalDialog(kVX9DialogQuitFromRegion, kVX9DialogWindow);
        } catch (const std::bad_alloc&) {
            // Not shown for want of memory: nobody was asked.
        }
        if (answer == kVX9AnswerCancelQuit)
            return false;
        asked = answer != 0;
    }
    // The quit closes an open city; it is saved first (the question asked only about quitting),
    // unless the player has not yet seen it. A save (or its notice) that runs out of memory has
    // failed like any other, and is noted as failed: should it escape before, every later quit
    // would start over, fail the same way, and the game could not be ended.
    if (mpCity != nullptr && !unseen && !mpCity->IsSaveDisabled()) {
        bool saved = false;
        try {
            VX9PumpCityMessages();
            // Where the next quit cannot ask, it tries the save once more and quits either way.
            const uint32 outer = std::exchange(mSavingForQuit, asked ? kVX9TextQuitSaveFailedAsks
                                                                     : kVX9TextQuitSaveFailedStays);
            const cJNScopeExit restore([&] { mSavingForQuit = outer; });
            saved = RequestSaveCity(false, AltKeyHeld());
        } catch (const std::bad_alloc&) {
        }
        // A quit asked while the failure's notice was up went on without saving: this one has
        // nothing more to say.
        if (!saved && mCityLeftForQuit)
            return true;
        if (!saved) {
            mQuitSaveFailed = mpCity != nullptr;
            // Without a dialog the window just stays open; the console says why, and what the
            // next quit does.
            if (mQuitSaveFailed && !asked)
                MacDebug::MessageToConsole("The game did not quit: the city could not be saved, and it stays "
                                           "open so that it is not lost. Quit again to try the save once more; "
                                           "if it fails again, the game quits without saving the city.");
            return false;
        }
    }
    return PostQuitRequest();
}

bool cVX9App::RequestGoToRegionView(bool confirm) {
    if (confirm) {
        cVX9AutoGamePause pause(false, true, true, true);
        if (mpCity != nullptr && mpCity->IsSaveDisabled()) {
            if (nVX9UI::DoScriptedModalDialog(kVX9DialogSaveDisabled, kVX9DialogSaveDisabledWindow) !=
                kVX9AnswerLeaveWithoutSaving)
                return false;
        } else {
            if (!GoOnAfterSaveQuestion(*this, nVX9UI::DoScriptedModalDialog(kVX9DialogSaveBeforeRegion, kVX9DialogWindow)))
                return false;
        }
    }
    // From here the city is closed as the player answered: its last frames belong to the close.
    {
        const cCityWork work(mCityWorkDepth);
        nVX9UI::DrawScreen();
        nVX9UI::DrawScreen();
        CloseCity();
    }
    if (mpCity == nullptr) {
        nVX9UI::DestroyCurrentScreen();
        nVX9UI::CreateRegionScreen();
    }
    return true;
}

bool cVX9App::Quit() {
    if (mQuitFlag)
        return false;
    mQuitFlag = true;
    // The city is closed without a save (the player was asked before the quit was posted): its last
    // frames belong to the close. Out of memory the close goes as far as it can, and the game ends
    // all the same: this quit is the only one (a second finds the flag set).
    try {
        const cCityWork work(mCityWorkDepth);
        nVX9UI::DrawScreen();
        nVX9UI::DrawScreen();
        CloseCity();
        nVX9UI::DestroyCurrentScreen();
        // The closed city's last messages reach their listeners before the services go.
        VX9PumpCityMessages();
    } catch (const std::bad_alloc&) {
    }
    cIKWFrameWork* fw = JNGetFramework();
    return fw != nullptr && fw->Quit(0);
}

bool cVX9App::PartialCloseCity() {
    bool closed = false;
    if (mpCity != nullptr) {
        const cCityWork work(mCityWorkDepth);
        // The pause lasts for the close only: a pause left behind would hold the next city.
        cVX9AutoGamePause pause(false, true, true, true);
        VX9PumpCityMessages();
        // A message delivered by the pump may have closed the city already (a quit that was
        // waiting); then there is nothing left to shut down.
        if (mpCity != nullptr) {
            PostCityMessage(kVX9MsgCityShuttingDown, 0, 0, false);
            if (mpCommandServices)
                mpCommandServices->SetCity(nullptr);
            mpCity->Shutdown();
            // The posted message holds its own reference to the city until it is delivered.
            PostCityMessage(kVX9MsgCityShutDown, 0, 0, true);
            cIVX9City* city = mpCity;
            mpCity = nullptr;
            mCityUnseenAtQuit = false;
            mCityLeftForQuit = false;
            mQuitSaveFailed = false;
            city->Release();
            UnregisterCityDBSegment();
            // The city view goes with the city, as it does at the next frame without one: a city
            // opened in the same call (a load over this one, the rebuild of an obliterated city)
            // starts a view of its own instead of one that holds this city's shut-down ground.
            if (mpCityView)
                mpCityView->Stop();
        }
        closed = true;
    }
    VX9ForceResourceCollection();
    return closed;
}

bool cVX9App::CloseCity() {
    const platform::FrameWorkTimer logged("close-city");
    if (!PartialCloseCity()) {
        VX9ForceResourceCollection();
        return false;
    }
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    tVX9RegionalCitySlot* slot = mpRegionalCitySlot;
    if (region != nullptr && slot != nullptr && *slot) {
        cJNString savePath;
        (*slot)->GetCitySaveFilePath(savePath);
        if (savePath.Strlen() == 0) {
            // A city never saved leaves no file to reload: its tile goes.
            region->RemoveCity(slot);
        } else {
            // A save rewrote the records of this city and of its neighbours; the region reads them
            // again from their files.
            int32 x0 = 0, y0 = 0, w0 = 0, h0 = 0;
            region->GetCityRectangle(*slot, x0, y0, w0, h0);
            tVX9RegionalCityList cities;
            region->GetAllCities(cities);
            const cIVX9RegionalCity* closed = slot->get();
            for (const auto& city : cities) {
                int32 x = 0, y = 0, w = 0, h = 0;
                if (!city || !region->GetCityRectangle(city, x, y, w, h) || !Touches(x, y, w, h, x0, y0, w0, h0))
                    continue;
                tVX9RegionalCitySlot* target = city.get() == closed ? slot : region->GetCity(x, y);
                if (target != nullptr)
                    region->ReloadCity(target);
            }
        }
    }
    // The slot belongs to the region screen; the next city brings its own.
    mpRegionalCitySlot = nullptr;
    VX9ForceResourceCollection();
    return true;
}

bool cVX9App::DoMessage(cIKWWin* window, cKWMessage& message) {
    if (window == nullptr || nVX9UI::GetWindowID(window) != kVX9NewCityDialogWindow || message.type != 3 ||
        message.data1 != kVX9ControlNotification)
        return false;
    if (message.data2 == kVX9NewCityImportTerrain) {
        cJNString path;
        if (DoImportTerrainFileRequestor(path)) {
            VX9LimitStringLength(path, kVX9TerrainFilePathSize - 1);
            const uint32 length = path.Strlen() < kVX9TerrainFilePathSize ? path.Strlen() : kVX9TerrainFilePathSize - 1;
            char* field = mpNewCitySpecification->terrainFilePath;
            for (uint32 i = 0; i < length; ++i)
                field[i] = path.Data()[i];
            field[length] = '\0';
        }
    } else if (message.data2 == kVX9NewCityClose) {
        nVX9UI::PostWindowMessage(15, window, kVX9NewCityClose);
    }
    return true;
}
