#include "persist/packed/dbpf_format.h"

#include <cstring>

#include "util/io/jn_file.h"

const uint32 kPackedFileHeaderFileIdentifier = load_le32("DBPF");

namespace {

// The marker is kept with its first byte complemented so that the program's own image never holds
// it whole; it is restored on first use.
constexpr uint8 kFileIdentifierArray[kDBPFEmbeddedMarkerSize] = {
    uint8(~'V'), 'D', 'P', 'F', '-', 'E', 'm', 'b', 'e', 'd', 'd', 'e', 'd', '-', 'D', 'B'};

struct RestoredMarker {
    uint8 bytes[kDBPFEmbeddedMarkerSize];
    RestoredMarker() {
        std::memcpy(bytes, kFileIdentifierArray, sizeof(bytes));
        bytes[0] = uint8(~bytes[0]);
    }
};

constexpr uint32 kSearchBlockSize = 512;

bool ReadAt(cIKWFile& file, uint32 position, void* buffer, uint32 count) {
    return file.SeekToPosition(position) == position && file.Read(buffer, count);
}

} // namespace

const char* DBPFErrorText(eDBPFError error) {
    switch (error) {
    case eDBPFError::kNone:
        return "no error";
    case eDBPFError::kReadFailed:
        return "the file could not be read";
    case eDBPFError::kNotADatabase:
        return "not a packed database file";
    case eDBPFError::kBadMajorVersion:
        return "unsupported major version";
    case eDBPFError::kIndexCountTooLarge:
        return "index entry count too large";
    case eDBPFError::kIndexOutsideFile:
        return "index record lies outside the file";
    case eDBPFError::kHoleCountTooLarge:
        return "hole count too large";
    case eDBPFError::kHoleRecordOutsideFile:
        return "hole record lies outside the file";
    case eDBPFError::kIndexCountBeyondFile:
        return "index entry count exceeds what the file holds";
    case eDBPFError::kIndexEntryOutsideFile:
        return "a record lies outside the file";
    case eDBPFError::kIndexEntriesOverlap:
        return "two records overlap";
    case eDBPFError::kHoleRecordInvalid:
        return "invalid hole record";
    case eDBPFError::kCompressedSetInvalid:
        return "invalid compressed set record";
    case eDBPFError::kCompressedDataInvalid:
        return "invalid compressed record data";
    case eDBPFError::kWriteFailed:
        return "the file could not be written";
    case eDBPFError::kEmbeddedNotWritable:
        return "a database embedded in another file opens only for reading";
    case eDBPFError::kFileInUse:
        return "the file is open for writing already";
    }
    return "unknown error";
}

void DBPFDecodeHeader(const uint8* bytes, cKWDBPFHeaderRecord& header) {
    uint32* words[kDBPFHeaderWordCount] = {
        &header.identifier,       &header.majorVersion, &header.minorVersion, &header.userMajorVersion,
        &header.userMinorVersion, &header.flags,        &header.creationTime, &header.modificationTime,
        &header.indexVersion,     &header.indexCount,   &header.indexOffset,  &header.indexSize,
        &header.holeCount,        &header.holeOffset,   &header.holeSize};
    for (uint32 i = 0; i < kDBPFHeaderWordCount; ++i)
        *words[i] = load_le32(bytes + 4 * i);
    std::memcpy(header.reserved, bytes + 4 * kDBPFHeaderWordCount, kDBPFReservedSize);
}

void DBPFEncodeHeader(const cKWDBPFHeaderRecord& header, uint8* bytes) {
    const uint32 words[kDBPFHeaderWordCount] = {
        header.identifier,       header.majorVersion, header.minorVersion, header.userMajorVersion,
        header.userMinorVersion, header.flags,        header.creationTime, header.modificationTime,
        header.indexVersion,     header.indexCount,   header.indexOffset,  header.indexSize,
        header.holeCount,        header.holeOffset,   header.holeSize};
    for (uint32 i = 0; i < kDBPFHeaderWordCount; ++i)
        store_le32(bytes + 4 * i, words[i]);
    std::memcpy(bytes + 4 * kDBPFHeaderWordCount, header.reserved, kDBPFReservedSize);
}

