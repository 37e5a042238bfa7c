#include "framework/messages/kw_string_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ground/auto_ref_count.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

void Collect(const cIKWString& name, const cIKWString& value, void* context) {
    static_cast<Entries*>(context)->emplace_back(name.ToChar(), value.ToChar());
}

class StringRegistry : public ::testing::Test {
protected:
    StringRegistry() : registry(new cKWRegistry) {}

    bool Add(const char* text) { return registry->Register(cJNString(text)); }
    Entries Enum(const char* category) {
        Entries out;
        EXPECT_TRUE(registry->EnumCategory(category, &Collect, &out));
        return out;
    }
    std::string Find(const char* category, const char* name) {
        cJNString value("<none>");
        registry->Lookup(category, cJNString(name), value);
        return value.str();
    }

    cJNAutoRefCount<cKWRegistry> registry;
};

TEST_F(StringRegistry, MadeNamesRegisterAndLookUpExactly) {
    struct Case {
        const char* name;
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"Base", "Data", "CN_PDBS://Base/Data"},
        // The value is everything after the name: a path keeps its separators.
        {"Paths", "a/b", "CN_PDBS://Paths/a/b"},
        {"Ext", "%DataDirectory%/Sys/x.dat", "CN_PDBS://Ext/%DataDirectory%/Sys/x.dat"},
        {"Empty", "", "CN_PDBS://Empty/"},
        {"", "NoName", "CN_PDBS:///NoName"},
    };
    for (const Case& c : cases) {
        cJNString text;
        ASSERT_TRUE(registry->MakeRegistryName("CN_PDBS", cJNString(c.name), cJNString(c.value), text));
        EXPECT_EQ(text.str(), c.text);
        EXPECT_TRUE(registry->Register(text));
        EXPECT_EQ(Find("CN_PDBS", c.name), c.value) << c.text;
    }
    // A registered text that was not made by MakeRegistryName splits the same way.
    ASSERT_TRUE(Add("CN_DBSDF://1a2b/2026960b:txt,856ddbac:png:filenameasinstanceid"));
    EXPECT_EQ(Find("CN_DBSDF", "1a2b"), "2026960b:txt,856ddbac:png:filenameasinstanceid");
    // Only the first "://" ends the category.
    ASSERT_TRUE(Add("CN_X://url/http://host/p"));
    EXPECT_EQ(Find("CN_X", "url"), "http://host/p");
}

TEST_F(StringRegistry, LookupIsByCategoryAndExactName) {
    ASSERT_TRUE(Add("CN_PDBS://Base/One"));
    ASSERT_TRUE(Add("CN_DBSDF://Other/x"));
    ASSERT_TRUE(Add("CN_PDBS://Base/Two"));

    EXPECT_EQ(Find("CN_PDBS", "Base"), "One"); // earliest registration wins
    EXPECT_EQ(Find("CN_PDBS", "base"), "<none>");
    EXPECT_EQ(Find("CN_PDBS", "Other"), "<none>");
    EXPECT_EQ(Find("cn_pdbs", "Base"), "<none>");
    EXPECT_EQ(Find("CN_DBSDF", "Other"), "x");

    cJNString value("kept");
    EXPECT_FALSE(registry->Lookup(nullptr, cJNString("Base"), value));
    EXPECT_FALSE(registry->MakeRegistryName(nullptr, cJNString("a"), cJNString("b"), value));
    EXPECT_EQ(value.str(), "kept");
}

TEST_F(StringRegistry, EnumeratesOneCategoryInRegistrationOrder) {
    for (const char* text : {"B://z/1", "A://x/2", "B://a/3", "C://q/4", "B://z/5"})
        ASSERT_TRUE(Add(text));
    EXPECT_EQ(Enum("B"), (Entries{{"z", "1"}, {"a", "3"}, {"z", "5"}}));
    EXPECT_EQ(Enum("A"), (Entries{{"x", "2"}}));
    EXPECT_TRUE(Enum("None").empty());

    Entries out;
    EXPECT_FALSE(registry->EnumCategory("B", &Collect, nullptr));
    EXPECT_FALSE(registry->EnumCategory("B", nullptr, &out));
    EXPECT_FALSE(registry->EnumCategory(nullptr, &Collect, &out));
    EXPECT_TRUE(out.empty());
}

