// A small world for the property tests: a framework with message server 2, a resource manager with
// the exemplar and cohort factories over one in-memory segment, and a listener that keeps the
// change messages posted on the server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_resource.h"
#include "props/vx_property.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_cohort.h"
#include "props/vx_res_exemplar_factory.h"

namespace propstest {

using Key = cKWPersistResourceKey;

inline Key ExemplarKey(uint32 instance, uint32 group = 0x100) {
    return {kExemplarTypeID, group, instance};
}
inline Key CohortKey(uint32 instance, uint32 group = 0x200) {
    return {kExemplarCohortTypeID, group, instance};
}

// Keeps (type, data word 1, data word 2) of every message it is sent.
class MessageLog : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        seen.emplace_back(m->GetType(), m->GetData1(), m->GetData2());
        return true;
    }
    std::vector<std::tuple<uint32, uint32, uint32>> seen;
};

class PropsWorld : public ::testing::Test {
protected:
    PropsWorld() {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        server = new cKWMessageServer2;
        fw->AddSystemService(server);
        rm = new cKWPersistResourceManager;
        rm->AddRef();
        QP::spRM = rm;
        exemplars = new cVXResExemplarFactory;
        cohorts = new cVXResExemplarCohortFactory;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, cohorts);
        segment = new cRamSegment;
        segment->AddRef();
        segment->SetSegmentID(7);
        rm->RegisterDBSegment(*segment);
        server->AddNotification(&log, kMessageExemplarChanged);
        server->AddNotification(&log, kMessageExemplarCohortChanged);
        server->AddNotification(&log, 0x2537F799);
    }
    ~PropsWorld() override {
        server->RemoveNotification(&log, kMessageExemplarChanged);
        server->RemoveNotification(&log, kMessageExemplarCohortChanged);
        server->RemoveNotification(&log, 0x2537F799);
        rm->UnregisterDBSegment(*segment);
        segment->Release();
        QP::spRM = nullptr;
        rm->Release();
        fw->RemoveSystemService(server);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
    }

    // Delivers the posted messages.
    void Deliver() { server->OnTick(0); }

    // A new, empty exemplar or cohort made by its factory and keyed; the caller holds one reference.
    cJNAutoRefCount<cVXResExemplar> NewExemplar(const Key& key) {
        cJNAutoRefCount<cIVXResExemplar> e;
        EXPECT_TRUE(exemplars->CreateInstance(kExemplarTypeID, kIVXResExemplarIID, e.AsPPVoidParam()));
        e->SetKey(key);
        return static_cast<cVXResExemplar*>(e.get());
    }
    cJNAutoRefCount<cVXResExemplarCohort> NewCohort(const Key& key) {
        cJNAutoRefCount<cIVXResExemplarCohort> c;
        EXPECT_TRUE(
            cohorts->CreateInstance(kExemplarCohortTypeID, kIVXResExemplarCohortIID, c.AsPPVoidParam()));
        c->SetKey(key);
        return static_cast<cVXResExemplarCohort*>(c.get());
    }

    // The bytes a factory writes for the resource, in binary (the default) or text form.
    std::vector<uint8> Bytes(cIKWPersistResource& resource, bool text = false) {
        cVXResExemplarFactoryBase& factory = resource.GetType() == kExemplarCohortTypeID
                                                 ? static_cast<cVXResExemplarFactoryBase&>(*cohorts)
                                                 : static_cast<cVXResExemplarFactoryBase&>(*exemplars);
        factory.SetWriteMode(text);
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        const bool ok = factory.SerialWrite(resource, *record);
        factory.SetWriteMode(false);
        return ok ? record->mBytes : std::vector<uint8>{};
    }
    static std::string Text(const std::vector<uint8>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<uint8> Raw(const std::string& text) {
        return std::vector<uint8>(text.begin(), text.end());
    }

    // Stores record bytes in the segment under the key.
    void Store(const Key& key, std::vector<uint8> bytes) { segment->mRecords[key] = std::move(bytes); }

    // Reads a private copy of the record at the key (never cached).
    template <typename tFace> cJNAutoRefCount<tFace> Load(const Key& key, uint32 iid) {
        cJNAutoRefCount<tFace> out;
        rm->GetPrivateResource(key, iid, out.AsPPVoidParam(), 0, nullptr);
        return out;
    }
    cJNAutoRefCount<cIVXResExemplar> LoadExemplar(const Key& key) {
        return Load<cIVXResExemplar>(key, kIVXResExemplarIID);
    }

    cKWFramework* fw;
    cKWMessageServer2* server;
    cKWPersistResourceManager* rm;
    cVXResExemplarFactory* exemplars;
    cVXResExemplarCohortFactory* cohorts;
    cRamSegment* segment;
    MessageLog log;
};

// Reads a u32 property through the holder's typed getter; 0xDEADBEEF when it is missing.
inline uint32 U32Of(const cIVXPropertyHolder& holder, uint32 id) {
    uint32 value = 0xDEADBEEF;
    holder.GetProperty(id, value);
    return value;
}

} // namespace propstest
