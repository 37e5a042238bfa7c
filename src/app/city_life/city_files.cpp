// Saving and loading the open city, the city's file as a resource segment, the obliteration that
// rebuilds a city from what it keeps, and the terrain-image picker of the new-city dialog.
//
// A save builds the complete new file under a temporary name beside the city's file, then replaces
// the old file through a backup (city_file_replacement.h): at every moment one complete file exists
// under the city's name or its backup name, and a load puts a backup left by a crash back first.
// Every step of the save counts: a record, the objects, the close and flush of the file, the
// renames. A failed save leaves the previous file where it was and the city's path unchanged.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/city_life/city_file_replacement.h"
#include "app/city_life/city_life_ids.h"
#include "app/city_life/city_message_pumps.h"
#include "app/city_life/city_save_path.h"
#include "app/commands/app_command_services.h"
#include "app/game/vx9_game_utilities.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/vx9_app.h"
#include "city/city/vx9_city_component.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/city_save_folder_lock.h"
#include "os/file_status.h"
#include "os/folder_entries.h"
#include "os/folders.h"
#include "os/frame_log.h"
#include "os/leftover_files.h"
#include "os/remove_file.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx9_load_string.h"
#include "region/interfaces/vx9_region_seam.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_temp_name.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"
#include "view/vx9_view3d_win.h"

namespace {

constexpr uint32 kModuleVersionUnknown = 0xFFFFFFFF;

// Says how a save that ran out of memory ended, from the code that has just undone it, where the
// memory may still be short: the file's name for the console needs some, and with none the line is
// said without it (or counted lost by the console and told once memory is back) instead of
// throwing out of the clean-up, which left the save untold, and one whose file had its name taken
// for failed.
void SayOutOfMemorySave(bool saved, const cJNString& path) {
    std::string where;
    try {
        where = " to " + platform::ConsoleName(path.ToChar());
    } catch (const std::bad_alloc&) {
        // said without the file's name
    }
    if (saved)
        MacDebug::MessageToConsole("The city was saved%s; its neighbours' files were not updated: %s.",
                                   where.c_str(), std::strerror(ENOMEM));
    else
        MacDebug::MessageToConsole("The city could not be saved%s: %s.", where.c_str(),
                                   std::strerror(ENOMEM));
}

// A save or load message on message server 2.
void SendFileMessage(uint32 type, cIKWPersistDBSegment* segment, cJNString* path, cJNString* finalPath,
                     bool saveFlag) {
    cIKWMessageServer2* server = QP::spMS2;
    if (server == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    message->SetVoid1(segment);
    message->SetVoid2(path);
    if (finalPath != nullptr) {
        message->SetVoid3(finalPath);
        message->SetData4(saveFlag ? 1 : 0);
    }
    server->MessageSend(message);
}

// The save's hold on the folder the file `path` lies in (none for a name without a folder): a new
// file beside it is no leftover to another copy's load while it is held.
std::optional<cVX9CitySaveFolderLock> HoldFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return std::optional<cVX9CitySaveFolderLock>(std::in_place, path.substr(0, slash + 1),
                                                 cVX9CitySaveFolderLock::eMode::kSaving);
}

// Removes what saves of the file at `path` that were cut off (the process killed) left behind:
// their temporary files, named "." + the file's name + "." + a unique part + ".tmp" in the same folder
// (the file's name cut and marked when the whole would be too long), and the temporary files made
// beside those in turn after their names (a new file compacted before it was committed, which
// leaves both). Only names made for this file go: a cut name tells the files apart by its mark, and
// a file made beside a temporary file is known by that file's whole name. Only regular files of this
// user go, and while another copy of the game saves in the folder (it holds the folder's lock) only
// those untouched for an hour or more: the others may be that save's.
void RemoveStaleSaveFiles(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash + 1);
    const cVX9CitySaveFolderLock lock(folder, cVX9CitySaveFolderLock::eMode::kClearing);
    const std::string prefix = "." + path.substr(slash + 1) + ".";
    std::vector<std::string> names;
    // A listing that fails part-way (an I/O error) ends with the names read so far: the leftovers
    // it did not reach stay until the next load, and the loaded city is kept. The folder is read
    // through the system's calls: the library's directory iterator ends the program when it runs
    // out of memory (its forms that answer through an error code are declared not to throw).
    names = platform::FolderEntryNames(folder.c_str());
    std::vector<std::string> stale;
    for (const std::string& name : names)
        if (JNIsUniqueFileNameOf(name, prefix, ".tmp"))
            stale.push_back(name);
    const size_t own = stale.size();
    for (const std::string& name : names)
        for (size_t i = 0; i < own; ++i)
            if (JNIsUniqueFileNameOf(name, "." + stale[i] + ".", ".tmp")) {
                stale.push_back(name);
                break;
            }
    const time_t now = std::time(nullptr);
    for (const std::string& name : stale) {
        const std::string file = folder + name;
        platform::cFileStatus status;
        if (platform::StatusOfLink(file.c_str(), status) && status.IsRegular() &&
            status.owner == platform::EffectiveUserId() &&
            (lock.Held() || now - status.modifiedSeconds >= platform::kLeftoverFileAgeSeconds))
            platform::RemoveFile(file.c_str());
    }
}

