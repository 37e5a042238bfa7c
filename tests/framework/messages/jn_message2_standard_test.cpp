#include <gtest/gtest.h>

#include <cstdint>

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

namespace {

using MsgRef = cJNAutoRefCount<cIKWMessage2Standard>;

MsgRef NewMessage() {
    return MsgRef(new cJNMessage2Standard);
}

// A string that counts its references and never destroys itself, so counts can be read.
struct CountedString : cJNString {
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    uint32 Refs() const { return refs; }
    uint32 refs = 0;
};

struct Extra : cIKWSerializable {
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWSerializableIID)
            return false;
        *out = static_cast<cIKWSerializable*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Write(cIKWOStream&) const override { return true; }
    bool Read(cIKWIStream&) override { return true; }
    uint32 GetKWCLSID() const override { return 0; }
    uint32 refs = 0;
};

TEST(Message2Standard, NewMessageIsEmptyAndTypeFlagFollowsTheType) {
    MsgRef m = NewMessage();
    EXPECT_EQ(m->GetType(), 0u);
    EXPECT_FALSE(m->GetHasData1());
    EXPECT_FALSE(m->GetHasData4());
    EXPECT_FALSE(m->GetHasString());
    EXPECT_FALSE(m->GetHasIKWUnknown());
    EXPECT_FALSE(m->GetHasExtra());
    EXPECT_EQ(m->GetVoid3(), nullptr);
    EXPECT_EQ(static_cast<cJNMessage2Standard*>(m.get())->RefCount(), 1u);

    m->SetType(0x1234);
    EXPECT_EQ(m->GetType(), 0x1234u);
    m->SetType(0);
    EXPECT_EQ(m->GetType(), 0u);
}

TEST(Message2Standard, WordsArePointerSizedAndShareOneStoragePerIndex) {
    MsgRef m = NewMessage();
    // A pointer above 4 GiB keeps all its bits through the pointer getter; the 32-bit getter
    // gives the low half.
    const uintptr_t bits = sizeof(void*) == 8 ? uintptr_t(0x1234567890abcdefULL) : uintptr_t(0x90abcdefu);
    void* p = reinterpret_cast<void*>(bits);
    m->SetVoid2(p);
    EXPECT_TRUE(m->GetHasData2());
    EXPECT_EQ(m->GetVoid2(), p);
    EXPECT_EQ(m->GetData2(), 0x90abcdefu);
    EXPECT_FALSE(m->GetHasData1());
    EXPECT_FALSE(m->GetHasData3());

    // Setting 0 still marks the word as present; the data setter replaces the whole word.
    m->SetData2(0);
    EXPECT_TRUE(m->GetHasData2());
    EXPECT_EQ(m->GetVoid2(), nullptr);

    m->SetData1(7);
    m->SetData3(8);
    m->SetData4(0xFFFFFFFFu);
    EXPECT_EQ(m->GetData1(), 7u);
    EXPECT_EQ(m->GetData3(), 8u);
    EXPECT_EQ(m->GetData4(), 0xFFFFFFFFu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->GetVoid4()), uintptr_t(0xFFFFFFFFu));
}

TEST(Message2Standard, StringIsCountedAndQueriedForTheCaller) {
    CountedString s1, s2;
    s1.FromChar("one");
    MsgRef m = NewMessage();

    void* out = nullptr;
    EXPECT_FALSE(m->GetString(kIKWUnknownIID, &out));
    EXPECT_EQ(out, nullptr);

    m->SetString(&s1);
    EXPECT_TRUE(m->GetHasString());
    EXPECT_EQ(s1.Refs(), 1u);
    m->SetString(&s1); // the string already held: no count changes
    EXPECT_EQ(s1.Refs(), 1u);

    ASSERT_TRUE(m->GetString(kIKWStringIID, &out));
    EXPECT_EQ(out, static_cast<cIKWString*>(&s1));
    EXPECT_EQ(s1.Refs(), 2u);
    static_cast<cIKWString*>(out)->Release();

    m->SetString(&s2);
    EXPECT_EQ(s1.Refs(), 0u);
    EXPECT_EQ(s2.Refs(), 1u);
    m->SetString(nullptr);
    EXPECT_FALSE(m->GetHasString());
    EXPECT_EQ(s2.Refs(), 0u);
}

