#include <gtest/gtest.h>

#include <vector>

#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "props/props_world.h"
#include "props/vx_property_help.h"
#include "util/text/jn_string.h"

namespace {

// Object properties as a template stores them: type, flags, rotation, position, minimum, maximum,
// resource, tag (format 2), ids; coordinates in 1/65536.
std::vector<uint32> TemplateObject(uint32 type, uint32 flags, float x, float y, float z, uint32 tag,
                                   std::vector<uint32> ids, bool format2 = true) {
    const auto f = [](float v) { return uint32(int32(v * 65536.0f)); };
    std::vector<uint32> v{type, flags, 1, f(x), f(y), f(z), f(x - 1), f(z - 1), f(x + 1), f(z + 1), 0};
    if (format2)
        v.push_back(tag);
    v.insert(v.end(), ids.begin(), ids.end());
    return v;
}

class LotTemplates : public propstest::PropsWorld {
protected:
    // The program-wide table starts empty: a city another test ran may have loaded it.
    LotTemplates() { cVX9LotConfigurationManager::StaticShutdown(); }
    ~LotTemplates() override { cVX9LotConfigurationManager::StaticShutdown(); }
    cJNAutoRefCount<cVXResExemplar> Template(uint32 instance, uint8 format, uint8 w, uint8 d) {
        auto e = NewExemplar(cKWPersistResourceKey(kExemplarTypeID, kVX9LotConfigurationGroup, instance));
        cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
        cVXPropertyHelp::SetPropertyValue(h, 0x88EDC789, format);
        cVXPropertyHelp::SetPropertyValue(h, 0x88EDC790, std::vector<uint8>{w, d});
        cVXPropertyHelp::SetPropertyValue(h, 0x20, cJNString("Template"));
        return e;
    }
    void StoreTemplate(cVXResExemplar& e, uint32 instance) {
        Store(cKWPersistResourceKey(kExemplarTypeID, kVX9LotConfigurationGroup, instance), Bytes(e));
    }
    static cJNAutoRefCount<cVX9LotConfiguration> Loaded(const cVXResExemplar& e, uint32 id, uint8 detail) {
        cJNAutoRefCount<cVX9LotConfiguration> c(new cVX9LotConfiguration);
        EXPECT_TRUE(c->LoadFromPropertyHolder(e.AsIVXPropertyHolder(), id, detail));
        return c;
    }
};

TEST_F(LotTemplates, ObjectsByDetailPositionsRoadsAndFences) {
    auto e = Template(1, 2, 2, 2);
    cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
    cVXPropertyHelp::SetPropertyValue(h, 0x4A4A88F0, uint8(3));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC793, std::vector<uint8>{1, 2, 40});
    // A building at detail 2, props at detail 0, 1 and 2, one 0.01 from the west edge.
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC900, TemplateObject(0, 0x20, 16, 0, 16, 10, {0x5000}));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC901, TemplateObject(1, 0x00, 0.01f, 2, 8, 11, {0x6000}));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC902, TemplateObject(1, 0x10, 8, 0, 8, 12, {0x6001}));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC903, TemplateObject(1, 0x20, 8, 0, 8, 13, {0x6002}));
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC904, std::vector<uint32>{1, 2, 3}); // too short: skipped
    // Fences claiming more than the array holds.
    cVXPropertyHelp::SetPropertyValue(h, 0x88EDC797, std::vector<uint32>{5, 0x700, 0x701});

    auto low = Loaded(*e, 1, 1);
    ASSERT_EQ(low->GetLotConfigurationObjectArray()->size(), 2u) << "the building, and the detail-0 prop";
    const auto& prop = (*low->GetLotConfigurationObjectArray())[1];
    EXPECT_FLOAT_EQ(prop.position[0], 0.04f);
    EXPECT_NEAR(prop.bounds[2], -0.96f, 0.001f) << "the bounds move with it";
    EXPECT_EQ(prop.objectId, 11u);
    EXPECT_EQ(prop.rotation, 1);
    EXPECT_EQ(Loaded(*e, 1, 3)->GetLotConfigurationObjectArray()->size(), 4u);
    std::vector<bool> roads;
    low->GetRequiredRoads(roads);
    EXPECT_EQ(roads, (std::vector<bool>{true, true, false, true})) << "3 gains the south edge: 11";
    EXPECT_TRUE(low->IsCompatibleWithZoneType(2));
    EXPECT_FALSE(low->IsCompatibleWithZoneType(3));
    EXPECT_EQ(low->GetFenceIDArray(), (std::vector<uint32>{0x700, 0x701}));
    EXPECT_TRUE(low->GetFenceSegmentPositionArray().empty());

    // Saved: the prop keeps its height, a building's goes; the form is 2.
    auto copy = NewExemplar(cKWPersistResourceKey(kExemplarTypeID, kVX9LotConfigurationGroup, 2));
    ASSERT_TRUE(low->SaveToPropertyHolder(copy->AsIVXPropertyHolder()));
    auto again = Loaded(*copy, 2, 3);
    ASSERT_EQ(again->GetLotConfigurationObjectArray()->size(), 2u);
    EXPECT_FLOAT_EQ((*again->GetLotConfigurationObjectArray())[0].position[1], 0.0f);
    EXPECT_FLOAT_EQ((*again->GetLotConfigurationObjectArray())[1].position[1], 2.0f);
    EXPECT_EQ(again->GetFenceIDArray(), low->GetFenceIDArray());
}

