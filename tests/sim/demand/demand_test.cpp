// Demand channels and the links of the demand simulator: the active demand a channel works out,
// how new supply and demand travel along the links, and the records of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "persist/savegame/reference_streams.h"
#include "props/vx_property_holder.h"
#include "sim/demand/vx9_demand.h"
#include "sim/demand/vx9_demand_simulator.h"
#include "sim/sim_messages.h"

namespace {

cJNAutoRefCount<cVX9Demand> Channel(float supply, float demand, float minimum, float maximum) {
    cJNAutoRefCount<cVX9Demand> c(new cVX9Demand);
    c->Init();
    c->SetId(0x1010);
    c->SetSupplyValue(supply);
    c->SetDemandValue(demand);
    c->SetActiveDemandMax(maximum);
    c->SetActiveDemandMin(minimum);
    return c;
}

TEST(DemandChannel, ActiveDemandFollowsLimitsModifiersAndCap) {
    struct Case {
        const char* name;
        float supply, demand, minimum, maximum, modifier, cap;
        float active;
        uint32 perMille;
    };
    const Case cases[] = {
        {"plain", 0, 50, -100, 100, 0, 0, 50, 500},
        {"held at the minimum", 300, 0, -100, 100, 0, 0, -100, uint32(-1000)},
        {"a positive modifier scales the demand", 0, 40, -100, 100, 0.5f, 0, 60, 600},
        {"a negative modifier scales the maximum", 0, 40, -100, 100, -0.5f, 0, -10, uint32(-100)},
        {"three quarters capped", 0, 90, -100, 100, 0, 0.75f, 25, 250},
        {"fully capped", 0, 90, -100, 100, 0, 1.0f, 0, 0},
        {"fully capped above a positive minimum", 0, 90, 10, 100, 0, 1.0f, 10, 100},
        {"a zero limit posts nothing but 0", 0, 50, -100, 0, 0, 0, 0, 0},
    };
    simtest::MessageWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = Channel(c.supply, c.demand, c.minimum, c.maximum);
        channel->SetEconomyModifier(c.modifier);
        channel->SetDemandCap(c.cap);
        world.Deliver();
        EXPECT_FALSE(channel->EndOfCycle()) << "nothing was added";
        EXPECT_FLOAT_EQ(channel->QueryActiveDemandValue(), c.active);
        const auto seen = world.Deliver();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, kVX9MsgDemandChanged);
        EXPECT_EQ(seen[0].d1, 0x1010u);
        EXPECT_EQ(seen[0].d2, c.perMille);
    }
}

TEST(DemandChannel, LimitsNeverCrossAndAdditionsWaitForTheEndOfCycle) {
    auto channel = Channel(0, 0, -10, 100);
    channel->SetActiveDemandMax(-5);
    EXPECT_EQ(channel->QueryActiveDemandMax(), -5.0f);
    channel->SetActiveDemandMin(20);
    EXPECT_EQ(channel->QueryActiveDemandMin(), -5.0f);
    channel->AddToSupplyValue(3);
    EXPECT_EQ(channel->QuerySupplyValue(), 0.0f);
    EXPECT_TRUE(channel->EndOfCycle());
    EXPECT_EQ(channel->QuerySupplyValue(), 3.0f);
    EXPECT_EQ(channel->QueryNewSupply(), 0.0f);
}

std::vector<uint8> Bytes(const cIKWSerializable& object, const std::vector<const void*>& refs) {
    cMemReferenceOStream out(refs);
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

bool ReadFrom(cIKWSerializable& object, const std::vector<uint8>& bytes, const std::vector<cIKWSerializable*>& refs) {
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), refs);
    return object.Read(in);
}

