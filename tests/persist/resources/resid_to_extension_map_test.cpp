#include <gtest/gtest.h>

#include <cstring>

#include "persist/resources/kw_file_name_key_fields.h"
#include "persist/resources/kw_resid_to_extension_map.h"

TEST(ExtensionMap, LookupsIgnoreCaseAndOneLeadingDot) {
    cKWRESIDtoExtensionMap map;
    map.AddRESIDtoExtensionAssociation(7, cJNString("abc"));
    map.AddRESIDtoExtensionAssociation(3, cJNString("abc"));
    map.AddRESIDtoExtensionAssociation(3, cJNString("xyz"));

    struct Case {
        const char* extension;
        bool found;
        uint32 type;
    } cases[] = {
        {"abc", true, 3}, // the walk follows type order, not insertion order
        {"ABC", true, 3},   {".abc", true, 3}, {"..abc", false, 0}, {"ab", false, 0},
        {"abcd", false, 0}, {"", false, 0},    {"XYZ", true, 3},
    };
    for (const Case& c : cases) {
        uint32 type = 0xDEAD;
        EXPECT_EQ(map.ExtensionToRESID(cJNString(c.extension), type), c.found) << c.extension;
        EXPECT_EQ(type, c.found ? c.type : 0xDEADu) << c.extension;
    }

    cJNString extension;
    ASSERT_TRUE(map.RESIDToExtension(3, extension));
    EXPECT_EQ(extension.str(), "abc"); // the first added for the type
    EXPECT_FALSE(map.RESIDToExtension(9, extension));
}

TEST(ExtensionMap, CopyReplacesAndEraseEmpties) {
    cKWRESIDtoExtensionMap a;
    cKWRESIDtoExtensionMap b;
    a.AddRESIDtoExtensionAssociation(1, cJNString("one"));
    b.AddRESIDtoExtensionAssociation(2, cJNString("two"));
    b.AddRESIDtoExtensionAssociation(2, cJNString("deux"));
    ASSERT_TRUE(a.Copy(&b));
    EXPECT_EQ(a.Size(), 2u);
    uint32 type = 0;
    EXPECT_FALSE(a.ExtensionToRESID(cJNString("one"), type));
    EXPECT_TRUE(a.ExtensionToRESID(cJNString("deux"), type));
    EXPECT_FALSE(a.Copy(nullptr));
    EXPECT_EQ(a.Size(), 2u);
    a.EraseAll();
    EXPECT_EQ(a.Size(), 0u);

    void* face = nullptr;
    ASSERT_TRUE(b.QueryInterface(kIKWPersistRESIDtoExtensionMapIID, &face));
    EXPECT_EQ(face, static_cast<cIKWPersistRESIDtoExtensionMap*>(&b));
}

TEST(FileNameKeyFields, StartAndEndFields) {
    struct Case {
        const char* name;
        bool atStart, atEnd;
        bool found, hasGroup;
        uint32 instance, group;
    } cases[] = {
        {"0000002A00001234", true, false, true, true, 0x2A, 0x1234},
        {"0000002Ahello", true, false, true, false, 0x2A, 0},
        {"0000002", true, false, false, false, 0, 0},
        {"house0000002A", true, false, false, false, 0, 0},
        {"house0000002A", false, true, true, false, 0x2A, 0},
        {"house0000002A00001234", false, true, true, true, 0x2A, 0x1234},
        {"0000002A00001234ffff", true, false, true, true, 0x2A, 0x1234}, // only the first 16 count
        {"x000002A", false, true, false, false, 0, 0},
        {"", true, true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const cKWFileNameKeyFields f =
            KWReadFileNameKeyFields(c.name, uint32(std::strlen(c.name)), c.atStart, c.atEnd);
        EXPECT_EQ(f.found, c.found) << c.name;
        EXPECT_EQ(f.hasGroup, c.hasGroup) << c.name;
        if (c.found) {
            EXPECT_EQ(f.instance, c.instance) << c.name;
        }
        if (c.hasGroup) {
            EXPECT_EQ(f.group, c.group) << c.name;
        }
    }
}