// The city view's starter props stay out of the city while it is saved: they are a viewing aid,
// and a file that kept them would show them for good, and twice with the switch.
class cStarterPropsOutOfSave {
public:
    explicit cStarterPropsOutOfSave(cVX9View3DWin* view) : mView(view) {
        if (mView != nullptr)
            mView->FileStarterProps(false);
    }
    ~cStarterPropsOutOfSave() {
        if (mView != nullptr)
            mView->FileStarterProps(true);
    }
    cStarterPropsOutOfSave(const cStarterPropsOutOfSave&) = delete;
    cStarterPropsOutOfSave& operator=(const cStarterPropsOutOfSave&) = delete;

private:
    cVX9View3DWin* mView;
};

// Whether the parts of a saved city that keep their own records (the ground) were saved for a city
// of the size the city's record gives. A file where they differ (damaged, or made from two files) is
// not opened: started on a new ground, the city would lose its own the next time it is saved.
bool SavedPartsFitCity(cIVX9City& city) {
    cILNDTerrain* terrain = city.GetTerrain();
    cJNAutoRefCount<cIVX9SavedSizeCheck> check;
    if (terrain == nullptr || !terrain->QueryInterface(kIVX9SavedSizeCheckIID, check.AsPPVoidParam()) || !check)
        return true;
    if (check->FitsCitySize(city.CellCountX(), city.CellCountZ()))
        return true;
    MacDebug::MessageToConsole("The saved ground is not of the city's size (%d x %d cells).", city.CellCountX(),
                               city.CellCountZ());
    return false;
}

// The folders of `path` that are not there at all, the deepest first.
std::vector<std::string> MissingFoldersOf(std::string path) {
    std::vector<std::string> missing;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    platform::cFileStatus status;
    while (path.size() > 1 && !platform::StatusOfPath(path.c_str(), status) && errno == ENOENT) {
        missing.push_back(path);
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            break;
        path.resize(slash);
    }
    return missing;
}

// The folders a save made for its file (MissingFoldersOf, taken before) go again once it failed,
// the deepest first: rmdir takes only an empty one, so a folder that something else put a file in
// meanwhile stays, and with it the folders above it.
void RemoveFoldersMadeForSave(const std::vector<std::string>& made) {
    // One that is not there (the making stopped above it) is passed over for the one above.
    for (const std::string& folder : made) {
        platform::cFileStatus status;
        if (!platform::RemoveEmptyFolder(folder.c_str()) && platform::StatusOfLink(folder.c_str(), status))
            break;
    }
}

// The city's file, saved or kept, becomes its resource segment again once a save is over. Opening
// it may fail for want of memory: it is tried once more, and failing again the city reads nothing
// from its file until the next save or load, which the console tells.
void RegisterCityFileAfterSave(cVX9App& app, const cJNString& path) {
    if (path.Strlen() == 0)
        return;
    app.RegisterCityDBSegment(path);
    if (app.GetCityDBSegment() == nullptr)
        app.RegisterCityDBSegment(path);
    if (app.GetCityDBSegment() == nullptr)
        MacDebug::MessageToConsole("The city's file %s could not be opened again after the save; the city "
                                   "reads nothing from it until it is saved or loaded again.",
                                   platform::ConsoleName(path.ToChar()).c_str());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The application record

bool cVX9App::Write(cIKWOStream& stream, cIKWPersistDBSegment* segment) {
    stream.SetUint16(kVX9AppRecordVersion);
    if (!VX9WriteKWSerializable(stream, mpCity))
        return false;
    if (mpRegionalCitySlot != nullptr && *mpRegionalCitySlot) {
        // The record written holds the city as it is saved: its names, its state and its file.
        (*mpRegionalCitySlot)->UpdateCityCache(mpCity);
        return VX9WriteRegionalCity(segment, mpRegionalCitySlot->get());
    }
    return !stream.GetError();
}

bool cVX9App::Read(cIKWIStream& stream, cIKWPersistDBSegment* segment) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVX9AppRecordVersion)
        return false;
    void* read = nullptr;
    if (!VX9ReadKWSerializable(stream, kIVX9CityIID, &read, false) || read == nullptr)
        return false;
    if (mpCity != nullptr)
        mpCity->Release();
    mpCity = static_cast<cIVX9City*>(read);
    if (!SavedPartsFitCity(*mpCity))
        return false;

    cIVX9RegionalCity* regional = nullptr;
    if (VX9ReadRegionalCity(segment, regional) && regional != nullptr) {
        // Without a slot (a load that no region screen asked for) the record has nowhere to go.
        if (mpRegionalCitySlot != nullptr) {
            if (*mpRegionalCitySlot)
                (*mpRegionalCitySlot)->Shutdown();
            *mpRegionalCitySlot = regional;
        }
        regional->Release();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The city's file as a resource segment

void cVX9App::RegisterCityDBSegment(const cJNString& path) {
    if (path.Strlen() == 0)
        return;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, false);
    if (segment == nullptr)
        return;
    try {
        RegisterCityDBSegment(segment);
    } catch (...) { // out of memory: the file opened here is let go of on the way out
        VX9CloseSaveGame(segment);
        throw;
    }
    segment->Release();
}