struct Reentry {
    cKWRegistry* registry;
    Entries seen;
};

TEST_F(StringRegistry, ACallbackMayChangeTheRegistry) {
    ASSERT_TRUE(Add("K://a/1"));
    ASSERT_TRUE(Add("K://b/2"));
    Reentry context{registry.get(), {}};
    auto callback = [](const cIKWString& name, const cIKWString& value, void* p) {
        auto* r = static_cast<Reentry*>(p);
        r->seen.emplace_back(name.ToChar(), value.ToChar());
        r->registry->Unregister(cJNString("K://")); // removes the entries being walked
        r->registry->Register(cJNString("K://c/3"));
    };
    EXPECT_TRUE(registry->EnumCategory("K", callback, &context));
    EXPECT_EQ(context.seen, (Entries{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(Enum("K"), (Entries{{"c", "3"}}));
}

TEST_F(StringRegistry, MalformedAndOverlongTextsAddNothing) {
    for (const char* text : {"", "CN_PDBS", "CN_PDBS:/Base/x", "CN_PDBS://", "CN_PDBS://Base", "Base/x"})
        EXPECT_FALSE(Add(text)) << text;
    EXPECT_EQ(registry->GetEntryCount(), 0u);

    const std::string longValue(kKWRegistryMaxEntryLength, 'v');
    EXPECT_FALSE(registry->Register(cJNString(("C://n/" + longValue).c_str())));
    EXPECT_EQ(registry->GetEntryCount(), 0u);
    cJNString out("kept");
    EXPECT_FALSE(registry->MakeRegistryName("C", cJNString("n"), cJNString(longValue.c_str()), out));
    EXPECT_EQ(out.str(), "kept");
    // Just at the limit is fine.
    const std::string fits(kKWRegistryMaxEntryLength - 6, 'v');
    ASSERT_TRUE(registry->MakeRegistryName("C", cJNString("n"), cJNString(fits.c_str()), out));
    EXPECT_TRUE(registry->Register(out));
    EXPECT_EQ(Find("C", "n"), fits);
}

TEST_F(StringRegistry, UnregisterRemovesByEntryNameOrCategory) {
    for (const char* text : {"P://a/1", "P://a/2", "P://b/1", "Q://a/1"})
        ASSERT_TRUE(Add(text));

    EXPECT_TRUE(registry->Unregister(cJNString("P://a/1")));
    EXPECT_EQ(Enum("P"), (Entries{{"a", "2"}, {"b", "1"}}));
    EXPECT_TRUE(registry->Unregister(cJNString("P://a/1"))); // already gone: still true
    EXPECT_EQ(Enum("P"), (Entries{{"a", "2"}, {"b", "1"}}));

    EXPECT_TRUE(registry->Unregister(cJNString("P://a")));
    EXPECT_EQ(Enum("P"), (Entries{{"b", "1"}}));

    EXPECT_TRUE(registry->Unregister(cJNString("P://")));
    EXPECT_TRUE(Enum("P").empty());
    EXPECT_EQ(Enum("Q"), (Entries{{"a", "1"}})); // other categories stay

    EXPECT_TRUE(registry->Unregister(cJNString("R://x")));   // an unknown category
    EXPECT_TRUE(registry->Unregister(cJNString("no separator")));
    EXPECT_EQ(registry->GetEntryCount(), 1u);
}

TEST_F(StringRegistry, IsASystemServiceAnsweringItsInterface) {
    EXPECT_EQ(registry->GetServiceID(), 0x25076b9eu);
    EXPECT_EQ(registry->GetServicePriority(), 10000010);
    cJNAutoRefCount<cIKWRegistry> face;
    ASSERT_TRUE(registry->QueryInterface(kIKWRegistryIID, face.AsPPVoidParam()));
    EXPECT_EQ(face.get(), static_cast<cIKWRegistry*>(registry.get()));
    cJNAutoRefCount<cIKWSystemService> service;
    EXPECT_TRUE(registry->QueryInterface(kIKWSystemServiceIID, service.AsPPVoidParam()));
}

} // namespace
