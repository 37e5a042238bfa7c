// Storage, arrays, references, text and copying of the variant.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

namespace {

using T = tagJNVariant;

// A variant that reports a type code it cannot hold, as a foreign implementation might.
class cOddTypeVariant : public cJNVariant {
public:
    uint16 GetType() const override { return 0x8010; }
};

uint32 RefCountOf(cIKWUnknown* object) {
    object->AddRef();
    return object->Release();
}

TEST(JNVariant, ScalarsKeepTheirTypeAndValue) {
    cJNVariant v;
    EXPECT_EQ(v.GetType(), T::Empty);
    v.SetValUint16(7);
    EXPECT_EQ(v.GetType(), T::Uint16);
    EXPECT_EQ(v.GetCount(), 0u);
    uint16 out = 0;
    EXPECT_TRUE(v.GetValUint16(out));
    EXPECT_EQ(out, 7);
    v.SetValSint64(-3);
    EXPECT_EQ(v.GetType(), T::Sint64);
    EXPECT_EQ(v.GetValSint64(), -3);
    EXPECT_TRUE(v.CanGetVal(T::VoidPtr));

    // A pointer keeps every bit in memory.
    const auto wide = reinterpret_cast<void*>(uintptr_t(0xFEDCBA9876543210ull));
    cJNVariant p(static_cast<const void*>(wide));
    EXPECT_EQ(p.GetType(), T::VoidPtr);
    EXPECT_EQ(p.GetValVoidPtr(), wide);
    EXPECT_EQ(p.AsVoidPtr(), wide);
    EXPECT_EQ(p.GetValUint32(), 0x76543210u);

    EXPECT_TRUE(v.Erase());
    EXPECT_EQ(v.GetType(), T::Empty);
}

TEST(JNVariant, UncheckedBoolReadsTheFirstByteOfAnyValue) {
    // The storage as it lies: its first byte, true when it is not 0, whatever the type.
    struct Case {
        uint32 stored;
        bool expected;
    };
    for (const Case c : {Case{0x1FF, true}, Case{0x100, false}, Case{0, false}, Case{2, true}}) {
        const cJNVariant v(c.stored);
        EXPECT_EQ(v.AsBool(), c.expected) << std::hex << c.stored;
        EXPECT_EQ(static_cast<const cIKWVariant&>(v).AsBool(), c.expected) << std::hex << c.stored;
    }
}

TEST(JNVariant, ArraysReuseTheirBufferOnlyForTheSameTypeAndCount) {
    cJNVariant v;
    const uint32 three[] = {1, 2, 3};
    uint32* buffer = v.RefUint32(three, 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(buffer, three);
    EXPECT_EQ(v.GetType(), T::Array | T::Uint32);
    EXPECT_EQ(v.GetCount(), 3u);

    const uint32 others[] = {4, 5, 6};
    EXPECT_EQ(v.RefUint32(others, 3), buffer);
    EXPECT_EQ(buffer[2], 6u);

    const uint32 four[] = {7, 8, 9, 10};
    uint32* grown = v.RefUint32(four, 4);
    EXPECT_NE(grown, buffer);
    EXPECT_EQ(v.RefUint32(), grown);
    EXPECT_EQ(grown[3], 10u);
    EXPECT_EQ(v.RefSint32(), nullptr);

    // A null source makes a zeroed buffer for the caller to fill.
    int16* filled = v.RefSint16(nullptr, 2);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled[0], 0);
    EXPECT_EQ(filled[1], 0);

    // A source inside the variant's own buffer is copied before the buffer goes.
    const uint8 bytes[] = {1, 2, 3, 4};
    v.RefUint8(bytes, 4);
    uint8* shifted = v.RefUint8(v.RefUint8() + 1, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shifted), 3), std::string("\x02\x03\x04"));
}

