// Packed files built from the input, valid as far as the file's own checks go, so that what lies
// behind them is reached: the records the packed file segment hands out and the resources read from
// them. The input is a run of records, each a byte choosing its type (exemplar, exemplar cohort,
// text, or one no factory reads) and group, a byte of flags (stored compressed; stored as the
// input's bytes taken for a compressed block, listed with a size from the input; the instance), a
// 16-bit length and the record's bytes. The first byte of the input picks how the records are read:
// the size of the pieces, the seeks between them, through the record or its file face.
//
// The file is opened through the segment the game opens its data files with. Every record built
// from its own bytes must be listed with its size and read back as those bytes, whole and piece by
// piece through an open record; a block taken from the input may be refused but never crash. Every
// exemplar, cohort and text record is then read as a resource through a resource manager whose one
// segment is the file (an exemplar's cohorts are looked up there too), and the file is opened for
// writing, a record replaced and the file closed: what was written must open again with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "common/fuzz_packed_file.h"
#include "common/fuzz_scratch_file.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/record_as_file.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_res_exemplar_factory.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/text/jn_string.h"

namespace {

using Key = cKWPersistResourceKey;

constexpr uint32 kPlainType = 0x7E5A0001;
constexpr uint32 kTypes[] = {kExemplarTypeID, kExemplarCohortTypeID, kJNStringResourceType, kPlainType};
constexpr uint32 kMaxRecords = 24;

// A broken expectation names its line, as the checks sit inlined in one function.
void Require(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "packed_file_records_fuzz: the check at line %d failed\n", line);
        std::abort();
    }
}

Key ToKey(const cKWDBPFKeyTGI& k) {
    return Key(k.type, k.group, k.instance);
}

struct Built {
    std::vector<fuzzpacked::Record> records;
    // The bytes each key's record must read back as; blocks taken from the input are not here.
    std::map<Key, std::vector<uint8>> expected;
    bool anyBlock = false;
};

Built Build(fuzzbytes::Reader& in) {
    Built built;
    std::map<Key, bool> seen;
    while (in.size > 0 && built.records.size() < kMaxRecords) {
        const uint8 kind = in.Get<uint8>();
        const uint8 flags = in.Get<uint8>();
        const uint16 length = in.Get<uint16>();
        fuzzpacked::Record record;
        record.key = {kTypes[kind % 4], 1u + (kind >> 2) % 2u, uint32(flags >> 2)};
        record.compressed = (flags & 1) != 0;
        const size_t n = std::min<size_t>(length, in.size);
        record.bytes.assign(in.data, in.data + n);
        in.data += n;
        in.size -= n;
        if ((flags & 3) == 3 && !record.bytes.empty()) {
            // The bytes as the stored block, listed at a size it could decode to.
            record.block = true;
            record.listedSize = std::min<uint32>(uint32(record.bytes.size()) * 257, 1 + length % 4096 * 16);
            built.anyBlock = true;
        }
        const Key key = ToKey(record.key);
        if (!seen.emplace(key, true).second)
            continue; // the file keeps the first record of a key
        if (!record.block)
            built.expected[key] = record.bytes;
        built.records.push_back(std::move(record));
    }
    return built;
}

// Reads the open record in pieces of `piece` bytes, stepping back now and then, and compares each
// with what the record must hold.
void ReadInPieces(cIKWPersistDBRecord& record, const std::vector<uint8>& bytes, uint32 piece, bool back) {
    const auto size = static_cast<uint32>(bytes.size());
    Require(record.GetSize() == size);
    std::vector<uint8> got(piece);
    for (uint32 at = 0; at < size;) {
        const uint32 n = std::min(piece, size - at);
        Require(record.GetPosition() == at);
        Require(record.GetFieldVoid(got.data(), n));
        Require(std::equal(got.begin(), got.begin() + n, bytes.begin() + at));
        at += n;
        if (back && at < size && n > 1) {
            Require(record.SeekRelative(-int32(n / 2)));
            at -= n / 2;
        }
    }
    uint8 past = 0;
    Require(!record.GetFieldVoid(&past, 1));
    // A read record seeks only to positions inside it.
    Require(record.SeekAbsolute(0) == (size != 0) && !record.SeekAbsolute(size));
    Require(record.GetPosition() == (size != 0 ? 0 : size));
}