void cVX9App::RegisterCityDBSegment(cIKWPersistDBSegment* segment) {
    if (segment == nullptr || segment == mpCityDBSegment)
        return;
    UnregisterCityDBSegment();
    // Registered first: a manager that runs out of memory for its list throws with nothing held.
    if (QP::spRM != nullptr)
        QP::spRM->RegisterDBSegmentBack(*segment);
    segment->AddRef();
    mpCityDBSegment = segment;
}

void cVX9App::UnregisterCityDBSegment() {
    cIKWPersistDBSegment* segment = mpCityDBSegment;
    if (segment == nullptr)
        return;
    // Unregistered first: a manager that runs out of memory for its list throws with the segment
    // still the city's.
    if (QP::spRM != nullptr)
        QP::spRM->UnregisterDBSegment(*segment);
    mpCityDBSegment = nullptr;
    segment->Close();
    segment->Shutdown();
    segment->Release();
}

// ---------------------------------------------------------------------------------------------
// Saving

bool cVX9App::SaveCity(bool saveFlag) {
    if (mpCity == nullptr)
        return false;
    // A city never saved (empty path) is named from its name in its folder.
    cJNString path;
    mpCity->GetCitySaveFilePath(path);
    return SaveCity(path, saveFlag);
}

bool cVX9App::SaveCity(const cJNString& previousPath, bool saveFlag) {
    const platform::FrameWorkTimer logged("save-city");
    const cCityWork work(mCityWorkDepth);
    cVX9AutoFlushInputMessageQueue flush(1000);
    cVX9AutoGamePause pause(false, true, true, true);
    [[maybe_unused]] cVX9AutoDisableAppSwitching noSwitching;
    mLastSaveError = 0;
    mLastSaveTriedPath = "";
    if (mpCity == nullptr)
        return false;
    // What the save has done that a step running out of memory (std::bad_alloc, from any string or
    // table it makes) must undo: the city keeps the file it had, registered as before, and nothing
    // is left beside it.
    cJNString oldPath;
    bool pathSet = false;
    cJNString temporaryPath;
    cVX9DBSegment* made = nullptr;
    cIKWPersistDBSegment* segment = nullptr;
    bool unregistered = false;
    bool replaced = false;
    cJNString newPath;
    // The folders the save is to make for its file, which a failed save takes away again.
    std::vector<std::string> missing;
    const auto save = [&]() -> bool {
        // What was posted before the save (a prop just placed or removed announces itself so) reaches
        // its listeners first, so that the file holds the city as it is a moment later. A quit waiting
        // in the queue waits on until the save is over; should anything delivered here close the city,
        // there is nothing left to save.
        mHoldQuitRequests = true;
        VX9PumpCityMessages();
        mHoldQuitRequests = false;
        if (mpCity == nullptr)
            return false;

        // Which file: the city's own while its name still leads there, else one named from its name.
        // A city without a name is saved under the name an unestablished city shows.
        cJNString name;
        mpCity->GetCityName(name);
        if (name.Strlen() == 0)
            VX9LoadString(name, kVX9DefaultCityNameGroup, kVX9DefaultCityNameInstance, nullptr);
        // Only a renamed city leaves its previous file: one the player named otherwise (a copy, a file
        // renamed by hand) stays beside the city's own.
        const bool renamed = mpCity->GetCityNameChanged();
        cJNString regionsFolder;
        GetRegionsDirectory(regionsFolder);
        cJNString folder;
        VX9CitySaveFolder(previousPath, GetRegionalCity(), regionsFolder, folder);
        if (folder.Strlen() == 0)
            return false;
        mLastSaveTriedPath = folder;
        // A folder that cannot be made fails the save, and so does one made whose name the disk did
        // not confirm: a power cut could take it away with the city saved into it. The folders made
        // here go again (rmdir takes only an empty one), so that the save tried again makes them
        // again and learns whether the disk keeps them this time.
        missing = MissingFoldersOf(folder.str());
        errno = 0;
        if (!platform::MakeDirectories(folder.str(), 0755)) {
            mLastSaveError = errno != 0 ? errno : EIO;
            RemoveFoldersMadeForSave(missing);
            MacDebug::MessageToConsole("The city could not be saved to %s: %s.",
                                       platform::ConsoleName(folder.ToChar()).c_str(),
                                       std::strerror(mLastSaveError));
            return false;
        }
        // Held until the new file has its name: until then it is no leftover to another copy's load.
        std::optional<cVX9CitySaveFolderLock> saving(std::in_place, folder.str(),
                                                     cVX9CitySaveFolderLock::eMode::kSaving);
        VX9ChooseCitySavePath(folder, name, mpCity->GetCitySerialNumber(), previousPath, newPath);
        if (newPath.Strlen() == 0) {
            // The folder and the name make a path longer than a path may be: the player is told so,
            // where the notice would name the folder, made or found, with no reason.
            mLastSaveError = ENAMETOOLONG;
            MacDebug::MessageToConsole(
                "The city could not be saved: its file in %s would have a path longer than %u bytes.",
                platform::ConsoleName(folder.ToChar()).c_str(), unsigned(kJNFullpathMaxLength));
            saving.reset();
            RemoveFoldersMadeForSave(missing);
            return false;
        }
        mLastSaveTriedPath = newPath;
        // A name chosen because no file had it: another copy of the game may take it before this save
        // is done, and its file is then not replaced.
        bool freshName = !cJNFile::FileExists(newPath);
        mpCity->GetCitySaveFilePath(oldPath);
        pathSet = true;
        mpCity->SetCitySaveFilePath(newPath);

        // The whole new file under a temporary name beside the final one.
        // The system's reason for a step that fails is taken at once: the clean-up after it may set
        // errno again. It is the reason the player is told.
        errno = 0;
        bool saved = cJNFile::MakeReplacementFile(newPath, temporaryPath);
        if (!saved)
            mLastSaveError = errno;
        if (saved) {
            const cStarterPropsOutOfSave propsOut(mpCityView.get());
            cJNString temporaryText(temporaryPath);
            cJNString finalText(newPath);
            made = new cVX9DBSegment();
            segment = made->AsIKWPersistDBSegment();
            segment->AddRef();
            saved = segment->Init();
            if (saved) {
                segment->SetPath(temporaryPath);
                // Nobody reads the new file before VX9ReplaceCityFile syncs it whole and renames it.
                made->SetReplacementFile(true);
                saved = segment->Open(false, true);
                if (!saved)
                    segment->Shutdown();
            }
            if (saved) {
                SendFileMessage(kVX9MsgSaveBegin, segment, &temporaryText, &finalText, saveFlag);
                SendFileMessage(kVX9MsgSaveBegun, segment, &temporaryText, &finalText, saveFlag);
                saved = VX9WriteAppLoadSaveVersion(segment);
                {
                    cVX9AutoSaveStream module(segment, kVX9ModuleVersionKey.mType,
                                              kVX9ModuleVersionKey.mGroup, kVX9ModuleVersionKey.mInstance,
                                              kVX9ModuleVersionRecordVersion);
                    if (module.IsOpen()) {
                        for (int part = 0; part < 4; ++part)
                            module.GetStream()->SetUint32(kModuleVersionUnknown);
                        saved = module.Close() && saved;
                    } else {
                        saved = false;
                    }
                }
                {
                    cVX9AutoSaveStream record(segment, kVX9AppRecordKey.mType, kVX9AppRecordKey.mGroup,
                                              kVX9AppRecordKey.mInstance, kVX9AppRecordStreamVersion);
                    bool written = record.IsOpen() && Write(*record.GetStream(), segment);
                    if (written) {
                        SendFileMessage(kVX9MsgSaveRecordsWritten, segment, &temporaryText, &finalText,
                                        saveFlag);
                        SendFileMessage(kVX9MsgSaveRecordsDone, nullptr, &temporaryText, &finalText,
                                        saveFlag);
                    }
                    written = record.Close() && written;
                    saved = saved && written;
                }
                // The city view's state is part of the save. Its record is built in memory until
                // the file is closed, so one that cannot be written is memory run short: the save
                // fails as any step that runs out of memory does.
                if (saved && mpCityView && !mpCityView->SaveViewState(segment))
                    throw std::bad_alloc();
                cJNAutoRefCount<cIVX9DBSegment> citySegment;
                if (saved)
                    saved = segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()) &&
                            citySegment->SaveClassObjects();
                // Closing writes the index and flushes the file; a close that fails fails the save.
                saved = segment->Close() && saved;
                segment->Shutdown();
            }
            if (!saved)
                mLastSaveError = made->GetSystemError();
            segment->Release();
            segment = nullptr;
            made = nullptr;
        }

        // The city's previous file is let go of before the files are renamed.
        UnregisterCityDBSegment();
        unregistered = true;
        if (saved) {
            const std::string previous =
                renamed && previousPath.str() != newPath.str() ? previousPath.str() : std::string();
            bool taken = false;
            // Another copy saved a city under the name meanwhile: this one takes the next free name.
            for (int tries = 0;; ++tries) {
                taken = false;
                saved = VX9ReplaceCityFile(temporaryPath.str(), newPath.str(), previous,
                                           freshName ? &taken : nullptr);
                replaced = saved;
                if (!saved)
                    mLastSaveError = errno;
                if (saved || !taken || tries == 100)
                    break;
                cJNString next;
                VX9ChooseCitySavePath(folder, name, mpCity->GetCitySerialNumber(), cJNString(), next);
                if (next.Strlen() == 0)
                    break;
                newPath = next;
                mLastSaveTriedPath = newPath;
                mpCity->SetCitySaveFilePath(newPath);
                freshName = !cJNFile::FileExists(newPath);
            }
            if (!saved && taken)
                cJNFile::Remove(temporaryPath);
            if (saved)
                mpCity->SetCityNameChanged(false);
        } else if (temporaryPath.Strlen() != 0) {
            cJNFile::Remove(temporaryPath);
        }
        saving.reset();
        if (!saved)
            RemoveFoldersMadeForSave(missing);
        mpCity->SetCitySaveFilePath(saved ? newPath : oldPath);
        if (saved) {
            mLastSavedCityPath = newPath;
            // The tile's city now has its file: the region reads it back from there.
            if (mpRegionalCitySlot != nullptr && *mpRegionalCitySlot)
                (*mpRegionalCitySlot)->SetCitySaveFilePath(newPath);
        }
        cJNString registered;
        mpCity->GetCitySaveFilePath(registered);
        RegisterCityFileAfterSave(*this, registered);
        unregistered = false;

        if (saved) {
            mQuitSaveFailed = false;
            // The neighbours' files carry the current state of their connections and deals. Each is
            // rewritten through a copy, and only when it is that neighbour's own saved city.
            if (cIVX9RegionSeam* region = VX9GetRegionSeam()) {
                tVX9RegionalCityList neighbours;
                region->GetAdjacentCities(neighbours);
                for (const auto& neighbour : neighbours) {
                    cJNString path;
                    if (!neighbour || !neighbour->GetCitySaveFilePath(path) || path.Strlen() == 0)
                        continue;
                    // The neighbour's new file is no leftover to another copy's load either, until it
                    // has the neighbour's name.
                    const std::optional<cVX9CitySaveFolderLock> rewriting = HoldFolderOf(path.str());
                    if (!VX9WriteRegionalCity(path, neighbour.get()))
                        MacDebug::MessageToConsole("The neighbouring city %s was not updated.",
                                                   platform::ConsoleName(path.ToChar()).c_str());
                }
            }
        } else if (mLastSaveError != 0) {
            MacDebug::MessageToConsole("The city could not be saved to %s: %s.",
                                       platform::ConsoleName(newPath.ToChar()).c_str(),
                                       std::strerror(mLastSaveError));
        } else {
            MacDebug::MessageToConsole("The city could not be saved to %s.",
                                       platform::ConsoleName(newPath.ToChar()).c_str());
        }
        return saved;
    };
    try {
        return save();
    } catch (const std::bad_alloc&) {
        mHoldQuitRequests = false;
        if (segment != nullptr) {
            // Given up with nothing more written: a shut-down would save and flush the file, and
            // the memory for that may be what ran out.
            made->Abandon();
            segment->Release();
        }
        // Removed by its name as it stands: a removal that makes a path of its own may find no
        // memory either.
        if (!replaced && temporaryPath.Strlen() != 0)
            ::unlink(temporaryPath.ToChar());
        // The folders made for the file go as after any failed save (rmdir needs no memory).
        if (!replaced)
            RemoveFoldersMadeForSave(missing);
        if (mpCity != nullptr) {
            if (replaced) {
                mpCity->SetCitySaveFilePath(newPath);
                mLastSavedCityPath = newPath;
            } else if (pathSet) {
                mpCity->SetCitySaveFilePath(oldPath);
            }
            if (unregistered) {
                // The path the city reads from needs memory of its own; with none it stays
                // unregistered until the next save or load, as when the file cannot be opened again.
                try {
                    cJNString registered;
                    mpCity->GetCitySaveFilePath(registered);
                    RegisterCityFileAfterSave(*this, registered);
                } catch (const std::bad_alloc&) {
                    MacDebug::MessageToConsole("The city's file could not be opened again after the save; "
                                               "the city reads nothing from it until it is saved or loaded "
                                               "again.");
                }
            }
        }
        if (replaced) {
            mQuitSaveFailed = false;
            // The new file has its name: only the neighbours' files were left as they were.
            SayOutOfMemorySave(true, newPath);
            return true;
        }
        mLastSaveError = ENOMEM;
        SayOutOfMemorySave(false, newPath);
        return false;
    }
}