TEST(JNVariant, ByteBlocks) {
    const uint8 data[] = {9, 8, 7, 6};
    cJNVariant v(data, 4, 0);
    EXPECT_EQ(v.GetType(), T::Array);
    EXPECT_EQ(v.GetCount(), 4u);

    uint8 out[8] = {};
    uint32 size = 2;
    EXPECT_TRUE(v.GetValVoid(out, size));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(out[1], 8);
    size = 8;
    EXPECT_TRUE(v.GetValVoid(out, size));
    EXPECT_EQ(size, 4u);

    cJNVariant notBlock(uint32(1));
    size = 8;
    out[0] = 0x55;
    EXPECT_FALSE(notBlock.GetValVoid(out, size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(out[0], 0x55);

    EXPECT_TRUE(notBlock.SetValVoid(data, 3));
    EXPECT_EQ(notBlock.GetType(), T::Array);
    EXPECT_EQ(std::memcmp(notBlock.RefVoid(), data, 3), 0);
}

TEST(JNVariant, TextValues) {
    cJNString hello("hello");
    cJNVariant v(hello);
    EXPECT_EQ(v.GetType(), T::Text);
    EXPECT_EQ(v.GetCount(), 5u);

    cJNString out;
    EXPECT_TRUE(v.GetValString(out));
    EXPECT_EQ(out.str(), "hello");

    cJNVariant number(uint32(42));
    EXPECT_FALSE(number.GetValString(out));
    EXPECT_EQ(out.str(), "42");

    cIKWString* created = nullptr;
    ASSERT_TRUE(v.CreateValString(&created));
    EXPECT_STREQ(created->ToChar(), "hello");
    EXPECT_EQ(created->Release(), 0u);
    created = reinterpret_cast<cIKWString*>(&out);
    EXPECT_FALSE(number.CreateValString(&created));
    EXPECT_EQ(created, nullptr);

    cJNVariant empty;
    empty.SetValString(cJNString(""));
    EXPECT_EQ(empty.GetType(), T::Text);
    EXPECT_TRUE(empty.GetValString(out));
    EXPECT_EQ(out.str(), "");
}

TEST(JNVariant, ReferencesAreCounted) {
    cJNAutoRefCount<cJNString> text(new cJNString("held"));
    EXPECT_EQ(RefCountOf(text), 1u);
    {
        cJNVariant v(static_cast<cIKWUnknown*>(text.get()));
        EXPECT_EQ(v.GetType(), T::IKWUnknown);
        EXPECT_EQ(RefCountOf(text), 2u);
        v.SetValUnknown(text.get());
        EXPECT_EQ(RefCountOf(text), 2u);

        // A held string object answers as text.
        cJNString out;
        EXPECT_TRUE(v.GetValString(out));
        EXPECT_EQ(out.str(), "held");

        void* face = nullptr;
        ASSERT_TRUE(v.GetValUnknown(kIKWStringIID, &face));
        static_cast<cIKWString*>(face)->Release();
        EXPECT_EQ(v.RefIKWUnknown(), static_cast<cIKWUnknown*>(text.get()));

        cJNVariant copy(v);
        EXPECT_EQ(RefCountOf(text), 3u);
        copy.SetValUint8(1);
        EXPECT_EQ(RefCountOf(text), 2u);
    }
    EXPECT_EQ(RefCountOf(text), 1u);

    cJNVariant number(uint32(3));
    void* untouched = &number;
    EXPECT_FALSE(number.GetValUnknown(kIKWUnknownIID, &untouched));
    EXPECT_EQ(untouched, &number);
    EXPECT_EQ(number.GetValUnknown(), nullptr);

    // An object that is not a string shows as its pointer.
    cJNAutoRefCount<cJNUnknown> plain(new cJNUnknown);
    cJNVariant other(static_cast<cIKWUnknown*>(plain.get()));
    cJNString out;
    EXPECT_FALSE(other.GetValString(out));
    cJNString pointer;
    ConvertPointerToString(plain.get(), pointer);
    EXPECT_EQ(out.str(), pointer.str());
}

TEST(JNVariant, AssignmentCopiesDeeply) {
    cJNVariant source;
    const double values[] = {1.5, 2.5};
    source.RefFloat64(values, 2);
    cJNVariant copy;
    copy = source;
    EXPECT_EQ(copy.GetType(), T::Array | T::Float64);
    ASSERT_NE(copy.RefFloat64(), source.RefFloat64());
    source.RefFloat64()[0] = 9.0;
    EXPECT_EQ(copy.RefFloat64()[0], 1.5);

    cJNVariant& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.RefFloat64()[1], 2.5);

    // Through the interface alone.
    cJNVariant viaInterface;
    viaInterface = static_cast<const cIKWVariant&>(cJNVariant(cJNString("abc")));
    cJNString text;
    EXPECT_TRUE(viaInterface.GetValString(text));
    EXPECT_EQ(text.str(), "abc");

    cOddTypeVariant odd;
    cJNVariant target(uint32(5));
    target.CopyFrom(odd);
    EXPECT_EQ(target.GetType(), T::Empty);

    cIKWVariant* made = nullptr;
    ASSERT_TRUE(copy.CreateCopy(&made));
    EXPECT_EQ(made->GetType(), T::Array | T::Float64);
    EXPECT_EQ(made->RefFloat64()[0], 1.5);
    EXPECT_EQ(made->Release(), 0u);
}

TEST(JNVariant, ReferenceCountDoesNotWrapAt65536) {
    auto* v = new cJNVariant(uint32(1));
    for (uint32 i = 0; i < 70000; ++i)
        v->AddRef();
    for (uint32 i = 0; i < 69999; ++i)
        ASSERT_NE(v->Release(), 0u);
    EXPECT_EQ(v->GetValUint32(), 1u);
    EXPECT_EQ(v->Release(), 0u);
}

TEST(JNVariant, QueryInterface) {
    cJNAutoRefCount<cJNVariant> v(new cJNVariant);
    void* face = nullptr;
    ASSERT_TRUE(v->QueryInterface(kIKWVariantIID, &face));
    EXPECT_EQ(face, static_cast<cIKWVariant*>(v.get()));
    static_cast<cIKWVariant*>(face)->Release();
    EXPECT_FALSE(v->QueryInterface(kIKWStringIID, &face));
}

} // namespace
