#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "props/props_world.h"
#include "props/vx_exemplar_property_holder.h"
#include "props/vx_property_help.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;
using Help = cVXPropertyHelp;

TEST(PropertyHelp, ScalarsConvertButArraysAndTextDoNot) {
    cVXPropertyHolder h;
    Help::SetPropertyValue(&h, 1, uint8(200));
    int32 s32 = 0;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 1, s32));
    EXPECT_EQ(s32, 200);
    double f64 = 0;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 1, f64));
    EXPECT_EQ(f64, 200.0);

    Help::SetPropertyValue(&h, 2, std::vector<uint32>{7});
    uint32 u32 = 99;
    EXPECT_FALSE(Help::GetPropertyValue(&h, 2, u32)) << "a one-element array is not a scalar";
    EXPECT_EQ(u32, 99u);

    Help::SetPropertyValue(&h, 3, cJNString("12"));
    cJNString text;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 3, text));
    EXPECT_STREQ(text.ToChar(), "12");
    EXPECT_FALSE(Help::GetPropertyValue(&h, 1, text)) << "a number is not text";
    EXPECT_FALSE(Help::GetPropertyValue(&h, 404, u32));
    EXPECT_FALSE(h.HasProperty(404)) << "getters create nothing";
}

// Reads id as T into a value that starts at 7 (true for bool): whether it read, and whether the
// value moved.
template <typename T> std::pair<bool, bool> ReadAs(const cVXPropertyHolder& h, uint32 id) {
    T value = T(7);
    const bool read = Help::GetPropertyValue(&h, id, value);
    return {read, value != T(7)};
}

// A value that is no number (empty, a pointer, an object such as a resource-key property's
// resource) is not read as one by any scalar getter, and the caller's value stays as it was; the
// ends of the numeric range (bool, the text character) still convert.
TEST(PropertyHelp, EmptyValuesPointersAndObjectsAreNoNumbers) {
    cVXPropertyHolder h;
    cJNAutoRefCount<cVXPropertyHolder> object(new cVXPropertyHolder);
    int32 pointee = 0;
    cJNAutoRefCount<cIVXProperty> empty(new cVXProperty(1)), pointer(new cVXProperty(2));
    pointer->GetPropertyValue()->SetValVoidPtr(&pointee);
    h.AddProperty(empty.get(), false);
    h.AddProperty(pointer.get(), false);
    h.AddProperty(3, static_cast<cIKWUnknown*>(object.get()), false);
    cJNAutoRefCount<cIVXProperty> letter(new cVXProperty(4));
    letter->GetPropertyValue()->SetValJNChar('A');
    h.AddProperty(letter.get(), false);
    Help::SetPropertyValue(&h, 5, true);

    using Read = std::pair<bool, bool> (*)(const cVXPropertyHolder&, uint32);
    const std::pair<const char*, Read> getters[] = {
        {"bool", &ReadAs<bool>},     {"uint8", &ReadAs<uint8>},   {"sint16", &ReadAs<int16>},
        {"uint16", &ReadAs<uint16>}, {"sint32", &ReadAs<int32>},  {"uint32", &ReadAs<uint32>},
        {"sint64", &ReadAs<int64>},  {"float", &ReadAs<float>},   {"double", &ReadAs<double>},
    };
    for (const auto& [name, read] : getters) {
        for (uint32 id : {1u, 2u, 3u})
            EXPECT_EQ(read(h, id), std::make_pair(false, false)) << name << " of id " << id;
        EXPECT_TRUE(read(h, 4).first) << name << " of a text character";
        EXPECT_TRUE(read(h, 5).first) << name << " of a bool";
    }
    uint32 code = 0;
    ASSERT_TRUE(Help::GetPropertyValue(&h, 4, code));
    EXPECT_EQ(code, uint32('A'));
}

TEST(PropertyHelp, PercentagesReadNumbersOnly) {
    cVXPropertyHolder h;
    Help::SetPropertyValue(&h, 1, uint8(50));
    Help::SetPropertyValue(&h, 2, 25.0f);
    Help::SetPropertyValue(&h, 3, true);
    VX9Percentage p;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 1, p));
    EXPECT_FLOAT_EQ(p, 0.5f);
    EXPECT_TRUE(Help::GetPropertyValue(&h, 2, p));
    EXPECT_FLOAT_EQ(p, 0.25f);
    p = kVX9PercentageOneHundred;
    EXPECT_FALSE(Help::GetPropertyValue(&h, 3, p));
    EXPECT_EQ(float(p), 1.0f);
}