void cVX9App::KeepWorkAtDisplayLoss() {
    // A city in the middle of a save, a load, its founding or its close (a quit's or the return to
    // the region's, from the player's answer on) is not saved: its file is the one it had (a save
    // replaces it only once the new file is whole). Nor is a city the player has not yet seen, one
    // left for a quit that is on its way (saved for it, or not to be saved), nor one whose saving
    // is disabled.
    if (mpCity != nullptr && mCityWorkDepth == 0 && !mCityUnseenAtQuit && !mCityLeftForQuit &&
        !mpCity->IsSaveDisabled()) {
        if (SaveCity(false)) {
            cJNString path;
            if (mpCity != nullptr)
                mpCity->GetCitySaveFilePath(path);
            MacDebug::MessageToConsole("The city was saved to %s.",
                                       platform::ConsoleName(path.ToChar()).c_str());
        } else {
            MacDebug::MessageToConsole("The city could not be saved; its last saved file is as it was.");
        }
    } else if (mpCity != nullptr) {
        MacDebug::MessageToConsole("The city was not saved; its last saved file is as it was.");
    }
    SavePreferences();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool cVX9App::LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* slot) {
    const platform::FrameWorkTimer logged("load-city");
    const cCityWork work(mCityWorkDepth);
    if (mpCity != nullptr)
        CloseCity();
    mpRegionalCitySlot = slot;
    bool loaded = false;
    std::string why;
    // A step that runs out of memory (std::bad_alloc, from any string or table the load makes)
    // leaves no city half loaded or half started: the load fails, for want of memory.
    cIKWPersistDBSegment* segment = nullptr;
    bool screenMade = false;
    try {
        why = "the file was refused";
        {
            cVX9AutoFlushInputMessageQueue flush(1000);
            // A save cut off between its two renames left only the backup; it is the city's file.
            VX9RecoverCityFile(path.str());
            segment = VX9OpenSaveGame(path, false, true, &why);
            if (segment != nullptr) {
                why = "its records cannot be read";
                cJNString pathText(path);
                SendFileMessage(kVX9MsgLoadBegin, segment, &pathText, nullptr, false);
                RegisterCityDBSegment(segment);
                cJNAutoRefCount<cIVX9DBSegment> citySegment;
                if (segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()) &&
                    citySegment->LoadClassObjects()) {
                    cVX9AutoLoadStream record(segment, kVX9AppRecordKey.mType, kVX9AppRecordKey.mGroup,
                                              kVX9AppRecordKey.mInstance);
                    if (record.IsOpen() && record.GetVersion() == kVX9AppRecordStreamVersion &&
                        Read(*record.GetStream(), segment)) {
                        if (mpRegionalCitySlot != nullptr && *mpRegionalCitySlot)
                            mpCity->SetCitySerialNumber((*mpRegionalCitySlot)->GetCitySerialNumber());
                        // The city's name-changed flag is its load's own: set when the city shows
                        // another name than the one its file was saved under.
                        mpCity->SetCitySaveFilePath(path);
                        // The tile's record read from the file names that file.
                        if (mpRegionalCitySlot != nullptr && *mpRegionalCitySlot)
                            (*mpRegionalCitySlot)->SetCitySaveFilePath(path);
                        nVX9UI::DestroyCurrentScreen();
                        nVX9UI::CreateCityScreen();
                        screenMade = true;
                        if (mpCityView)
                            mpCityView->Start();
                        SendFileMessage(kVX9MsgLoadRead, segment, &pathText, nullptr, false);
                        SendFileMessage(kVX9MsgLoadDone, segment, &pathText, nullptr, false);
                        PostCityMessage(kVX9MsgCityPreInit, 0, 0, false);
                        mpCity->Init();
                        if (mpCommandServices)
                            mpCommandServices->SetCity(mpCity);
                        PostCityMessage(kVX9MsgCityPostInit1, 0, 0, true);
                        PostCityMessage(kVX9MsgCityInited, 0, 0, true);
                        PostCityMessage(kVX9MsgCityPostInit2, 0, 0, true);
                        PostCityMessage(kVX9MsgCityReady, 0, 0, true);
                        loaded = true;
                    }
                }
                if (!loaded) {
                    if (mpCity != nullptr) {
                        cIVX9City* city = mpCity;
                        mpCity = nullptr;
                        city->Release();
                    }
                    UnregisterCityDBSegment();
                }
                segment->Release();
                segment = nullptr;
            }
        }
    } catch (const std::bad_alloc&) {
        loaded = false;
        if (screenMade) {
            // The city's view and the city itself were being started: each undid its own start
            // cut short, and the city closes as any city does, its view with it.
            PartialCloseCity();
            if (mpCityView)
                mpCityView->Stop();
        } else if (mpCity != nullptr) {
            cIVX9City* city = mpCity;
            mpCity = nullptr;
            city->Release();
        }
        UnregisterCityDBSegment();
        if (segment != nullptr)
            segment->Release();
        why = std::strerror(ENOMEM);
    }
    try {
        VX9PumpCityMessages();
        VX9ForceResourceCollection();
    } catch (const std::bad_alloc&) {
        // The city's start ends with its messages delivered: one that could not be delivered to
        // every listener leaves the city half started (a paused scheduler never told to run), and
        // it closes again.
        if (loaded) {
            loaded = false;
            PartialCloseCity();
            if (mpCityView)
                mpCityView->Stop();
            why = std::strerror(ENOMEM);
        }
    }
    if (loaded) {
        NoteQuitWhileCityOpened();
        // The leftovers that cannot be looked for now stay until the next load.
        try {
            RemoveStaleSaveFiles(path.str());
        } catch (const std::bad_alloc&) {
        }
    } else {
        MacDebug::MessageToConsole("The city %s could not be loaded: %s.",
                                   platform::ConsoleName(path.ToChar()).c_str(), why.c_str());
    }
    return loaded;
}

