#include "persist/savegame/vx9_save_game.h"

#include <cerrno>
#include <new>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "os/remove_file.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_db_segment.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

cIKWPersistDBSegment* OpenSaveGame(const cIKWString& path, bool write, bool checkVersion, bool replacement,
                                   std::string* why) {
    auto* segment = new cVX9DBSegment;
    segment->AddRef();
    if (!segment->Init()) {
        if (why != nullptr)
            *why = "the segment could not be set up";
        segment->Release();
        return nullptr;
    }
    bool ok = false;
    // A step that runs out of memory throws std::bad_alloc: the segment is let go of on the way out,
    // given up rather than shut down (a shut-down saves and flushes, which needs memory too).
    try {
        segment->SetPath(path);
        segment->SetReplacementFile(replacement);
        ok = segment->Open(!write, write);
        if (!ok && why != nullptr)
            *why = PackedFileOpenFailureText(*segment->AsIKWPersistDBSegment(), cJNString(path));
        if (ok && checkVersion) {
            const uint32 version = VX9ReadAppLoadSaveVersion(segment);
            ok = version >= kVX9OldestLoadSaveVersion && version <= kVX9LoadSaveVersion;
            if (!ok && why != nullptr)
                *why = "its load-save version " + std::to_string(version) + " is not one this game reads (" +
                       std::to_string(kVX9OldestLoadSaveVersion) + " to " +
                       std::to_string(kVX9LoadSaveVersion) + ")";
        }
    } catch (...) {
        segment->Abandon();
        segment->Release();
        throw;
    }
    if (!ok) {
        segment->Shutdown();
        segment->Release();
        return nullptr;
    }
    return segment;
}

} // namespace

cIKWPersistDBSegment* VX9OpenSaveGame(const cIKWString& path, bool write, bool checkVersion, std::string* why) {
    return OpenSaveGame(path, write, checkVersion, false, why);
}

bool VX9CloseSaveGame(cIKWPersistDBSegment* segment) {
    if (!segment || !segment->IsOpen())
        return false;
    const bool closed = segment->Close();
    segment->Shutdown();
    segment->Release();
    return closed;
}

void VX9AbandonSaveGame(cIKWPersistDBSegment* segment) {
    if (!segment)
        return;
    if (auto* saved = dynamic_cast<cVX9DBSegment*>(segment))
        saved->Abandon();
    segment->Release();
}

cIKWPersistDBSegment* VX9BeginSaveGame(const cIKWString& target, cJNString& temporaryPath) {
    cJNString fresh;
    if (!cJNFile::MakeReplacementFile(target, fresh))
        return nullptr;
    cIKWPersistDBSegment* segment = nullptr;
    try {
        // Nobody reads the new file before the commit, which syncs it whole before renaming it.
        segment = OpenSaveGame(fresh, true, false, true, nullptr);
        if (segment)
            temporaryPath = fresh;
    } catch (const std::bad_alloc&) {
        VX9AbandonSaveGame(segment);
        platform::RemoveFile(fresh.ToChar());
        throw;
    }
    if (!segment)
        platform::RemoveFile(fresh.ToChar());
    return segment;
}

bool VX9CommitSaveGame(cIKWPersistDBSegment* segment, const cJNString& temporaryPath, const cIKWString& target) {
    bool ok = false;
    if (segment) {
        // Closing saves the objects and writes the index: out of memory there the file is given up.
        try {
            ok = segment->IsOpen() && segment->Close();
        } catch (const std::bad_alloc&) {
            VX9AbandonSaveGame(segment);
            platform::RemoveFile(temporaryPath.ToChar());
            errno = ENOMEM;
            return false;
        }
        segment->Shutdown();
        segment->Release();
    }
    if (!ok) {
        platform::RemoveFile(temporaryPath.ToChar());
        return false;
    }
    return cJNFile::CommitReplacementFile(temporaryPath, target);
}

bool VX9ReadBinaryRecord(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key, std::vector<uint8>& out,
                         uint32 maxSize) {
    if (!segment)
        return false;
    const uint32 size = segment->GetRecordSize(key);
    if (size == kJNInvalidSize || size > maxSize)
        return false;
    std::vector<uint8> bytes(size);
    uint32 got = size;
    if (size != 0 && (segment->ReadRecord(key, bytes.data(), got) != size || got != size))
        return false;
    out.swap(bytes);
    return true;
}

uint32 VX9ReadBinaryRecord(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key, const cIKWString& path) {
    std::vector<uint8> bytes;
    if (!VX9ReadBinaryRecord(segment, key, bytes, kJNInvalidSize - 1))
        return kJNInvalidSize;
    const auto size = static_cast<uint32>(bytes.size());
    return cJNFile::WriteFileAtomically(path, bytes.data(), size) ? size : kJNInvalidSize;
}

uint32 VX9ReadBinaryRecord(const cKWPersistResourceKey& key, const cIKWString& path) {
    cJNAutoRefCount<cIKWPersistDBSegment> segment;
    if (!QP::spRM || !QP::spRM->FindDBSegment(key, segment.AsPPTypeParam()) || !segment)
        return kJNInvalidSize;
    return VX9ReadBinaryRecord(segment, key, path);
}

namespace {

template <typename F>
bool WithStringRecord(cIKWPersistDBSegment* segment, uint32 group, uint32 instance, uint32 mode, F&& use) {
    if (!segment)
        return false;
    cJNAutoRefCount<cIKWPersistDBRecord> record;
    if (!segment->OpenRecord(cKWPersistResourceKey(kVX9StringRecordType, group, instance), record.AsPPTypeParam(),
                             mode) ||
        !record)
        return false;
    cJNAutoRefCount<cIKWPersistDBSerialRecord> serial;
    const bool ok = record->QueryInterface(kIKWPersistDBSerialRecordIID, serial.AsPPVoidParam()) && use(*serial);
    const bool closed = record->Close();
    return ok && closed;
}

} // namespace

bool VX9ReadStringRecord(cIKWPersistDBSegment* segment, uint32 group, uint32 instance, cIKWString& text) {
    return WithStringRecord(segment, group, instance, kKWPersistOpenModeRead,
                            [&](cIKWPersistDBSerialRecord& r) { return r.GetFieldString(text); });
}

bool VX9WriteStringRecord(cIKWPersistDBSegment* segment, uint32 group, uint32 instance, const cIKWString& text) {
    return WithStringRecord(segment, group, instance, kKWPersistOpenModeRead | kKWPersistOpenModeWrite,
                            [&](cIKWPersistDBSerialRecord& r) { return r.SetFieldString(text); });
}

uint32 VX9ReadAppLoadSaveVersion(cIKWPersistDBSegment* segment) {
    if (!segment)
        return 0;
    uint8 bytes[4] = {};
    uint32 size = sizeof bytes;
    if (segment->ReadRecord(kVX9LoadSaveVersionKey, bytes, size) == kJNInvalidSize)
        return segment->TestForRecord(kVX9LoadSaveVersionKey) ? 0 : kVX9LoadSaveVersion;
    return load_le32(bytes);
}

bool VX9WriteAppLoadSaveVersion(cIKWPersistDBSegment* segment) {
    if (!segment)
        return false;
    uint8 bytes[4];
    store_le32(bytes, kVX9LoadSaveVersion);
    return segment->WriteRecord(kVX9LoadSaveVersionKey, bytes, sizeof bytes);
}