TEST(DemandChannel, RecordsOfEveryReadVersion) {
    auto channel = Channel(5, 7, -50, 60);
    channel->SetDemandCap(0.5f);
    channel->SetTaxModifier(0.25f);
    const auto bytes = Bytes(*channel, {});
    cJNAutoRefCount<cVX9Demand> read(new cVX9Demand);
    ASSERT_TRUE(ReadFrom(*read, bytes, {}));
    EXPECT_EQ(Bytes(*read, {}), bytes);
    read->Init();
    EXPECT_EQ(read->GetId(), 0x1010u) << "a loaded channel keeps its values through Init";
    EXPECT_EQ(read->QueryDemandValue(), 7.0f);

    // Version 1 holds the cap as a byte of percent.
    auto old = bytes;
    old[0] = 1;
    old.resize(old.size() - 4);
    old.push_back(50);
    cJNAutoRefCount<cVX9Demand> fromOld(new cVX9Demand);
    ASSERT_TRUE(ReadFrom(*fromOld, old, {}));
    EXPECT_FLOAT_EQ(fromOld->GetDemandCap().value, 0.5f);
    auto future = bytes;
    future[0] = 3;
    EXPECT_FALSE(ReadFrom(*fromOld, future, {}));
    EXPECT_FALSE(ReadFrom(*fromOld, std::vector<uint8>(bytes.begin(), bytes.begin() + 20), {}));
}

// A demand exemplar: its id and the properties given.
cJNAutoRefCount<cVXPropertyHolder> Exemplar(const std::vector<std::pair<uint32, std::vector<uint32>>>& lists,
                                             int32 minimum = -1000, int32 maximum = 1000) {
    cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
    cVXPropertyHelp::SetPropertyValue(h.get(), 0x47BB3F10, minimum);
    cVXPropertyHelp::SetPropertyValue(h.get(), 0x47BB3F11, maximum);
    for (const auto& [id, values] : lists)
        cVXPropertyHelp::SetPropertyValue(h.get(), id, values);
    return h;
}

struct Model {
    cJNAutoRefCount<cVX9DemandSimulator> sim{new cVX9DemandSimulator};
    void Add(uint32 id, const std::vector<std::pair<uint32, std::vector<uint32>>>& lists = {}) {
        sim->CreateDemandFromExemplar(id, Exemplar(lists).get());
    }
    cIVX9Demand* operator[](uint32 id) { return sim->GetDemand(id, 0); }
    ~Model() { sim->Shutdown(); }
};

TEST(DemandLinks, NewSupplyFlowsAlongFeedsAndSumsGatherTheirParts) {
    simtest::MessageWorld world;
    Model m;
    m.Add(0x1010, {{kVX9DemandLinkSupplyFeed, {0x1011, 100}}, {kVX9DemandLinkDemandFromSupply, {0x2010, 50}}});
    m.Add(0x1011);
    m.Add(0x2010);
    m.Add(0x1021);
    m.Add(0x1031);
    m.Add(0x1001, {{kVX9DemandLinkSum, {0x1011, 0x1021, 0x1031}}});
    m.sim->Init();
    m[0x1010]->AddToSupplyValue(10);
    m[0x1021]->AddToSupplyValue(4);
    m[0x1031]->AddToDemandValue(6);
    m.sim->DoDemandIndexLinks();
    EXPECT_EQ(m[0x1010]->QuerySupplyValue(), 10.0f);
    EXPECT_EQ(m[0x1011]->QuerySupplyValue(), 10.0f);
    EXPECT_EQ(m[0x2010]->QueryDemandValue(), 5.0f);
    EXPECT_EQ(m[0x1011]->QueryNewSupply(), 0.0f);
    EXPECT_EQ(m[0x1001]->QuerySupplyValue(), 14.0f);
    EXPECT_EQ(m[0x1001]->QueryDemandValue(), 6.0f);
    EXPECT_TRUE(m.sim->GetSettled());
}

TEST(DemandLinks, ACapFollowsTheOwnersUtilisation) {
    struct Case {
        float supply, demand, cap;
    };
    for (const Case c : {Case{200, 50, 0.25f}, Case{0, 0, 0.0f}, Case{200, 300, 1.0f}}) {
        SCOPED_TRACE(c.supply);
        Model m;
        m.Add(0x3001, {{kVX9DemandLinkCap, {0x23110}}});
        m.Add(0x23110);
        m[0x3001]->SetSupplyValue(c.supply);
        m[0x3001]->SetDemandValue(c.demand);
        m.sim->DoDemandIndexLinks();
        EXPECT_FLOAT_EQ(m[0x23110]->GetDemandCap().value, c.cap);
    }
}

