// Opening and closing saved-city files, and the small records the application keeps in them: the
// load-save version, whole records copied out, string records.
//
// A save never writes over the player's file in place: VX9BeginSaveGame opens a fresh file beside
// the target, and VX9CommitSaveGame renames it over the target only when every record and every
// object of the save was written and the file synced to the disk whole. A failed save leaves the
// previous file whole.
#pragma once

#include <string>
#include <vector>

#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWPersistDBSegment;
class cIKWString;
class cJNString;

inline constexpr uint32 kVX9LoadSaveVersion = 65;
inline constexpr uint32 kVX9OldestLoadSaveVersion = 62;
inline constexpr cKWPersistResourceKey kVX9LoadSaveVersionKey{0xEA3FF4F5, 0xEA3FF506, 0xEA3FF4F5};
inline constexpr uint32 kVX9StringRecordType = 0x2026960B;

// A saved-city segment opened on the path for reading or for writing, as its persist face with one
// reference; null when it cannot be opened or (checkVersion) its load-save version is not 62..65,
// and then, when `why` is given, the reason in it.
cIKWPersistDBSegment* VX9OpenSaveGame(const cIKWString& path, bool write, bool checkVersion,
                                      std::string* why = nullptr);
// Closes (saving the objects in save mode, flushing), shuts down and releases an open segment. False
// when it is not open (the caller keeps its reference) or when closing failed (the reference is
// released all the same).
bool VX9CloseSaveGame(cIKWPersistDBSegment* segment);
// Gives up a segment open for writing whose file is to go (a save that failed): nothing more is
// written to the file, the objects registered for saving are let go of unsaved, and the reference
// is released. Allocates nothing, so that it also serves a save that ran out of memory.
void VX9AbandonSaveGame(cIKWPersistDBSegment* segment);

// A saved-city segment open for writing on a new file beside `target`; its path is put in
// `temporaryPath`. Null when no such file can be made. Out of memory std::bad_alloc comes out, with
// no file made.
cIKWPersistDBSegment* VX9BeginSaveGame(const cIKWString& target, cJNString& temporaryPath);
// Closes the segment of VX9BeginSaveGame and, when the close (objects, index, flush) succeeded,
// renames the new file over the target; otherwise removes it. True only when the target now holds
// the new save. The segment reference is released in every case; out of memory the save fails
// (errno ENOMEM) with the new file removed.
bool VX9CommitSaveGame(cIKWPersistDBSegment* segment, const cJNString& temporaryPath, const cIKWString& target);

// The whole record into `out`, when it is not larger than maxSize; `out` is unchanged on failure.
bool VX9ReadBinaryRecord(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key, std::vector<uint8>& out,
                         uint32 maxSize);
// The whole record into a loose file (replaced in one step); the bytes written, or kJNInvalidSize.
uint32 VX9ReadBinaryRecord(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key, const cIKWString& path);
// Through the segment of the resource manager that holds the key.
uint32 VX9ReadBinaryRecord(const cKWPersistResourceKey& key, const cIKWString& path);

bool VX9ReadStringRecord(cIKWPersistDBSegment* segment, uint32 group, uint32 instance, cIKWString& text);
bool VX9WriteStringRecord(cIKWPersistDBSegment* segment, uint32 group, uint32 instance, const cIKWString& text);

// The stored load-save version; the current one when the file has no such record, 0 when it has
// one that cannot be read (which every check refuses).
uint32 VX9ReadAppLoadSaveVersion(cIKWPersistDBSegment* segment);
bool VX9WriteAppLoadSaveVersion(cIKWPersistDBSegment* segment);
