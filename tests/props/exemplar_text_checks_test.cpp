// Hand-written exemplar text records, read as a content author would write them.
#include <gtest/gtest.h>

#include <string>

#include "framework/object/unknown_list.h"
#include "props/props_world.h"

namespace {

using namespace propstest;

class ExemplarTextChecks : public PropsWorld {
protected:
    // Loads a text exemplar with the given property lines after a parentless head.
    cJNAutoRefCount<cIVXResExemplar> LoadLines(uint32 instance, const std::string& count, const std::string& lines) {
        Store(ExemplarKey(instance),
              Raw("EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\nPropCount=" + count +
                  "\r\n" + lines));
        return LoadExemplar(ExemplarKey(instance));
    }
    static const cIKWVariant* ValueOf(cIVXResExemplar& e, uint32 id) {
        cIVXProperty* p = e.AsIVXPropertyHolder()->GetProperty(id);
        return p ? p->GetPropertyValue() : nullptr;
    }
};

} // namespace

TEST_F(ExemplarTextChecks, NarrowSignedValuesReadBackFromTheirWideForm) {
    auto e = LoadLines(1, "0x3",
                       "0x10:{\"a\"}=Sint8:0:{0xffffffff}\r\n0x11:{\"b\"}=Sint16:0:{0xffff8000}\r\n"
                       "0x12:{\"c\"}=Uint8:0:{0x1ff}\r\n");
    ASSERT_TRUE(e);
    int8 s8 = 0;
    ASSERT_TRUE(ValueOf(*e, 0x10)->GetValSint8(s8));
    EXPECT_EQ(s8, -1);
    int16 s16 = 0;
    ASSERT_TRUE(ValueOf(*e, 0x11)->GetValSint16(s16));
    EXPECT_EQ(s16, -32768);
    uint8 u8 = 0;
    ASSERT_TRUE(ValueOf(*e, 0x12)->GetValUint8(u8));
    EXPECT_EQ(u8, 0xff);
}

TEST_F(ExemplarTextChecks, ArraysAndWideScalarsByTheirElementRules) {
    auto e = LoadLines(2, "4",
                       "0x20:{\"b\"}=Bool:3:{True, false,TRUE}\n"
                       "0x21:{\"f\"}=Float32:2:{1.5, 2}\n"
                       "0x22:{\"u\"}=Uint64:0:{10}\n"
                       "0x23:{\"s\"}=Sint64:0:{0xffffffffffffffff}\n");
    ASSERT_TRUE(e);
    const cIKWVariant* b = ValueOf(*e, 0x20);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->GetCount(), 3u);
    EXPECT_TRUE(b->RefBool()[0]);
    EXPECT_FALSE(b->RefBool()[1]);
    EXPECT_TRUE(b->RefBool()[2]);
    const cIKWVariant* f = ValueOf(*e, 0x21);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->GetCount(), 2u);
    EXPECT_EQ(f->RefFloat32()[0], 1.5f);
    EXPECT_EQ(f->RefFloat32()[1], 2.0f);
    uint64 u = 0;
    ASSERT_TRUE(ValueOf(*e, 0x22)->GetValUint64(u));
    EXPECT_EQ(u, 0x10u) << "64-bit scalars are hexadecimal with or without 0x";
    int64 s = 0;
    ASSERT_TRUE(ValueOf(*e, 0x23)->GetValSint64(s));
    EXPECT_EQ(s, -1);
}

