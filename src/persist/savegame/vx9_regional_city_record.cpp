#include "persist/savegame/vx9_regional_city_record.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <random>
#include <string>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/remove_file.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "region/interfaces/vx9_regional_city_interface.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/system/random/jn_random.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

// 31 January 2000, 00:00:00, counted like the local seconds it is subtracted from.
constexpr int64 kSerialEpoch = 949276800;

// The objects the save of this segment has registered so far.
uint32 RegisteredObjects(cIKWPersistDBSegment* segment) {
    cJNAutoRefCount<cIVX9DBSegment> city;
    if (!segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()) || !city->GetCOMSerializer())
        return 0;
    // Saved-city segments always own this serializer.
    return static_cast<cVX9COMSerializer*>(city->GetCOMSerializer())->GetObjectCount();
}

// The serial number of the regional city stored in the file; false when there is none that can be read.
bool ReadSerialOfFile(const cIKWString& path, uint32& serial) {
    cIVX9RegionalCity* stored = nullptr;
    if (!VX9ReadRegionalCity(path, stored))
        return false;
    serial = stored->GetCitySerialNumber();
    stored->Shutdown();
    stored->Release();
    return true;
}

constexpr const char* kSaveNamePrefix = "City - ";

// The name with runs of blanks made one and no blanks or tabs at either end.
std::string TidyBlanks(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += c;
    }
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

// The city's part of a save file name, cut (never inside a UTF-8 sequence) so that the prefix, the
// name, `suffix` and the extension still make one file name the system can create.
std::string FitSaveName(const std::string& name, const std::string& suffix) {
    const size_t fixed = std::strlen(kSaveNamePrefix) + suffix.size() + std::strlen(kFileExtensionVX9);
    const size_t room = kJNMaxFileNameLength > fixed ? kJNMaxFileNameLength - fixed : 0;
    if (name.size() <= room)
        return name;
    return TidyBlanks(name.substr(0, UTF8CutLength(name.data(), name.size(), room)));
}

} // namespace

bool VX9ReadRegionalCity(cIKWPersistDBSegment* segment, cIVX9RegionalCity*& out) {
    cVX9AutoLoadStream load(segment, kVX9RegionalCityKey.mType, kVX9RegionalCityKey.mGroup,
                            kVX9RegionalCityKey.mInstance);
    if (!load.IsOpen())
        return false;
    cIKWCOM* com = KWCOM();
    cJNAutoRefCount<cIVX9RegionalCity> city;
    if (!com || !com->GetClassObject(kVX9RegionalCityCLSID, kIVX9RegionalCityIID, city.AsPPVoidParam()) || !city)
        return false; // the region subsystem is not there to read it
    cJNAutoRefCount<cIKWSerializable> serializable;
    if (!city->QueryInterface(kIKWSerializableIID, serializable.AsPPVoidParam()))
        return false;
    bool read = false;
    try {
        read = serializable->Read(*load.GetStream());
    } catch (...) {
        read = false;
    }
    if (!read)
        return false;
    city->AddRef();
    out = city;
    out->Init();
    return true;
}

bool VX9ReadRegionalCity(const cIKWString& path, cIVX9RegionalCity*& out) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return false;
    bool read = false;
    try {
        read = VX9ReadRegionalCity(segment, out);
    } catch (...) { // out of memory: the file is closed on the way out
        VX9CloseSaveGame(segment);
        throw;
    }
    VX9CloseSaveGame(segment);
    return read;
}

bool VX9WriteRegionalCity(cIKWPersistDBSegment* segment, const cIVX9RegionalCity* city) {
    if (!city)
        return false;
    cVX9AutoSaveStream save(segment, kVX9RegionalCityKey.mType, kVX9RegionalCityKey.mGroup,
                            kVX9RegionalCityKey.mInstance, kVX9RegionalCityRecordVersion);
    if (!save.IsOpen())
        return false;
    cJNAutoRefCount<cIKWSerializable> serializable;
    if (!const_cast<cIVX9RegionalCity*>(city)->QueryInterface(kIKWSerializableIID, serializable.AsPPVoidParam()))
        return false;
    bool written = false;
    try {
        written = serializable->Write(*save.GetStream());
    } catch (...) {
        written = false;
    }
    return written && save.Close();
}

