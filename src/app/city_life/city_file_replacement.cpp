#include "app/city_life/city_file_replacement.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/alerts.h"
#include "os/descriptor_calls.h"
#include "os/file_status.h"
#include "os/open_file.h"
#include "os/remove_file.h"
#include "os/rename_no_replace.h"
#include "util/io/jn_file.h"
#include "util/io/jn_same_file.h"

namespace {

std::atomic<VX9CityFileStepHook> gHook{nullptr};

bool Allowed(eVX9CityFileStep step) {
    const auto hook = gHook.load();
    return hook == nullptr || hook(step);
}

bool Exists(const std::string& path) {
    return platform::PathLeadsSomewhere(path.c_str());
}

// Only a file (or a link to one) is a saved city or its backup; a folder or anything else under
// such a name is never renamed or removed.
bool IsFile(const std::string& path) {
    return platform::IsRegularFileAtPath(path.c_str());
}

// Whether two names lead to one file: a file system that ignores case gives a file every spelling
// of its name.
bool SameFile(const std::string& a, const std::string& b) {
    return JNSameFile(a.c_str(), b.c_str());
}

// Puts the file's content on the disk, so that the renames never expose a file whose data is not
// written yet.
bool SyncFile(const std::string& path, int& error) {
    const int fd = platform::OpenFile(path.c_str(), platform::kOpenRead);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool synced = platform::SyncDescriptor(fd);
    if (!synced)
        error = errno;
    platform::CloseDescriptor(fd);
    return synced;
}

// A rename, made durable before the next step relies on it: the folder is synced. `moved` tells
// whether the file took the new name, which it has even when the disk did not confirm the rename.
bool Rename(eVX9CityFileStep step, const std::string& from, const std::string& to, bool& moved, int& error) {
    if (!Allowed(step)) {
        moved = false;
        return false;
    }
    moved = ::rename(from.c_str(), to.c_str()) == 0;
    // errno cleared first: a sync a test refuses leaves no reason of its own.
    if (moved && (errno = 0, JNSyncFolderOf(to)))
        return true;
    error = errno;
    return false;
}

// A rename that never replaces a file: false with `taken` set when the name is in use.
bool RenameToNewName(eVX9CityFileStep step, const std::string& from, const std::string& to, bool& moved,
                     bool& taken, int& error) {
    moved = false;
    if (!Allowed(step))
        return false;
    if (!platform::RenameNoReplace(from, to)) {
        taken = errno == EEXIST;
        if (!taken)
            error = errno;
        return false;
    }
    moved = true;
    errno = 0;
    if (JNSyncFolderOf(to))
        return true;
    error = errno;
    return false;
}

bool Remove(eVX9CityFileStep step, const std::string& path, int& error) {
    if (!Allowed(step))
        return false;
    if (platform::RemoveFile(path.c_str()) || errno == ENOENT)
        return true;
    error = errno;
    return false;
}

// The console line of a failed replacement, with the system's reason when there is one.
void TellNotSaved(const std::string& final, int error) {
    if (error != 0)
        MacDebug::MessageToConsole("The city could not be saved to %s: %s",
                                   platform::ConsoleName(final.c_str()).c_str(), std::strerror(error));
    else
        MacDebug::MessageToConsole("The city could not be saved to %s",
                                   platform::ConsoleName(final.c_str()).c_str());
}

} // namespace

void VX9SetCityFileStepHook(VX9CityFileStepHook hook) {
    gHook.store(hook);
}

std::string VX9CityBackupPath(const std::string& path) {
    return path + "_";
}

bool VX9ReplaceCityFile(const std::string& temporary, const std::string& final, const std::string& previous,
                        bool* taken) {
    errno = 0;
    if (temporary.empty() || final.empty() || !Exists(temporary))
        return false;
    int error = 0;
    if (!SyncFile(temporary, error)) {
        platform::RemoveFile(temporary.c_str());
        TellNotSaved(final, error);
        errno = error;
        return false;
    }
    const std::string backup = VX9CityBackupPath(final);
    if (taken != nullptr && Exists(final)) {
        *taken = true;
        errno = 0;
        return false;
    }
    if (Exists(final) && !IsFile(final)) {
        // Something that is no file (a folder) has the city's name: it is not the city's to replace.
        platform::RemoveFile(temporary.c_str());
        MacDebug::MessageToConsole(
            "The city could not be saved to %s: something other than a file has that name",
            platform::ConsoleName(final.c_str()).c_str());
        errno = 0;
        return false;
    }
    // The new file keeps the group and the permissions the player gave the city's file (under its
    // name, or under its earlier name for a renamed city); a first save keeps those it was made
    // with. The group goes first: a change of group may clear the set-id bits. A group the player
    // is no longer in cannot be given: the file then keeps the player's, with the same permissions
    // but for the set-group-id bit (and the set-user-id bit of another owner's file).
    for (const std::string* kept : {&final, &previous}) {
        const sJNKeptAccess access =
            kept->empty() ? sJNKeptAccess{} : JNKeepGroupAndPermissions(*kept, temporary);
        if (access.found) {
            if (!access.group)
                MacDebug::MessageToConsole("The saved city %s could not keep the group of its file",
                                           platform::ConsoleName(final.c_str()).c_str());
            if (!access.permissions)
                MacDebug::MessageToConsole("The saved city %s could not keep the permissions of its file",
                                           platform::ConsoleName(final.c_str()).c_str());
            break;
        }
    }
    bool ok = true;
    bool backedUp = false;
    if (Exists(final) && Exists(backup) && !IsFile(backup)) {
        // A folder under the backup name is stepped around: the new file replaces the old one in a
        // single rename, which leaves the old file under the city's name until the new one is.
    } else if (Exists(final)) {
        ok = (!Exists(backup) || Remove(eVX9CityFileStep::kRemoveOldBackup, backup, error)) &&
             Rename(eVX9CityFileStep::kMakeBackup, final, backup, backedUp, error);
    }
    bool moved = false;
    bool nameTaken = false;
    if (ok && (taken != nullptr
                   ? RenameToNewName(eVX9CityFileStep::kMoveNewFile, temporary, final, moved, nameTaken, error)
                   : Rename(eVX9CityFileStep::kMoveNewFile, temporary, final, moved, error))) {
        int removeError = 0;
        if (backedUp && !Remove(eVX9CityFileStep::kRemoveBackup, backup, removeError))
            MacDebug::MessageToConsole("The backup %s of a saved city could not be removed",
                                       platform::ConsoleName(backup.c_str()).c_str());
        // The file under the city's earlier name goes, unless that name is the new file's own (a
        // city renamed only in the case of its letters, on a file system that ignores case).
        if (!previous.empty() && previous != final && Exists(previous) && !SameFile(previous, final))
            platform::RemoveFile(previous.c_str());
        return true;
    }
    if (nameTaken) {
        *taken = true;
        errno = 0;
        return false;
    }
    // A new file whose rename the disk did not confirm gives way to the old one; with no old file
    // it stays, complete, under the city's name.
    if (!moved)
        platform::RemoveFile(temporary.c_str());
    if (backedUp && ::rename(backup.c_str(), final.c_str()) == 0)
        JNSyncFolderOf(final);
    TellNotSaved(final, error);
    errno = error;
    return false;
}

bool VX9RecoverCityFile(const std::string& path) {
    if (Exists(path))
        return true;
    const std::string backup = VX9CityBackupPath(path);
    if (!IsFile(backup) || ::rename(backup.c_str(), path.c_str()) != 0)
        return false;
    // The file is there either way; a disk that does not confirm the rename is told at the next save.
    JNSyncFolderOf(path);
    return true;
}