TEST(Message2Standard, ObjectAndExtraAreHeldAndReleasedOnDestruction) {
    CountedString object;
    Extra extra;
    {
        MsgRef m = NewMessage();
        m->SetIKWUnknown(&object);
        m->SetExtra(&extra);
        EXPECT_TRUE(m->GetHasIKWUnknown());
        EXPECT_TRUE(m->GetHasExtra());
        // The object comes back without a reference of its own.
        EXPECT_EQ(m->GetIKWUnknown(), static_cast<cIKWUnknown*>(&object));
        EXPECT_EQ(object.Refs(), 1u);
        void* out = nullptr;
        ASSERT_TRUE(m->GetExtra(kIKWSerializableIID, &out));
        EXPECT_EQ(extra.refs, 2u);
        static_cast<cIKWSerializable*>(out)->Release();
        EXPECT_FALSE(m->GetExtra(0x12345678, &out));
    }
    EXPECT_EQ(object.Refs(), 0u);
    EXPECT_EQ(extra.refs, 0u);
}

TEST(Message2Standard, CreateCopiesOnlyTheType) {
    CountedString s;
    MsgRef m = NewMessage();
    m->SetType(42);
    m->SetData1(1);
    m->SetString(&s);
    m->SetIKWUnknown(&s);

    MsgRef copy;
    ASSERT_TRUE(m->Create(kIKWMessage2StandardIID, copy.AsPPVoidParam()));
    EXPECT_EQ(copy->GetType(), 42u);
    EXPECT_FALSE(copy->GetHasData1());
    EXPECT_FALSE(copy->GetHasString());
    EXPECT_FALSE(copy->GetHasIKWUnknown());
    EXPECT_EQ(static_cast<cJNMessage2Standard*>(copy.get())->RefCount(), 1u);
    // The original keeps its data.
    EXPECT_EQ(m->GetData1(), 1u);
    EXPECT_EQ(s.Refs(), 2u);

    void* out = nullptr;
    EXPECT_FALSE(m->Create(0x999, &out));
    EXPECT_EQ(out, nullptr);
}

TEST(Message2Standard, ComparisonIsByUnsignedTypeOnly) {
    MsgRef a = NewMessage(), b = NewMessage();
    a->SetType(5);
    a->SetData1(1);
    b->SetType(5);
    b->SetData1(2);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a < *b);

    a->SetType(0x80000000u);
    b->SetType(0x7FFFFFFFu);
    EXPECT_FALSE(*a < *b);
    EXPECT_TRUE(*b < *a);
    EXPECT_FALSE(*a == *b);
}

TEST(Message2Standard, QueryInterfaceAndFactories) {
    MsgRef m = NewMessage();
    for (uint32 iid : {kIKWUnknownIID, kIKWMessage2IID, kIKWMessage2StandardIID}) {
        void* out = nullptr;
        ASSERT_TRUE(m->QueryInterface(iid, &out)) << iid;
        EXPECT_EQ(static_cast<cJNMessage2Standard*>(m.get())->RefCount(), 2u);
        m->Release();
    }
    void* untouched = &m;
    EXPECT_FALSE(m->QueryInterface(kIKWMessageTarget2IID, &untouched));
    EXPECT_EQ(untouched, &m);

    EXPECT_EQ(KWCOM_cJNMessage2StandardCLSID(), 0x46df45e7u);
    cIKWUnknown* made = KWCOM_CreatecJNMessage2Standard();
    MsgRef viaFactory;
    ASSERT_TRUE(made->QueryInterface(kIKWMessage2StandardIID, viaFactory.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cJNMessage2Standard*>(viaFactory.get())->RefCount(), 1u);
}

TEST(Message2Standard, ServerCreateMessageGivesTheCallerOneReference) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    MsgRef m;
    ASSERT_TRUE(server->CreateMessage(0x46df45e7, kIKWMessage2StandardIID, m.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cJNMessage2Standard*>(m.get())->RefCount(), 1u);

    void* untouched = &m;
    EXPECT_FALSE(server->CreateMessage(0x12345678, kIKWMessage2StandardIID, &untouched));
    EXPECT_EQ(untouched, &m);
    // An interface the message does not answer: nothing leaks (checked by the leak detector).
    EXPECT_FALSE(server->CreateMessage(0x46df45e7, kIKWMessageTarget2IID, &untouched));
}

} // namespace