TEST_F(LotTemplates, FormatOneObjectsGetTagsAndMissingFormatsFail) {
    auto one = Template(3, 1, 1, 1);
    cVXPropertyHelp::SetPropertyValue(one->AsIVXPropertyHolder(), 0x88EDC900,
                                      TemplateObject(1, 0, 8, 0, 8, 0, {0x6000, 0x6001}, false));
    cVXPropertyHelp::SetPropertyValue(one->AsIVXPropertyHolder(), 0x88EDC902,
                                      TemplateObject(1, 0, 8, 0, 8, 0, {0x6000}, false));
    auto c = Loaded(*one, 3, 3);
    ASSERT_EQ(c->GetLotConfigurationObjectArray()->size(), 1u) << "0x88EDC902 lies past the gap";
    EXPECT_EQ((*c->GetLotConfigurationObjectArray())[0].candidates, (std::vector<uint32>{0x6000, 0x6001}));
    auto c2 = Loaded(*one, 3, 3);
    EXPECT_NE((*c2->GetLotConfigurationObjectArray())[0].objectId, (*c->GetLotConfigurationObjectArray())[0].objectId);
    auto none = NewExemplar(cKWPersistResourceKey(kExemplarTypeID, kVX9LotConfigurationGroup, 4));
    cJNAutoRefCount<cVX9LotConfiguration> failed(new cVX9LotConfiguration);
    EXPECT_FALSE(failed->LoadFromPropertyHolder(none->AsIVXPropertyHolder(), 4, 3));
    EXPECT_EQ(failed->GetID(), 0u);
}

class CountingFilter : public cVX9LotConfigurationFilter {
public:
    bool IsLotConfigurationIncluded(const cVX9LotConfiguration* c) override {
        ++asked;
        uint32 w = 0, d = 0;
        c->GetSize(w, d);
        return w == 2;
    }
    int asked = 0;
};

TEST_F(LotTemplates, TheManagerKeepsTemplatesByIdAndFlushesItsCaches) {
    auto a = Template(0x10, 2, 2, 3), b = Template(0x11, 2, 3, 2);
    StoreTemplate(*a, 0x10);
    StoreTemplate(*b, 0x11);
    cVX9LotConfigurationManager::StaticInit(3);
    ASSERT_NE(cVX9LotConfigurationManager::Find(0x10), nullptr);
    cVX9LotConfigurationManager::tTemplates found;
    EXPECT_EQ(cVX9LotConfigurationManager::GetLotConfigurationsBySize(found, 2, 3), 1);
    EXPECT_EQ(found[0]->GetID(), 0x10u);
    found.clear();

    CountingFilter filter;
    cVX9LotConfigurationManager::RegisterLotConfigurationFilter(&filter);
    EXPECT_EQ(cVX9LotConfigurationManager::GetLotConfigurationsByFilter(found, &filter), 1);
    EXPECT_EQ(cVX9LotConfigurationManager::GetLotConfigurationsByFilter(found, &filter), 1);
    EXPECT_EQ(filter.asked, 2) << "the second search is the cached one";
    // A template added (and one replaced) is seen at once.
    cJNAutoRefCount<cVX9LotConfiguration> c(new cVX9LotConfiguration);
    c->SetID(0x12);
    c->SetSize(2, 2);
    cVX9LotConfigurationManager::AddLotConfiguration(c.get(), true);
    found.clear();
    EXPECT_EQ(cVX9LotConfigurationManager::GetLotConfigurationsByFilter(found, &filter), 2);
    cJNAutoRefCount<cVX9LotConfiguration> replacement(new cVX9LotConfiguration);
    replacement->SetID(0x12);
    replacement->SetSize(4, 4);
    const uint32 before = c->AddRef() - 1;
    c->Release();
    cVX9LotConfigurationManager::AddLotConfiguration(replacement.get(), true);
    EXPECT_EQ(c->AddRef() - 1, before - 1) << "the old template is let go of";
    c->Release();
    found.clear();
    EXPECT_EQ(cVX9LotConfigurationManager::GetLotConfigurationsByFilter(found, &filter), 1);
    cVX9LotConfigurationManager::UnregisterLotConfigurationFilter(&filter);
    found.clear();
    EXPECT_TRUE(cVX9LotConfigurationManager::RemoveLotConfiguration(0x12));
    EXPECT_EQ(cVX9LotConfigurationManager::Find(0x12), nullptr);
    // The same detail level again changes nothing; another reloads.
    cVX9LotConfiguration* kept = cVX9LotConfigurationManager::Find(0x10);
    cVX9LotConfigurationManager::StaticInit(3);
    EXPECT_EQ(cVX9LotConfigurationManager::Find(0x10), kept);
    cVX9LotConfigurationManager::StaticInit(1);
    EXPECT_NE(cVX9LotConfigurationManager::Find(0x10), nullptr);
}

} // namespace