// ---------------------------------------------------------------------------------------------
// Obliteration

bool cVX9App::SaveCityForObliteration(const cJNString& path) {
    const cCityWork work(mCityWorkDepth);
    cVX9AutoFlushInputMessageQueue flush(1000);
    cVX9AutoGamePause pause(false, true, true, true);
    if (mpCity == nullptr)
        return false;
    auto* made = new cVX9DBSegment();
    cIKWPersistDBSegment* segment = made->AsIKWPersistDBSegment();
    segment->AddRef();
    bool ok = false;
    // Out of memory the snapshot is not made (its caller removes the file), and the segment is
    // given up with nothing more written: a shut-down would save and flush the file, and the memory
    // for that may be what ran out.
    try {
        ok = segment->Init();
        if (ok) {
            segment->SetPath(path);
            ok = segment->Open(false, true);
        }
        if (ok) {
            // The components that keep anything (terrain, flora) write it; the version record makes
            // the snapshot a saved city.
            ok = VX9WriteAppLoadSaveVersion(segment);
            ok = mpCity->SaveObliterated(segment) && ok;
            ok = segment->Close() && ok;
        }
    } catch (const std::bad_alloc&) {
        made->Abandon();
        segment->Release();
        return false;
    }
    segment->Shutdown();
    segment->Release();
    return ok;
}

