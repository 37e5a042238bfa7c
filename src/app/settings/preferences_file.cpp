#include "app/settings/preferences_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/vx9_preferences.h"
#include "framework/object/auto_ref_count.h"
#include "persist/packed/packed_file_segment.h"
#include "util/data/ref_compression.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"

namespace {

constexpr uint32 kRecordSize = 2 + kVX9PreferencesBlockSize;

constexpr char kTemporaryPrefix[] = ".prefs-";
constexpr char kTemporaryExtension[] = ".tmp";
// A new file of a save still being written is seconds old; one last changed an hour ago or more is
// what a save cut short left (another copy of the game, started to run beside this one, may be
// saving at this moment).
constexpr time_t kLeftoverAge = 60 * 60;

// Removes from `folder` the new files of saves that were cut short (the game killed while it wrote
// one): regular files of this user under the save's temporary names, untouched for an hour or more.
// Nothing else is touched: links and folders stay whatever their names.
void RemoveLeftoverFiles(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (JNIsUniqueFileName(entry->d_name, kTemporaryPrefix, kTemporaryExtension) &&
            ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && now - st.st_mtime >= kLeftoverAge)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

bool ReadPreferencesFile(const cJNString& path, VX9Preferences& prefs, std::string& why, bool* missing,
                         bool* notOpened) {
    if (missing != nullptr)
        *missing = false;
    if (notOpened != nullptr)
        *notOpened = false;
    struct stat st {};
    if (::lstat(path.ToChar(), &st) != 0 && errno == ENOENT) {
        if (missing != nullptr)
            *missing = true;
        why = "there is no preferences file";
        return false;
    }
    if (!cJNFile::FileExists(path)) {
        why = "the preferences path is not a file";
        return false;
    }
    // A file that cannot be opened for want of a descriptor or memory may well be whole.
    if (const int fd = ::open(path.ToChar(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        ::close(fd);
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
        why = std::string("the preferences file cannot be opened now (") + std::strerror(errno) + ")";
        if (notOpened != nullptr)
            *notOpened = true;
        return false;
    }
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    if (!segment->Init()) {
        why = "the packed file could not be prepared";
        return false;
    }
    bool ok = false;
    if (!segment->SetPath(path) || !segment->Open(true, false)) {
        why = "the file is not a packed database file";
    } else {
        const uint32 size = segment->GetRecordSize(kVX9PreferencesKey);
        // Bytes after the block are ignored: a plain record is read only as far as the block goes;
        // a compressed one unpacks whole (its size is bounded by the compression format).
        const bool compressed = size != kJNInvalidSize && segment->GetRecordCompressed(kVX9PreferencesKey);
        std::vector<uint8> body(compressed && size > kRecordSize && size < kJNRefMaxInputLength ? size
                                                                                              : kRecordSize);
        uint32 got = uint32(body.size());
        if (size == kJNInvalidSize) {
            why = "the file holds no preferences record";
        } else if (size < 2) {
            why = "the preferences record is too short";
        } else if (segment->ReadRecord(kVX9PreferencesKey, body.data(), got) == kJNInvalidSize || got < 2) {
            why = "the preferences record could not be read";
        } else if (load_le16(body.data()) != kVX9PreferencesVersion) {
            why = "the preferences record has version " + std::to_string(load_le16(body.data())) + ", not 21";
        } else if (size < kRecordSize || got < kRecordSize) {
            why = "the preferences block has " + std::to_string(size - 2) + " bytes, not 5940";
        } else {
            VX9Preferences scratch;
            DecodePreferencesBlock(
                std::span<const uint8, kVX9PreferencesBlockSize>(body.data() + 2, kVX9PreferencesBlockSize),
                scratch);
            prefs = scratch;
            ok = true;
        }
        segment->Close();
    }
    segment->Shutdown();
    return ok;
}

bool WritePreferencesFile(const cJNString& path, const VX9Preferences& prefs) {
    const std::string& target = path.str();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temporary;
    // The packed file makes an empty file a new database: the file reserved under the name is the
    // one written, so no other program can take the name between the two.
    if (!JNCreateUniqueFile(folder, kTemporaryPrefix, kTemporaryExtension, temporary))
        return false;

    std::vector<uint8> body(kRecordSize);
    store_le16(body.data(), kVX9PreferencesVersion);
    EncodePreferencesBlock(
        prefs, std::span<uint8, kVX9PreferencesBlockSize>(body.data() + 2, kVX9PreferencesBlockSize));

    bool ok = false;
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
        if (segment->Init()) {
            if (segment->SetPath(cJNString(temporary)) && segment->Open(true, true)) {
                ok = segment->WriteRecord(kVX9PreferencesKey, body.data(), kRecordSize);
                ok = segment->Close() && ok;
            }
            segment->Shutdown();
        }
    }
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // Synced, renamed over the old file and the rename synced, so that a power loss leaves the old
    // preferences or the new ones.
    if (!cJNFile::CommitReplacementFile(cJNString(temporary), path))
        return false;
    RemoveLeftoverFiles(folder);
    return true;
}