bool VX9WriteRegionalCity(const cIKWString& path, const cIVX9RegionalCity* city) {
    if (!city)
        return false;
    const cJNString target(path.Data());
    const bool exists = cJNFile::FileExists(path) && cJNFile::GetLength(path) > 0;
    bool fileHasObjects = false;
    if (exists) {
        // Never turn a file that is not a saved city (or a damaged one) into one.
        if (cKWDBSegmentPackedFile::IsDatabaseFile(path, false) != 0)
            return false;
        cIKWPersistDBSegment* current = VX9OpenSaveGame(path, false, true);
        if (!current)
            return false;
        const bool hasRecord = current->TestForRecord(kVX9RegionalCityKey);
        fileHasObjects = current->TestForRecord(
            cKWPersistResourceKey(cVX9COMSerializer::kIndexRecordType, cVX9COMSerializer::kClassRecordGroup, 0));
        VX9CloseSaveGame(current);
        uint32 serial = 0;
        if (hasRecord && (!ReadSerialOfFile(path, serial) || serial != city->GetCitySerialNumber()))
            return false; // another city's file, or one whose owner cannot be told
    }

    cJNString temporary;
    if (!cJNFile::MakeReplacementFile(target, temporary))
        return false;
    cIKWPersistDBSegment* segment = nullptr;
    // Out of memory before the copy has the file's name, the copy and its segment go before
    // std::bad_alloc comes out: the file is as it was, with nothing beside it.
    try {
        bool ok = !exists || cJNFile::Copy(target, temporary, true);
        segment = ok ? VX9OpenSaveGame(temporary, true, true) : nullptr;
        ok = segment && VX9WriteRegionalCity(segment, city);
        // Objects written now would replace the file's own object index.
        if (ok && fileHasObjects && RegisteredObjects(segment) != 0)
            ok = false;
        if (segment) {
            ok = VX9CloseSaveGame(segment) && ok;
            segment = nullptr;
        }
        if (!ok) {
            cJNFile::Remove(temporary);
            return false;
        }
        // The rewritten file keeps the group and the permissions the player gave it (a city of a
        // region shared with a group stays shared); a new file keeps those it was made with.
        std::string from;
        std::string to;
        if (exists && JNPathToSystem(target, to) && JNPathToSystem(temporary, from)) {
            const sJNKeptAccess access = JNKeepGroupAndPermissions(to, from);
            if (access.found && !(access.group && access.permissions))
                MacDebug::MessageToConsole(
                    "The saved city %s could not keep the group or the permissions of its file",
                    platform::ConsoleName(to.c_str()).c_str());
        }
        return cJNFile::CommitReplacementFile(temporary, target);
    } catch (const std::bad_alloc&) {
        // Neither lets go for want of memory: the copy is given up unwritten, removed by its name.
        VX9AbandonSaveGame(segment);
        platform::RemoveFile(temporary.ToChar());
        throw;
    }
}

void VX9CreateSavePathForCityCopy(const cIKWString& folder, const cIKWString& cityName, uint32 copy,
                                  cJNString& out) {
    // The city's name made fit for a file name, its blanks tidied so that none ends up before the
    // extension.
    cJNString valid;
    MakeFileNameValid(cJNString(cityName.Data(), cityName.Strlen()), valid, nullptr);
    const std::string tidy = TidyBlanks(valid.Data());
    const cJNString base(folder.Data());
    // A long name is cut to leave room for the counter and the extension, so that every copy names
    // a file that can be made.
    const std::string suffix = copy > 1 ? " (" + std::to_string(copy) + ")" : std::string();
    const std::string name = kSaveNamePrefix + FitSaveName(tidy, suffix) + suffix + kFileExtensionVX9;
    // A path longer than a path may be names no file: none is given, which also ends the search
    // for a free number (a failed resolve would leave the last name, a file that exists, in `out`).
    if (!ResolvePath(out, cJNString(name.c_str()), &base))
        out = cJNString();
}

void VX9CreateSavePathForCity(const cIKWString& folder, const cIKWString& cityName, uint32 serialNumber,
                              cJNString& out) {
    VX9CreateSavePathForCityCopy(folder, cityName, 1, out);
    for (uint32 n = 1; cJNFile::FileExists(out); ) {
        uint32 serial = 0;
        if (serialNumber != 0 && ReadSerialOfFile(out, serial) && serial == serialNumber)
            return; // the city's own file
        VX9CreateSavePathForCityCopy(folder, cityName, ++n, out);
    }
}

uint32 VX9MakeCitySerialNumber(int64 localSecondsSinceEpoch, uint32 randomBits) {
    const auto elapsed = static_cast<uint32>(static_cast<uint64>(localSecondsSinceEpoch - kSerialEpoch));
    return (elapsed << 4) | (randomBits & 0xF);
}

uint32 VX9NextCitySerialNumber(uint32 made, uint32 lastMade) {
    // Serials wrap with the seconds, so "not after" is judged on the signed difference.
    return (lastMade != 0 && static_cast<int32>(made - lastMade) <= 0) ? lastMade + 1 : made;
}

uint32 VX9CreateCitySerialNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int64 localSeconds = int64(now) + local.tm_gmtoff;
    // Four random bits alone tell two cities of one second apart only by chance: the serials this
    // program hands out never repeat, and the random bits come from the system's entropy.
    uint32 bits = 0;
    try {
        bits = std::random_device{}();
    } catch (const std::exception&) {
        bits = cJNRandom().RandomUint32Uniform();
    }
    const uint32 made = VX9MakeCitySerialNumber(localSeconds, bits);
    static std::atomic<uint32> lastMade{0};
    uint32 previous = lastMade.load(std::memory_order_relaxed);
    uint32 next = 0;
    do
        next = VX9NextCitySerialNumber(made, previous);
    while (!lastMade.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}
