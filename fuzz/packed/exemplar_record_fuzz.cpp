// Arbitrary bytes as an exemplar or cohort record, in either form. The first byte picks the form
// and the signature put in front of the rest ('B' binary exemplar, 'T' text exemplar, 'C' binary
// cohort, 'D' text cohort, anything else: the bytes as they are). The records may name each other
// and two stored cohorts as parents. Whatever reads must answer every id of its inherited view
// through its lookups as the view's entry does, must write again, and what was written must read
// back and write the same bytes.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes a few records made by the
// project's own writers into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_resource.h"
#include "props/vx_property.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_cohort.h"
#include "props/vx_res_exemplar_factory.h"
#include "util/text/jn_string.h"

namespace {

using Key = cKWPersistResourceKey;
const Key kTop(kExemplarCohortTypeID, 1, 1);
const Key kMid(kExemplarCohortTypeID, 1, 2);
const Key kInputExemplar(kExemplarTypeID, 1, 3);
const Key kInputCohort(kExemplarCohortTypeID, 1, 4);

struct World {
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    cVXResExemplarFactory* exemplars = new cVXResExemplarFactory;
    cVXResExemplarCohortFactory* cohorts = new cVXResExemplarCohortFactory;
    cRamSegment* segment = new cRamSegment;

    World() {
        rm->AddRef();
        exemplars->AddRef();
        cohorts->AddRef();
        segment->AddRef();
        QP::spRM = rm;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, cohorts);
        segment->SetSegmentID(1);
        rm->RegisterDBSegment(*segment);
        cJNAutoRefCount<cVXResExemplarCohort> top(New<cVXResExemplarCohort>(kTop));
        top->AddProperty(0x10, 1u, false);
        segment->mRecords[kTop] = Write(*top, false);
        cJNAutoRefCount<cVXResExemplarCohort> mid(New<cVXResExemplarCohort>(kMid));
        mid->SetParent(top.get(), false);
        mid->AddProperty(0x20, cJNString("mid"), false);
        segment->mRecords[kMid] = Write(*mid, true);
    }

    template <typename tClass> tClass* New(const Key& key) {
        auto* r = new tClass;
        r->SetKey(key);
        return r;
    }

    cVXResExemplarFactoryBase& FactoryFor(const cIKWPersistResource& r) {
        if (r.GetType() == kExemplarCohortTypeID)
            return *cohorts;
        return *exemplars;
    }

    std::vector<uint8> Write(cKWPersistResource& r, bool text) {
        cVXResExemplarFactoryBase& factory = FactoryFor(r);
        factory.SetWriteMode(text);
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        const bool ok = factory.SerialWrite(r, *record);
        factory.SetWriteMode(false);
        return ok ? record->mBytes : std::vector<uint8>{};
    }

    // A private resource read from the bytes stored at the key; null when it does not read.
    cJNAutoRefCount<cIKWPersistResource> Read(const Key& key, std::vector<uint8> bytes) {
        segment->mRecords[key] = std::move(bytes);
        cJNAutoRefCount<cIKWPersistResource> out;
        rm->GetPrivateResource(key, kIKWPersistResourceIID, out.AsPPVoidParam(), 0, nullptr);
        return out;
    }
};

World& TheWorld() {
    static World* world = new World;
    return *world;
}

cKWPersistResource& AsResource(cIKWPersistResource* r) {
    return *dynamic_cast<cKWPersistResource*>(r);
}

// Writes both forms of the resource and requires each to read back to the same bytes.
void CheckRoundTrips(World& w, const Key& key, cIKWPersistResource* read) {
    for (bool text : {false, true}) {
        const std::vector<uint8> first = w.Write(AsResource(read), text);
        if (first.empty()) {
            if (!text)
                continue; // a value without a stored form; the text form fails for it too
            std::abort();
        }
        cJNAutoRefCount<cIKWPersistResource> again = w.Read(key, first);
        if (!again || w.Write(AsResource(again.get()), text) != first)
            std::abort();
    }
}

// Every id of the resource's inherited view answers through the holder's lookups what its entry
// holds: the same property object, and the typed read the property's own interface gives.
void CheckLookups(cIKWPersistResource* read) {
    const auto* r = dynamic_cast<const cVXExemplarResource*>(read);
    if (!r)
        return;
    const cIVXPropertyHolder& holder = *r;
    for (const cVXPropertyHolder::PropertyData& e : r->InheritedView()) {
        uint32 viaHolder = 0, viaProperty = 0;
        const bool foundViaHolder = holder.GetProperty(e.id, viaHolder);
        const bool foundViaProperty = e.property->GetPropertyValue()->GetValUint32(viaProperty);
        if (holder.GetProperty(e.id) != e.property || !holder.HasProperty(e.id) ||
            foundViaHolder != foundViaProperty || viaHolder != viaProperty)
            std::abort();
    }
}

void WriteSeeds(const char* folder) {
    World& w = TheWorld();
    cJNAutoRefCount<cVXResExemplar> e(w.New<cVXResExemplar>(kInputExemplar));
    cJNAutoRefCount<cIVXResExemplarCohort> mid;
    w.rm->GetResource(kMid, kIVXResExemplarCohortIID, mid.AsPPVoidParam(), 0, nullptr);
    e->SetCohort(mid, false);
    e->AddProperty(0x30, 7u, false);
    e->AddProperty(0x31, cJNString("a } \"b\"\nc"), false);
    const float floats[] = {1e-7f, 2.5f};
    cJNAutoRefCount<cVXProperty> array(new cVXProperty(0x32));
    array->RefFloat32(floats, 2);
    e->AddProperty(static_cast<cIVXProperty*>(array.get()), false);
    // One with enough properties for its view to be indexed.
    cJNAutoRefCount<cVXResExemplar> wide(w.New<cVXResExemplar>(kInputExemplar));
    wide->SetCohort(mid, false);
    for (uint32 i = 0; i < 12; ++i)
        wide->AddProperty(0x1000 + i * 0x9E3779B1u, i, false);
    wide->AddProperty(0x33, cJNString("wide"), false);
    const struct {
        const char* name;
        char mode;
        bool text;
        size_t skip;
        cVXResExemplar* exemplar;
    } seeds[] = {{"binary_exemplar", 'B', false, 8, e.get()},
                 {"text_exemplar", 'T', true, 10, e.get()},
                 {"binary_exemplar_indexed", 'B', false, 8, wide.get()}};
    for (const auto& seed : seeds) {
        std::vector<uint8> bytes = w.Write(*seed.exemplar, seed.text);
        const std::string path = std::string(folder) + "/" + seed.name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputc(seed.mode, f);
            std::fwrite(bytes.data() + seed.skip, 1, bytes.size() - seed.skip, f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16))
        return 0;
    World& w = TheWorld();
    std::string prefix;
    Key key = kInputExemplar;
    switch (data[0]) {
    case 'B':
        prefix = "EQZB1###";
        break;
    case 'T':
        prefix = "EQZT1###\r\n";
        break;
    case 'C':
        prefix = "CQZB1###";
        key = kInputCohort;
        break;
    case 'D':
        prefix = "CQZT1###\r\n";
        key = kInputCohort;
        break;
    default:
        break;
    }
    std::vector<uint8> bytes(prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), data + 1, data + size);
    cJNAutoRefCount<cIKWPersistResource> read = w.Read(key, bytes);
    if (read) {
        CheckLookups(read.get());
        CheckRoundTrips(w, key, read.get());
    }
    w.segment->mRecords.erase(key);
    return 0;
}