TEST(PropertyHelp, VectorsAndKeysCheckTheElementTypeAndCount) {
    cVXPropertyHolder h;
    Help::SetPropertyValue(&h, 1, std::vector<uint32>{1, 2, 3, 4});
    Help::SetPropertyValue(&h, 2, std::vector<uint32>{1, 2});
    Help::SetPropertyValue(&h, 3, 5u);
    Help::SetPropertyValue(&h, 4, std::vector<float>{0.5f, 1e-7f});

    cKWPersistResourceKey key;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 1, key));
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    EXPECT_FALSE(Help::GetPropertyValue(&h, 2, key)) << "fewer than three words";
    EXPECT_FALSE(Help::GetPropertyValue(&h, 4, key)) << "floats are not key words";

    std::vector<uint32> words{9};
    EXPECT_TRUE(Help::GetPropertyValue(&h, 3, words)) << "a scalar gives an empty vector";
    EXPECT_TRUE(words.empty());
    std::vector<float> floats;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 4, floats));
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 1e-7f}));
    EXPECT_EQ(floats.capacity(), 2u);
    std::vector<uint8> bytes{1};
    EXPECT_FALSE(Help::GetPropertyValue(&h, 1, bytes)) << "32-bit elements are not bytes";
    EXPECT_TRUE(bytes.empty());
    std::vector<int64> wide;
    Help::SetPropertyValue(&h, 5, std::vector<int64>{-1, 1});
    EXPECT_TRUE(Help::GetPropertyValue(&h, 5, wide));
    EXPECT_EQ(wide, (std::vector<int64>{-1, 1}));
}

// Bool arrays come from records as bytes: any byte but 0 reads as true. A signed 32-bit vector
// takes only signed 32-bit elements.
TEST(PropertyHelp, BoolAndSignedVectorsTakeTheirOwnElementsOnly) {
    cVXPropertyHolder h;
    cJNAutoRefCount<cVXProperty> flags(new cVXProperty(1));
    const uint8 stored[] = {0, 1, 2, 0xFF};
    flags->RefBool(nullptr, 4);
    std::memcpy(flags->RefBool(), stored, sizeof stored);
    ASSERT_TRUE(h.AddProperty(flags.get(), false));
    Help::SetPropertyValue(&h, 2, std::vector<uint32>{1, 2});
    Help::SetPropertyValue(&h, 3, int32(-4));

    std::vector<bool> bits;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 1, bits));
    EXPECT_EQ(bits, (std::vector<bool>{false, true, true, true}));
    EXPECT_FALSE(Help::GetPropertyValue(&h, 2, bits)) << "words are not bools";
    EXPECT_TRUE(bits.empty());
    EXPECT_FALSE(Help::GetPropertyValue(&h, 404, bits));

    std::vector<int32> signedWords{5};
    EXPECT_FALSE(Help::GetPropertyValue(&h, 2, signedWords)) << "unsigned words are not signed ones";
    EXPECT_TRUE(signedWords.empty());
    EXPECT_TRUE(Help::GetPropertyValue(&h, 3, signedWords)) << "a scalar gives an empty vector";
    int16 s16 = 0;
    EXPECT_TRUE(Help::GetPropertyValue(&h, 3, s16));
    EXPECT_EQ(s16, -4);
}

class PropertyHelpInherited : public PropsWorld {};

TEST_F(PropertyHelpInherited, SettersChangeTheSharedInheritedProperty) {
    auto exemplar = NewExemplar(ExemplarKey(1));
    exemplar->AddProperty(0x20, 1u, false);
    cVXExemplarPropertyHolder a, b;
    a.SetDefaultExemplar(exemplar.get());
    b.SetDefaultExemplar(exemplar.get());
    Help::SetPropertyValue(&a, 0x20, 2u);
    EXPECT_FALSE(a.cVXPropertyHolder::HasProperty(0x20)) << "no own property is made";
    uint32 seen = 0;
    EXPECT_TRUE(Help::GetPropertyValue(&b, 0x20, seen));
    EXPECT_EQ(seen, 2u);
    Help::SetPropertyValue(&a, 0x21, 3u);
    EXPECT_TRUE(a.cVXPropertyHolder::HasProperty(0x21));
    EXPECT_FALSE(b.HasProperty(0x21));
}

} // namespace
