#include "app/settings/preferences_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app_interface/vx9_preferences.h"
#include "ground/auto_ref_count.h"
#include "os/file_probes.h"
#include "os/leftover_files.h"
#include "persist/packed/packed_file_segment.h"
#include "util/data/ref_compression.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"

namespace {

constexpr uint32 kRecordSize = 2 + kVX9PreferencesBlockSize;

// Writes the preferences into the file reserved as `temporary` in `folder` and puts it in the place
// of `path`.
bool WriteReservedFile(const cJNString& path, const VX9Preferences& prefs, const std::string& folder,
                       const std::string& temporary);

constexpr char kTemporaryPrefix[] = ".prefs-";
constexpr char kTemporaryExtension[] = ".tmp";

bool IsTemporaryName(const char* name, const void*) {
    return JNIsUniqueFileName(name, kTemporaryPrefix, kTemporaryExtension);
}

} // namespace

bool ReadPreferencesFile(const cJNString& path, VX9Preferences& prefs, std::string& why, bool* missing,
                         bool* notOpened) {
    if (missing != nullptr)
        *missing = false;
    if (notOpened != nullptr)
        *notOpened = false;
    if (platform::NothingAtPath(path.ToChar())) {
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
    if (const int error = platform::OpenForReadingError(path.ToChar());
        error == EMFILE || error == ENFILE || error == ENOMEM) {
        why = std::string("the preferences file cannot be opened now (") + std::strerror(error) + ")";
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
    // Out of memory from here on, the file reserved goes again: the old preferences stay as they
    // were, and nothing is left beside them.
    try {
        return WriteReservedFile(path, prefs, folder, temporary);
    } catch (const std::bad_alloc&) {
        std::remove(temporary.c_str());
        throw;
    }
}

namespace {

bool WriteReservedFile(const cJNString& path, const VX9Preferences& prefs, const std::string& folder,
                       const std::string& temporary) {
    const std::string& target = path.str();
    // The new file keeps the group and the permissions the player gave the one it replaces.
    JNKeepGroupAndPermissions(target, temporary);

    std::vector<uint8> body(kRecordSize);
    store_le16(body.data(), kVX9PreferencesVersion);
    EncodePreferencesBlock(
        prefs, std::span<uint8, kVX9PreferencesBlockSize>(body.data() + 2, kVX9PreferencesBlockSize));

    bool ok = false;
    int error = 0;
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
        if (segment->Init()) {
            if (segment->SetPath(cJNString(temporary)) && segment->Open(true, true)) {
                ok = segment->WriteRecord(kVX9PreferencesKey, body.data(), kRecordSize);
                ok = segment->Close() && ok;
            }
            error = segment->GetSystemError();
            segment->Shutdown();
        }
    }
    if (!ok) {
        std::remove(temporary.c_str());
        errno = error != 0 ? error : EIO;
        return false;
    }
    // Synced, renamed over the old file and the rename synced, so that a power loss leaves the old
    // preferences or the new ones.
    if (!cJNFile::CommitReplacementFile(cJNString(temporary), path))
        return false;
    platform::RemoveLeftoverFiles(folder, IsTemporaryName, nullptr);
    return true;
}

} // namespace