void ReadRecords(cKWDBSegmentPackedFile& segment, const Built& built, uint8 how) {
    Require(segment.GetRecordCount(nullptr) == built.records.size());
    for (const fuzzpacked::Record& r : built.records) {
        const Key key = ToKey(r.key);
        cIKWPersistDBRecord* record = nullptr;
        const auto it = built.expected.find(key);
        if (it == built.expected.end()) {
            // A block from the input: read or refused, whole or through an open record.
            std::vector<uint8> bytes(r.listedSize);
            uint32 size = r.listedSize;
            segment.ReadRecord(key, bytes.data(), size);
            if (segment.OpenRecord(key, &record, kKWPersistOpenModeRead)) {
                uint8 first = 0;
                record->GetFieldVoid(&first, 1);
                segment.CloseRecord(&record);
            }
            continue;
        }
        const std::vector<uint8>& bytes = it->second;
        Require(segment.GetRecordSize(key) == bytes.size());
        std::vector<uint8> whole(bytes.size() + 1);
        uint32 size = uint32(whole.size());
        Require(segment.ReadRecord(key, whole.data(), size) == bytes.size() && size == bytes.size());
        Require(std::equal(bytes.begin(), bytes.end(), whole.begin()));
        Require(segment.OpenRecord(key, &record, kKWPersistOpenModeRead) && record != nullptr);
        const uint32 piece = 1 + how % 32 * (how & 0x40 ? 97 : 1);
        if (how & 0x20) {
            // As a file, for the readers written for files: read to the end and past it.
            cIKWFile* file = nullptr;
            Require(GetRecordAsIKWFile(record, &file) && file != nullptr);
            Require(file->Length() == bytes.size());
            std::vector<uint8> got;
            std::vector<uint8> buffer(piece);
            for (uint32 n = piece; n == piece;) {
                Require(file->ReadWithCount(buffer.data(), n));
                got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            }
            Require(got == bytes && file->Position() == bytes.size());
            Require(bytes.empty() || file->SeekToBegin() == 0);
            // The file's last reference hands the record back to the segment.
            file->Release();
            record->Release();
        } else {
            ReadInPieces(*record, bytes, piece, (how & 0x80) != 0);
            Require(segment.CloseRecord(&record));
        }
    }
}

void ReadResources(cKWDBSegmentPackedFile& segment, const Built& built) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cVXResExemplarFactory> exemplars(new cVXResExemplarFactory);
    cJNAutoRefCount<cVXResExemplarCohortFactory> cohorts(new cVXResExemplarCohortFactory);
    cJNAutoRefCount<cJNStringResourceFactory> texts(new cJNStringResourceFactory);
    rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
    rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, cohorts);
    rm->RegisterObjectFactory(0x00436EB4, kJNStringResourceType, texts);
    rm->RegisterDBSegment(segment);
    cIKWPersistResourceManager* before = QP::spRM;
    QP::spRM = rm;
    for (const fuzzpacked::Record& r : built.records) {
        if (r.key.type == kPlainType)
            continue;
        cJNAutoRefCount<cIKWPersistResource> resource;
        rm->GetPrivateResource(ToKey(r.key), kIKWPersistResourceIID, resource.AsPPVoidParam(), 0, nullptr);
    }
    QP::spRM = before;
    rm->UnregisterDBSegment(segment);
}

cJNAutoRefCount<cKWDBSegmentPackedFile> OpenSegment(const cJNString& path, bool write) {
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    if (!segment->Init(1, &path, false) || !segment->Open(true, write))
        return nullptr;
    return segment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18))
        return 0;
    fuzzbytes::Reader in{data, size};
    const uint8 how = in.Get<uint8>();
    const Built built = Build(in);
    const std::vector<uint8> file = fuzzpacked::WritePacked(built.records);
    static const std::string path = fuzzfile::ScratchPath("packed_file_records");
    if (!fuzzfile::WriteWhole(path, file.data(), file.size()))
        return 0;
    const cJNString name(path.c_str());
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment = OpenSegment(name, false);
        // A file built only from records' own bytes is valid in every part.
        Require(segment || built.anyBlock);
        if (!segment)
            return 0;
        ReadRecords(*segment, built, how);
        ReadResources(*segment, built);
        segment->Close();
        segment->Shutdown();
    }
    // Written again with one record replaced, it opens again and holds the new record.
    const Key replaced(kPlainType, 9, 9);
    const std::vector<uint8> text(100 + how, 'w');
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment = OpenSegment(name, true);
        Require(segment != nullptr);
        if (!built.records.empty())
            segment->DeleteRecord(ToKey(built.records.front().key));
        segment->EnableCompressionForAllRecords((how & 1) != 0);
        Require(segment->WriteRecord(replaced, text.data(), uint32(text.size())));
        Require(segment->Close());
        segment->Shutdown();
    }
    cJNAutoRefCount<cKWDBSegmentPackedFile> again = OpenSegment(name, false);
    Require(again != nullptr);
    std::vector<uint8> back(text.size());
    uint32 got = uint32(back.size());
    Require(again->ReadRecord(replaced, back.data(), got) == text.size() && back == text);
    again->Close();
    again->Shutdown();
    return 0;
}