TEST_F(ExemplarTextChecks, LinesOutOfOrderAreSortedAndARepeatedIdKeepsTheLast) {
    auto e = LoadLines(3, "0x3",
                       "0x30:{\"x\"}=Uint32:0:{0x2}\r\n0x05:{\"y\"}=Uint32:0:{0x1}\r\n"
                       "0x30:{\"x\"}=Uint32:0:{0x3}\r\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(U32Of(*e->AsIVXPropertyHolder(), 0x30), 3u);
    EXPECT_EQ(U32Of(*e->AsIVXPropertyHolder(), 0x05), 1u);
    cIKWUnknownList* list = nullptr;
    ASSERT_TRUE(e->AsIVXPropertyHolder()->GetPropertyList(&list));
    EXPECT_EQ(list->Size(), 2u);
    list->Release();
    // Lines beyond the count are not read.
    auto fewer = LoadLines(4, "1", "0x01:{\"x\"}=Uint32:0:{0x1}\r\nnot a property line at all\r\n");
    ASSERT_TRUE(fewer);
    EXPECT_TRUE(fewer->AsIVXPropertyHolder()->HasProperty(1));
}

TEST_F(ExemplarTextChecks, TextValuesLoseOneQuoteAtEachEnd) {
    // Texts not in the writer's escaped form, as older tools and hand editing leave them.
    auto e = LoadLines(5, "4",
                       "0x40:{\"t\"}=String:0:{  \"Elm \"Ford\" Hall\"  }\r\n0x41:{\"u\"}=String:0:{bare}\r\n"
                       "0x42:{\"v\"}=String:0:{\"open}\r\n0x43:{\"w\"}=String:0:{\"esc\\\"aped\"}\r\n");
    ASSERT_TRUE(e);
    const struct {
        uint32 id;
        const char* text;
    } cases[] = {{0x40, "Elm \"Ford\" Hall"}, {0x41, "bare"}, {0x42, "open"}, {0x43, "esc\"aped"}};
    for (const auto& c : cases) {
        cJNString text;
        ASSERT_TRUE(e->AsIVXPropertyHolder()->GetProperty(c.id, text)) << c.id;
        EXPECT_EQ(text.str(), c.text) << c.id;
    }
}

TEST_F(ExemplarTextChecks, BackslashesOfRawTextsReadAsWritten) {
    // Other tools write texts raw: a path's backslashes before n, r, t or any other letter stay,
    // also before an x and two hexadecimal digits that name no control byte (Plugins\x64). The
    // writer's escapes read back: \\, \" and \xHH of a control byte.
    auto e = LoadLines(7, "4",
                       "0x60:{\"a\"}=String:0:{\"Sounds\\new.wav\"}\r\n"
                       "0x61:{\"b\"}=String:0:{\"Models\\tree\\road.x\"}\r\n"
                       "0x62:{\"c\"}=String:0:{\"a\\\\b \\\"q\\\" \\x09\\x7F\\x1f\"}\r\n"
                       "0x63:{\"d\"}=String:0:{\"Plugins\\x64\\xBEAM\\x20.dat\"}\r\n");
    ASSERT_TRUE(e);
    const struct {
        uint32 id;
        const char* text;
    } cases[] = {{0x60, "Sounds\\new.wav"},
                 {0x61, "Models\\tree\\road.x"},
                 {0x62, "a\\b \"q\" \t\x7F\x1F"},
                 {0x63, "Plugins\\x64\\xBEAM\\x20.dat"}};
    for (const auto& c : cases) {
        cJNString text;
        ASSERT_TRUE(e->AsIVXPropertyHolder()->GetProperty(c.id, text)) << c.id;
        EXPECT_EQ(text.str(), c.text) << c.id;
    }
}

TEST_F(ExemplarTextChecks, ReadableNamesWithStrayQuotesOrBackslashesDoNotHideTheValue) {
    auto e = LoadLines(6, "3",
                       "0x50:{\"6\" pipe\"}=Uint32:0:{0x6}\r\n0x51:{\"C:\\\"}=Uint32:0:{0x7}\r\n"
                       "0x52:{\"a=b\"}=Uint32:0:{0x8}\r\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(U32Of(*e->AsIVXPropertyHolder(), 0x50), 6u);
    EXPECT_EQ(U32Of(*e->AsIVXPropertyHolder(), 0x51), 7u);
    EXPECT_EQ(U32Of(*e->AsIVXPropertyHolder(), 0x52), 8u);
}
