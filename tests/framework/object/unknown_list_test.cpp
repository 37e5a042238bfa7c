#include <gtest/gtest.h>

#include "framework/object/unknown_list.h"
#include "framework/object/unknown_auto.h"

namespace {

// Counts destructions so tests can see when an object dies.
struct Probe : cJNUnknown {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};

constexpr uint32 kOtherIID = 0x1234;

} // namespace

TEST(Unknown, ReleaseDestroysAtOneOrZeroAndDecrementsAbove) {
    int deaths = 0;
    auto* p = new Probe(&deaths);
    for (int i = 0; i < 5; ++i)
        p->AddRef();
    EXPECT_EQ(p->Release(), 4u);
    EXPECT_EQ(p->RemoveRef(), 3u);
    p->RemoveRef();
    p->RemoveRef();
    p->RemoveRef();
    EXPECT_EQ(p->RemoveRef(), 0u) << "RemoveRef never goes below zero";
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->Release(), 0u) << "Release at count 0 destroys";
    EXPECT_EQ(deaths, 1);
}

TEST(Unknown, QueryInterfaceAnswersOnlyRootId) {
    int deaths = 0;
    cJNAutoRefCount<Probe> p(new Probe(&deaths));
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(p->QueryInterface(kOtherIID, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1)) << "failed query leaves out untouched";
    ASSERT_TRUE(p->QueryInterface(kIKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(p.get()));
    EXPECT_EQ(p->RefCount(), 2u);
    static_cast<cIKWUnknown*>(out)->Release();
}

TEST(AutoRefCount, AssignmentAddsNewBeforeReleasingOld) {
    int deaths = 0;
    auto* a = new Probe(&deaths);
    auto* b = new Probe(&deaths);
    cJNAutoRefCount<Probe> ref(a);
    ref = a;
    EXPECT_EQ(a->RefCount(), 1u) << "self assignment keeps the count";
    b->AddRef();
    ref = b;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b->RefCount(), 2u);
    b->Release();
    void** slot = ref.AsPPVoidParam();
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(deaths, 2);
}

TEST(AutoRefCount, KWCOMInterfaceIsEmptyWhenTheIdIsMissing) {
    int deaths = 0;
    cJNAutoRefCount<Probe> p(new Probe(&deaths));
    auto none = KWCOM_Interface<Probe, cIKWUnknown>(p.get(), kOtherIID);
    EXPECT_EQ(none.get(), nullptr);
    auto root = KWCOM_Interface<Probe, cIKWUnknown>(p.get(), kIKWUnknownIID);
    EXPECT_NE(root.get(), nullptr);
    EXPECT_EQ(p->RefCount(), 2u);
}

class UnknownListTest : public ::testing::Test {
protected:
    cIKWUnknown* Make() {
        auto* p = new Probe(&deaths);
        keep.emplace_back(p);
        return p;
    }
    static std::vector<cIKWUnknown*> Contents(const cIKWUnknownList& list) {
        std::vector<cIKWUnknown*> out;
        for (uint32 i = 0; i < list.Size(); ++i) {
            cJNAutoRefCount<cIKWUnknown> e;
            EXPECT_TRUE(list.GetElement(i, kIKWUnknownIID, e.AsPPVoidParam()));
            out.push_back(e.get());
        }
        return out;
    }
    int deaths = 0;
    std::vector<cJNAutoRefCount<cIKWUnknown>> keep;
};

