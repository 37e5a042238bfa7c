// The packed database file on disk: the 96-byte header record, its checks, the limits every reader
// and writer keeps, and the search for a database embedded in a larger file.
//
// Every word of the header, the index, the hole list and the compressed set is an unsigned 32-bit
// little-endian value. Offsets count from the database start (0 for an ordinary file); the file
// length in every check is the length of the whole file. All range checks are done in 64 bits, so a
// stored size can never wrap an offset back inside the file.
#pragma once

#include "ground/types.h"

class cIKWFile;
class cIKWString;

inline constexpr uint32 kDBPFHeaderSize = 96;
inline constexpr uint32 kDBPFHeaderWordCount = 15;
inline constexpr uint32 kDBPFReservedSize = 36;
inline constexpr uint32 kDBPFIndexEntrySize = 20;
inline constexpr uint32 kDBPFHoleEntrySize = 8;
inline constexpr uint32 kDBPFCompressedSetEntrySize = 16;
// Index and hole counts must stay below this (0x7FFFFFF, not 0x7FFFFFFF).
inline constexpr uint32 kDBPFMaxEntryCount = 0x7FFFFFF;
// Records are copied from file to file through a buffer of this size.
inline constexpr uint32 kDBPFCopyPieceSize = 16384;

inline constexpr uint32 kDBPFMajorVersion = 1;
inline constexpr uint32 kDBPFMinorVersion = 0;
inline constexpr uint32 kDBPFIndexVersion = 7;

// The key of the record that lists the compressed records.
inline constexpr uint32 kDBPFCompressedSetType = 0xE86B1EEF;
inline constexpr uint32 kDBPFCompressedSetGroup = 0xE86B1EEF;
inline constexpr uint32 kDBPFCompressedSetInstance = 0x286B1F03;

// The identifier "DBPF" as the word a little-endian read of the first four bytes gives.
extern const uint32 kPackedFileHeaderFileIdentifier;

// Why a file was not accepted as a packed database. Every refusal names one of these.
enum class eDBPFError : uint32 {
    kNone = 0,
    kReadFailed,            // the file could not be read where the format says
    kNotADatabase,          // no "DBPF" identifier, and no embedded database
    kBadMajorVersion,       // major version above 1
    kIndexCountTooLarge,    // index entry count not below 0x7FFFFFF
    kIndexOutsideFile,      // index record does not lie within the file
    kHoleCountTooLarge,     // hole count not below 0x7FFFFFF
    kHoleRecordOutsideFile, // hole record does not lie within the file
    kIndexCountBeyondFile,  // count x 20 bytes do not fit between the index offset and the file end
    kIndexEntryOutsideFile, // a record's bytes do not lie within the file
    kIndexEntriesOverlap,   // two records share bytes
    kHoleRecordInvalid,     // hole count and hole size disagree, or a bad hole offset
    kCompressedSetInvalid,  // the compressed set lists an impossible size
    kCompressedDataInvalid, // a compressed block is malformed or disagrees with its listed size
    kWriteFailed,           // writing the file failed
    kEmbeddedNotWritable,   // the database does not start at offset 0 and is opened for writing
    kFileInUse,             // the file is open for writing already, in this process
};

// A short English text for the error, for logs and test messages.
const char* DBPFErrorText(eDBPFError error);

// The header record in memory: the fifteen words in host order, the reserved bytes as read.
struct cKWDBPFHeaderRecord {
    uint32 identifier = 0;
    uint32 majorVersion = 0;
    uint32 minorVersion = 0;
    uint32 userMajorVersion = 0;
    uint32 userMinorVersion = 0;
    uint32 flags = 0;
    uint32 creationTime = 0;
    uint32 modificationTime = 0;
    uint32 indexVersion = 0;
    uint32 indexCount = 0;
    uint32 indexOffset = 0;
    uint32 indexSize = 0;
    uint32 holeCount = 0;
    uint32 holeOffset = 0;
    uint32 holeSize = 0;
    uint8 reserved[kDBPFReservedSize] = {};
};

void DBPFDecodeHeader(const uint8* bytes, cKWDBPFHeaderRecord& header);
void DBPFEncodeHeader(const cKWDBPFHeaderRecord& header, uint8* bytes);

// A header of a new, empty database: identifier, version 1.0, index version 7, both times `now`.
cKWDBPFHeaderRecord DBPFMakeEmptyHeader(uint32 userMajor, uint32 userMinor, uint32 now);

// The header checks, in their fixed order: identifier, major version, index count, index record
// within the file, hole count, hole record within the file. `start` is the database start within a
// file of `fileLength` bytes.
eDBPFError DBPFValidateHeader(const cKWDBPFHeaderRecord& header, uint64 start, uint64 fileLength);

// True when the run [start + offset, start + offset + size) lies within the file. A run of size 0
// always does, wherever it claims to be.
inline bool DBPFSpanInFile(uint64 start, uint32 offset, uint32 size, uint64 fileLength) {
    return size == 0 || start + uint64(offset) + uint64(size) <= fileLength;
}

// The 16 bytes that precede a database embedded in a larger file.
inline constexpr uint32 kDBPFEmbeddedMarkerSize = 16;
const uint8* DBPFEmbeddedMarker();

// Searches the open file from its beginning for the marker followed by "DBPF" and returns the
// position just behind the marker, or kJNInvalidSize when there is none.
uint32 DBPFFindEmbeddedDatabase(cIKWFile& file);

// The database start of the file at path: 0 when it begins with "DBPF"; otherwise, when `search` is
// set, the start of an embedded database; kJNInvalidSize when there is none or the file cannot be
// read.
uint32 DBPFIsDatabaseFile(const cIKWString& path, bool search);