TEST(DemandLinks, ACycleThatNeverSettlesStopsAfterItsPassesAndIsReported) {
    Model m;
    m.Add(0x1000, {{kVX9DemandLinkSupplyFeed, {0x3000, 100}}});
    m.Add(0x3000, {{kVX9DemandLinkSupplyFeed, {0x1000, 100}}});
    m.sim->Init();
    m[0x1000]->AddToSupplyValue(1);
    EXPECT_EQ(m.sim->DoDemandIndexLinks(), kVX9DemandMaxPasses);
    EXPECT_FALSE(m.sim->GetSettled());
}

TEST(DemandLinks, RegionChannelsAndRepeatedExemplars) {
    Model m;
    m.Add(0x21010, {{kVX9DemandLinkSupplyFeed, {0x1010, 100}}});
    m.Add(0x1010);
    EXPECT_EQ(m.sim->GetDemand(0x1010, kVX9DemandRegionScope), m[0x21010]);
    EXPECT_EQ(m.sim->GetDemand(0x7777, 0), nullptr);
    cIVX9Demand* before = m[0x21010];
    m.sim->CreateDemandFromExemplar(0x21010, Exemplar({{kVX9DemandLinkSupplyFeed, {0x1010, 50}}}, -5, 5).get());
    EXPECT_EQ(m[0x21010], before) << "a second exemplar for an id makes no second channel";
    EXPECT_EQ(m[0x21010]->QueryActiveDemandMax(), 5.0f);
    EXPECT_EQ(m.sim->GetLinks().count(0x21010), 2u);
}

TEST(DemandContent, MissingChannelsAndLinksToNothingAreReportedByName) {
    Model m;
    m.Add(0x1010, {{kVX9DemandLinkSupplyFeed, {0x9999, 100}}});
    m.sim->Init();
    const auto& problems = m.sim->GetContentProblems();
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& p) {
        return p.find("0x00001010 links to 0x00009999") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [](const std::string& p) { return p.find("channels 0x") != std::string::npos && p.find("0x00021010") != std::string::npos; }));
    m[0x1010]->AddToSupplyValue(5);
    m.sim->DoDemandIndexLinks();
    EXPECT_EQ(m[0x1010]->QuerySupplyValue(), 5.0f) << "the broken link is passed over";
}

TEST(DemandRecords, TheSimulatorsRecordReadsBackAndOlderVersionsSkipTheirWords) {
    Model m;
    m.Add(0x1010);
    m.Add(0x1020);
    m[0x1010]->SetSupplyValue(12);
    const std::vector<const void*> refs{m[0x1010], m[0x1020]};
    const auto bytes = Bytes(*m.sim, refs);

    cJNAutoRefCount<cVX9Demand> a(new cVX9Demand), b(new cVX9Demand);
    a->SetId(0x1010);
    b->SetId(0x1020);
    cJNAutoRefCount<cVX9DemandSimulator> read(new cVX9DemandSimulator);
    ASSERT_TRUE(ReadFrom(*read, bytes, {a.get(), b.get()}));
    EXPECT_EQ(read->GetChannelCount(), 2u);
    EXPECT_EQ(Bytes(*read, {static_cast<cIVX9Demand*>(a.get()), static_cast<cIVX9Demand*>(b.get())}), bytes);

    auto old = bytes;
    old[0] = 1;
    old.insert(old.begin() + 2, 16, 0xAB);
    cJNAutoRefCount<cVX9DemandSimulator> fromOld(new cVX9DemandSimulator);
    EXPECT_TRUE(ReadFrom(*fromOld, old, {a.get(), b.get()}));
    EXPECT_EQ(fromOld->GetChannelCount(), 2u);
    auto future = bytes;
    future[0] = 3;
    cJNAutoRefCount<cVX9DemandSimulator> refused(new cVX9DemandSimulator);
    EXPECT_FALSE(ReadFrom(*refused, future, {a.get(), b.get()}));
    read->Shutdown();
    fromOld->Shutdown();
}

} // namespace