bool cVX9App::DoCityObliteration(tSnapshotReader readSnapshot) {
    if (mpCity == nullptr)
        return false;
    const platform::FrameWorkTimer logged("obliterate-city");
    const cCityWork work(mCityWorkDepth);
    // The snapshot of what the city keeps is made first; without it nothing is touched. Out of
    // memory until the city closes, nothing is either: the snapshot goes, and the city stays open.
    cJNString cityPath;
    cJNString snapshot;
    // The snapshot beside the city's file is no leftover to another copy's load while it is read.
    std::optional<cVX9CitySaveFolderLock> keeping;
    cIKWPersistDBSegment* kept = nullptr;
    cJNString cityName;
    bool renamed = false;
    int32 zoom = 0;
    int32 rotation = 0;
    bool hadView = false;
    try {
        mpCity->GetCitySaveFilePath(cityPath);
        if (const size_t slash = cityPath.str().rfind('/'); slash != std::string::npos)
            keeping.emplace(cityPath.str().substr(0, slash + 1), cVX9CitySaveFolderLock::eMode::kSaving);
        bool made = false;
        if (cityPath.Strlen() != 0)
            made = cJNFile::MakeReplacementFile(cityPath, snapshot);
        else
            made = cJNFile::MakeTempPathName(snapshot, nullptr);
        if (!made)
            return false;
        if (!SaveCityForObliteration(snapshot)) {
            cJNFile::Remove(snapshot);
            return false;
        }
        // The snapshot is read back before the city closes: a city never saved has nothing else
        // that could bring it back.
        kept = readSnapshot != nullptr ? readSnapshot(snapshot) : VX9OpenSaveGame(snapshot, false, false);
        if (kept == nullptr) {
            MacDebug::MessageToConsole(
                "The city was not obliterated: what it keeps could not be read back from %s.",
                platform::ConsoleName(snapshot.ToChar()).c_str());
            cJNFile::Remove(snapshot);
            return false;
        }
        mpCity->GetCityName(cityName);
        renamed = mpCity->GetCityNameChanged();
        hadView = nVX9UI::GetViewZoomAndRotation(zoom, rotation);
    } catch (const std::bad_alloc&) {
        if (kept != nullptr) {
            kept->Close();
            kept->Shutdown();
            kept->Release();
        }
        // Removed by its name as it stands: a removal that makes a path of its own may find no
        // memory either.
        if (snapshot.Strlen() != 0)
            ::unlink(snapshot.ToChar());
        MacDebug::MessageToConsole("The city was not obliterated: %s.", std::strerror(ENOMEM));
        return false;
    }
    mpCity->SetEstablished(false);
    PartialCloseCity();

    // A quit that was waiting ran while the city closed: it has closed the city, and no city is
    // opened or saved after it.
    if (mQuitFlag) {
        kept->Close();
        kept->Shutdown();
        kept->Release();
        cJNFile::Remove(snapshot);
        return false;
    }

    // The rebuilt city replaces the old file only once it is saved whole (SaveCity writes it beside
    // the old file and renames it over); until then the old file stays as it was.
    // NewCity answers false too when a quit that came while the new city started has closed it.
    mpObliterationSegment = kept;
    const bool rebuilt = NewCity();
    mpObliterationSegment = nullptr;
    if (rebuilt) {
        mpCity->SetEstablished(false);
        mpCity->SetCitySaveFilePath(cityPath);
        // The rebuilt city stands on the same tile under the same name, and so keeps the file.
        // Giving it the name is no rename: its save leaves the file the city came from unless the
        // city itself was renamed since it was loaded or saved.
        mpCity->SetCityName(cityName);
        mpCity->SetCityNameChanged(renamed);
    }
    kept->Close();
    kept->Shutdown();
    kept->Release();
    bool saved = rebuilt && SaveCity(cityPath, false);
    if (!rebuilt && cityPath.Strlen() != 0 && !mQuitFlag) {
        // The rebuild failed, and no quit has begun: the old city comes back from its untouched file.
        LoadCity(cityPath, mpRegionalCitySlot);
    }
    if (hadView)
        nVX9UI::SetViewZoomAndRotation(zoom, rotation);
    cJNFile::Remove(snapshot);
    return rebuilt && saved;
}

// ---------------------------------------------------------------------------------------------
// The terrain-image picker of the new-city dialog

bool cVX9App::DoImportTerrainFileRequestor(cJNString& path) {
    static const cJNString kSection("Settings");
    static const cJNString kEntry("Terrain Load/Save Location");
    cJNString iniPath;
    cJNString folder;
    if (QP::spVX9 != nullptr) {
        QP::spVX9->GetAppIniFilePath(iniPath);
        cJNIniFile ini(iniPath);
        ini.ReadEntry(kSection, kEntry, folder);
    }
    cJNString chosen;
    const uint32 result = nVX9UI::RunTerrainFilePicker(folder, chosen);
    if (result == 0)
        return false;
    if (iniPath.Strlen() != 0) {
        cJNIniFile ini(iniPath);
        ini.WriteEntry(kSection, kEntry, folder);
    }
    if (chosen.Strlen() == 0)
        return false;
    path = chosen;
    return true;
}
