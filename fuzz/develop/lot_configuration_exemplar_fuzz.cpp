// Arbitrary bytes as a lot template's exemplar record, in the binary form (the bytes follow the
// binary signature unless they carry a signature of their own). Whatever reads as a template must
// keep its objects inside the lot, save as the newer form, and read back from what it saved to the
// same template, saved alike again; nothing may crash, hang or leak.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes templates made by the template's
// own writer into that folder, for the committed corpus.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_factory.h"

namespace {

using Key = cKWPersistResourceKey;
const Key kTemplateKey(kExemplarTypeID, kVX9LotConfigurationGroup, 7);

struct TemplateWorld {
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    cVXResExemplarFactory* exemplars = new cVXResExemplarFactory;
    cRamSegment* segment = new cRamSegment;
    TemplateWorld() {
        rm->AddRef();
        exemplars->AddRef();
        segment->AddRef();
        QP::spRM = rm;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        segment->SetSegmentID(1);
        rm->RegisterDBSegment(*segment);
    }
    std::vector<uint8> Bytes(cVXResExemplar& e) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        return exemplars->SerialWrite(e, *record) ? record->mBytes : std::vector<uint8>{};
    }
    cJNAutoRefCount<cVXResExemplar> NewExemplar() {
        auto* e = new cVXResExemplar;
        e->SetKey(kTemplateKey);
        return cJNAutoRefCount<cVXResExemplar>(e);
    }
};

TemplateWorld& TheTemplateWorld() {
    static TemplateWorld* world = new TemplateWorld;
    return *world;
}

// The template saved into a fresh exemplar.
cJNAutoRefCount<cVXResExemplar> SavedTemplate(cVX9LotConfiguration& c) {
    auto e = TheTemplateWorld().NewExemplar();
    if (!c.SaveToPropertyHolder(e->AsIVXPropertyHolder()))
        __builtin_trap();
    return e;
}

void Run(const uint8_t* data, size_t size) {
    TemplateWorld& w = TheTemplateWorld();
    std::vector<uint8> bytes(data, data + size);
    if (size < 8 || (std::memcmp(data, "EQZB1###", 8) != 0 && std::memcmp(data, "EQZT1###", 8) != 0)) {
        const char* signature = "EQZB1###";
        bytes.insert(bytes.begin(), signature, signature + 8);
    }
    w.segment->mRecords[kTemplateKey] = bytes;
    cJNAutoRefCount<cVX9LotConfiguration> c(new cVX9LotConfiguration);
    if (!c->Load(kTemplateKey, 3))
        return;
    uint32 width = 0, depth = 0;
    c->GetSize(width, depth);
    for (const cVX9LotConfigurationObject& o : *c->GetLotConfigurationObjectArray())
        if (o.kind != kVX9LotObjectKindFoundation && std::isfinite(o.position[0]) && width > 0 &&
            (o.position[0] < 0.0399f || o.position[0] > 16.0f * float(width) - 0.0399f))
            __builtin_trap();
    auto first = SavedTemplate(*c);
    cJNAutoRefCount<cVX9LotConfiguration> again(new cVX9LotConfiguration);
    if (!again->LoadFromPropertyHolder(first->AsIVXPropertyHolder(), 7, 3))
        __builtin_trap();
    auto second = SavedTemplate(*again);
    if (w.Bytes(*first) != w.Bytes(*second))
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    TemplateWorld& w = TheTemplateWorld();
    auto e = w.NewExemplar();
    cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC789, uint8(2));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC790, std::vector<uint8>{2, 2});
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC793, std::vector<uint8>{1, 2, 3});
    const auto f = [](float v) { return uint32(int32(v * 65536.0f)); };
    cVXPropertyHelp::SetPropertyValue(
        h, 0x88EDC900, std::vector<uint32>{0, 0, 0, f(16), 0, f(16), f(2), f(2), f(30), f(30), 0, 1, 0x2A100022});
    cVXPropertyHelp::SetPropertyValue(
        h, 0x88EDC901, std::vector<uint32>{1, 0x11, 1, f(0.01f), f(-1), f(2), f(0), f(1), f(1), f(3), 0, 2, 0x02000000});
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC797, std::vector<uint32>{1, 0x700, 1, 0, 0, 2, 0});
    cVXPropertyHelp::SetPropertyValue(h, 0x88FCD877, 0x1234u);
    WriteSeed(folder + "/format_2", w.Bytes(*e));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC789, uint8(1));
    cVXPropertyHelp::SetPropertyValue(
        h, 0x88EDC900, std::vector<uint32>{0, 0, 0, f(16), 0, f(16), f(2), f(2), f(30), f(30), 0, 0x2A100022});
    WriteSeed(folder + "/format_1", w.Bytes(*e));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