TEST_F(UnknownListTest, PushListFrontAndBackKeepOrder) {
    cIKWUnknown* a = Make();
    cIKWUnknown* b = Make();
    cIKWUnknown* c = Make();
    cJNAutoRefCount<cJNUnknownList> ab(new cJNUnknownList);
    ab->Push_Back(a);
    ab->Push_Back(b);
    cJNAutoRefCount<cJNUnknownList> front(new cJNUnknownList);
    front->Push_Back(c);
    front->Push_Front(*ab);
    EXPECT_EQ(Contents(*front), (std::vector<cIKWUnknown*>{a, b, c}));
    cJNAutoRefCount<cJNUnknownList> back(new cJNUnknownList);
    back->Push_Back(c);
    back->Push_Back(*ab);
    EXPECT_EQ(Contents(*back), (std::vector<cIKWUnknown*>{c, a, b}));
    back->CopyFrom(*ab);
    EXPECT_EQ(Contents(*back), (std::vector<cIKWUnknown*>{a, b}));
    back->CopyFrom(*back);
    EXPECT_EQ(Contents(*back), (std::vector<cIKWUnknown*>{a, b})) << "copying a list onto itself keeps it";
    void* out = nullptr;
    EXPECT_FALSE(back->GetElement(2, kIKWUnknownIID, &out)) << "the index one past the last";
    EXPECT_FALSE(back->GetElement(0xFFFFFFFFu, kIKWUnknownIID, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(UnknownListTest, PopLeavesElementsThatLackTheId) {
    cJNAutoRefCount<cJNUnknownList> list(new cJNUnknownList);
    list->Push_Back(Make());
    void* out = nullptr;
    EXPECT_FALSE(list->Pop_Front(kOtherIID, &out));
    EXPECT_EQ(list->Size(), 1u);
    EXPECT_TRUE(list->Pop_Front(kIKWUnknownIID, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_EQ(list->Size(), 0u);
    EXPECT_FALSE(list->Peek_Back(kIKWUnknownIID, &out));
    EXPECT_FALSE(list->GetElement(0, kIKWUnknownIID, &out));
}

TEST_F(UnknownListTest, CloneHoldsOneReferenceAndReleasesElements) {
    cJNAutoRefCount<cJNUnknownList> list(new cJNUnknownList);
    list->Push_Back(Make());
    list->Push_Back(nullptr);
    cIKWUnknownList* clone = nullptr;
    ASSERT_TRUE(list->CreateClone(&clone));
    EXPECT_EQ(clone->Size(), 1u) << "a null element does not answer and is not cloned";
    EXPECT_EQ(clone->Release(), 0u);
    keep.clear();
    list = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST_F(UnknownListTest, PopBackTakesTheLastAndEnumerationWalksFrontToBack) {
    struct Walk : cIKWUnknownEnumerator {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool Enumerate(cIKWUnknown* element, cIKWUnknown* context, uint32 data) override {
            seen.push_back(element);
            EXPECT_EQ(context, expectedContext);
            EXPECT_EQ(data, 7u);
            return false; // the list walks on whatever the enumerator answers
        }
        std::vector<cIKWUnknown*> seen;
        cIKWUnknown* expectedContext = nullptr;
    } walk;
    cIKWUnknown* a = Make();
    cIKWUnknown* b = Make();
    cJNAutoRefCount<cJNUnknownList> list(new cJNUnknownList);
    list->Push_Back(a);
    list->Push_Back(b);
    list->Push_Front(nullptr);
    walk.expectedContext = a;
    EXPECT_TRUE(list->EnumElements(walk, a, 7));
    EXPECT_EQ(walk.seen, (std::vector<cIKWUnknown*>{nullptr, a, b}));
    walk.seen.clear();
    EXPECT_TRUE(static_cast<const cJNUnknownList&>(*list).ConstEnumElements(walk, a, 7));
    EXPECT_EQ(walk.seen, (std::vector<cIKWUnknown*>{nullptr, a, b}));

    void* out = nullptr;
    EXPECT_FALSE(list->Pop_Back(kOtherIID, &out));
    EXPECT_EQ(list->Size(), 3u) << "the back element lacks the id and stays";
    ASSERT_TRUE(list->Pop_Back(kIKWUnknownIID, &out));
    EXPECT_EQ(out, b);
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_TRUE(list->Peek_Back(kIKWUnknownIID, &out));
    EXPECT_EQ(out, a);
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_TRUE(list->Pop_Back(kIKWUnknownIID, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(list->Pop_Back(kIKWUnknownIID, &out)) << "a null element answers nothing";
    EXPECT_FALSE(list->Peek_Front(kIKWUnknownIID, &out));
    EXPECT_EQ(list->Size(), 1u);

    // The list answers its own id and the root id, nothing else.
    void* face = nullptr;
    ASSERT_TRUE(list->QueryInterface(kIKWUnknownListIID, &face));
    EXPECT_EQ(face, static_cast<cIKWUnknownList*>(list.get()));
    list->Release();
    ASSERT_TRUE(list->QueryInterface(kIKWUnknownIID, &face));
    list->Release();
    EXPECT_FALSE(list->QueryInterface(kOtherIID, &face));
}
