// Feeds arbitrary bytes to the readers of resource content that comes from outside: a text record
// read by the string factory, a stored resource key table, and a loose file's name turned into a
// key by a folder segment. Nothing may crash, read outside a buffer or allocate from an unchecked
// count; what is accepted must come back the same when written out and read again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ground/kw_unknown.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/ram_record.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_file_name_to_res_key_converter_default.h"
#include "persist/resources/vx_res_key_table.h"
#include "util/io/jn_mem_stream.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void ReadText(const std::vector<uint8>& bytes) {
    cJNStringResourceFactory factory;
    factory.AddRef();
    cRamRecord record(bytes, true, cKWPersistResourceKey(kJNStringResourceType, 1, 1));
    record.AddRef();
    cIKWPersistResource* resource = nullptr;
    if (factory.CreateInstance(record, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource))) {
        // Every byte of the text came from the record: a stored character becomes at most three
        // bytes of UTF-8.
        auto* text = static_cast<cJNStringResource*>(resource);
        Require(text->Strlen() <= 3 * bytes.size());
        resource->Release();
    }
}

void ReadKeyTable(const std::vector<uint8>& bytes, bool byteSwap) {
    auto* table = new cVXResKeyTable;
    table->AddRef();
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()), byteSwap);
    if (table->Read(in)) {
        cJNMemOStream out(byteSwap);
        Require(table->Write(out));
        auto* again = new cVXResKeyTable;
        again->AddRef();
        cJNMemIStream back(out.GetData(), out.GetSize(), byteSwap);
        Require(again->Read(back));
        Require(again->Size() == table->Size());
        for (uint32 i = 0; i < table->Size(); ++i) {
            cKWPersistResourceKey a, b;
            Require(table->GetEntry(i, a) && again->GetEntry(i, b) && a == b);
        }
        again->Release();
    } else {
        Require(table->Size() == 0); // a refused read leaves the table as it was
    }
    table->Release();
}

class cCountedConverter : public cKWFileNameToResKeyConverterDefault, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
};

void NameToKey(const std::vector<uint8>& bytes, uint8 flags) {
    auto* segment = new cKWDBSegmentDirectoryFiles;
    segment->AddRef();
    segment->SetDefaultGroupId(0x99);
    segment->AddExtensionAssociation(0x6534284A, cJNString("abc"));
    segment->AddExtensionAssociation(kJNStringResourceType, cJNString("txt"));
    cCountedConverter converter;
    converter.AddRef();
    converter.SetDBSegment(segment);
    converter.SetAllowedIDPositions(flags & 1, flags & 2);
    const cJNString name(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32>(bytes.size()));
    cKWPersistResourceKey key;
    const bool accepted = converter.FileNameToKey(name, key);
    Require(accepted == converter.IsFileNameValid(name));
    if (accepted && (flags & 1)) {
        // The name the segment would give this key (its fields at the start) names the same key.
        cJNString canonical;
        if (converter.KeyToFileName(key, canonical)) {
            cKWPersistResourceKey again;
            Require(converter.FileNameToKey(canonical, again) && again == key);
        }
    }
    segment->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16))
        return 0;
    const uint8 mode = data[0];
    const std::vector<uint8> bytes(data + 1, data + size);
    switch (mode % 3) {
    case 0:
        ReadText(bytes);
        break;
    case 1:
        ReadKeyTable(bytes, mode & 0x80);
        break;
    default:
        NameToKey(bytes, mode >> 2);
        break;
    }
    return 0;
}