cKWDBPFHeaderRecord DBPFMakeEmptyHeader(uint32 userMajor, uint32 userMinor, uint32 now) {
    cKWDBPFHeaderRecord header;
    header.identifier = kPackedFileHeaderFileIdentifier;
    header.majorVersion = kDBPFMajorVersion;
    header.minorVersion = kDBPFMinorVersion;
    header.userMajorVersion = userMajor;
    header.userMinorVersion = userMinor;
    header.creationTime = now;
    header.modificationTime = now;
    header.indexVersion = kDBPFIndexVersion;
    return header;
}

eDBPFError DBPFValidateHeader(const cKWDBPFHeaderRecord& header, uint64 start, uint64 fileLength) {
    if (header.identifier != kPackedFileHeaderFileIdentifier)
        return eDBPFError::kNotADatabase;
    if (header.majorVersion > kDBPFMajorVersion)
        return eDBPFError::kBadMajorVersion;
    if (header.indexCount >= kDBPFMaxEntryCount)
        return eDBPFError::kIndexCountTooLarge;
    if (start + header.indexOffset >= fileLength ||
        start + uint64(header.indexOffset) + uint64(header.indexSize) > fileLength)
        return eDBPFError::kIndexOutsideFile;
    if (header.holeCount >= kDBPFMaxEntryCount)
        return eDBPFError::kHoleCountTooLarge;
    if (start + header.holeOffset >= fileLength ||
        start + uint64(header.holeOffset) + uint64(header.holeSize) > fileLength)
        return eDBPFError::kHoleRecordOutsideFile;
    return eDBPFError::kNone;
}

const uint8* DBPFEmbeddedMarker() {
    static const RestoredMarker marker;
    return marker.bytes;
}

uint32 DBPFFindEmbeddedDatabase(cIKWFile& file) {
    const uint32 length = file.Length();
    if (length == kJNInvalidSize || length <= kDBPFEmbeddedMarkerSize)
        return kJNInvalidSize;
    const uint8* marker = DBPFEmbeddedMarker();
    uint8 block[kSearchBlockSize];
    uint32 position = 0;
    for (;;) {
        uint32 count = kSearchBlockSize;
        if (file.SeekToPosition(position) != position || !file.ReadWithCount(block, count))
            return kJNInvalidSize;
        // Consecutive blocks overlap by the marker's length, so a marker across a block boundary is
        // seen whole in the second block. An occurrence at index 0 of a later block was already
        // examined as the last one of the block before.
        for (uint32 i = position == 0 ? 0 : 1; i + kDBPFEmbeddedMarkerSize <= count; ++i) {
            if (std::memcmp(block + i, marker, kDBPFEmbeddedMarkerSize) != 0)
                continue;
            const uint32 candidate = position + i + kDBPFEmbeddedMarkerSize;
            uint8 identifier[4];
            if (ReadAt(file, candidate, identifier, 4) &&
                load_le32(identifier) == kPackedFileHeaderFileIdentifier)
                return candidate;
        }
        if (count < kSearchBlockSize)
            return kJNInvalidSize;
        position += kSearchBlockSize - kDBPFEmbeddedMarkerSize;
    }
}

uint32 DBPFIsDatabaseFile(const cIKWString& path, bool search) {
    cJNFile file(path);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return kJNInvalidSize;
    uint8 identifier[4];
    if (!file.Read(identifier, 4))
        return kJNInvalidSize;
    if (load_le32(identifier) == kPackedFileHeaderFileIdentifier)
        return 0;
    return search ? DBPFFindEmbeddedDatabase(file) : kJNInvalidSize;
}
