#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com.h"
#include "ground/auto_ref_count.h"

namespace {

constexpr uint32 kThingIID = 0x7000;

// An object that says which factory made it.
struct Thing : cJNUnknown {
    explicit Thing(const char* maker) : maker(maker) {}
    ~Thing() override { ++deaths; }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kThingIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    std::string maker;
    static int deaths;
};
int Thing::deaths = 0;

cIKWUnknown* MakeByH() {
    return static_cast<cJNUnknown*>(new Thing("H"));
}
cIKWUnknown* MakeByG() {
    return static_cast<cJNUnknown*>(new Thing("G"));
}
cIKWUnknown* MakeByC() {
    return static_cast<cJNUnknown*>(new Thing("C"));
}
cIKWUnknown* MakeByP() {
    return static_cast<cJNUnknown*>(new Thing("P"));
}
cIKWUnknown* MakeNothing() {
    return nullptr;
}
bool MakeWithInterface(uint32 iid, void** out) {
    cJNAutoRefCount<Thing> t(new Thing("interface factory"));
    return t->QueryInterface(iid, out);
}

struct Director : cJNCOMDllDirector {
    explicit Director(uint32 id) : id(id) {}
    uint32 GetDirectorID() const override { return id; }
    uint32 id;
};

std::string MakerOf(cIKWCOMDirector& d, uint32 clsid) {
    cJNAutoRefCount<Thing> t;
    if (!d.GetClassObject(clsid, kThingIID, t.AsPPVoidParam()))
        return "none";
    return t->maker;
}

std::vector<uint32> Enumerate(cIKWCOMDirector& d) {
    std::vector<uint32> ids;
    d.EnumClassObjects(
        [](uint32 clsid, uint32 version, void* ctx) {
            EXPECT_EQ(version, 0u);
            static_cast<std::vector<uint32>*>(ctx)->push_back(clsid);
        },
        &ids);
    return ids;
}

} // namespace

TEST(Director, FactoriesOfBothKindsAndObjectsWithoutTheInterface) {
    Director d(1);
    d.AddCls(10, MakeByP);
    d.AddCls(10, MakeByC); // the first registration wins
    d.AddCls(11, MakeWithInterface);
    d.AddCls(12, MakeNothing);
    EXPECT_EQ(MakerOf(d, 10), "P");
    EXPECT_EQ(MakerOf(d, 11), "interface factory");
    EXPECT_EQ(MakerOf(d, 12), "none");
    EXPECT_EQ(MakerOf(d, 13), "none");

    const int before = Thing::deaths;
    void* out = &d;
    EXPECT_FALSE(d.GetClassObject(10, 0x9999, &out)) << "object lacks the interface";
    EXPECT_EQ(Thing::deaths, before + 1) << "and is destroyed once";
    EXPECT_EQ(out, &d) << "out untouched";
}

// P <- C <- G <- H, with classes in every level. Lookups take descendants first; every class is
// reported once however the tree was assembled.
TEST(Director, NestedTreesLookUpDescendantsFirstWithoutDuplicates) {
    Director p(1), c(2), g(3), h(4);
    h.AddCls(100, MakeByH);
    g.AddCls(100, MakeByG);
    g.AddCls(200, MakeByG);
    c.AddCls(200, MakeByC);
    c.AddCls(300, MakeByC);
    p.AddCls(300, MakeByP);
    p.AddCls(400, MakeByP);

    EXPECT_TRUE(g.AddDirector(&h));
    EXPECT_TRUE(c.AddDirector(&g));
    EXPECT_TRUE(p.AddDirector(&c));

    EXPECT_EQ(MakerOf(p, 100), "H");
    EXPECT_EQ(MakerOf(p, 200), "G");
    EXPECT_EQ(MakerOf(p, 300), "C");
    EXPECT_EQ(MakerOf(p, 400), "P");
    EXPECT_EQ(Enumerate(p), (std::vector<uint32>{100, 100, 200, 200, 300, 300, 400}))
        << "each director once, descendants first: H; G; C; P";

    // Attaching a director that is already in the tree, or one that would close a cycle, is refused.
    EXPECT_FALSE(p.AddDirector(&g));
    EXPECT_FALSE(p.AddDirector(&c));
    EXPECT_FALSE(h.AddDirector(&p));
    EXPECT_FALSE(p.AddDirector(&p));
    EXPECT_FALSE(p.AddDirector(nullptr));
    EXPECT_EQ(p.Children().size(), 1u);
    EXPECT_EQ(Enumerate(p).size(), 7u);
}

TEST(Director, DirectorReachableThroughTwoBranchesIsAskedOnce) {
    Director root(1), shared(2), module(3);
    shared.AddCls(1, MakeByG);
    module.AddCls(2, MakeByC);
    EXPECT_TRUE(root.AddDirector(&shared));
    // `module` brings `shared` along as its own child after `shared` already hangs under the root.
    EXPECT_TRUE(module.AddDirector(&shared));
    EXPECT_TRUE(root.AddDirector(&module));
    EXPECT_EQ(Enumerate(root), (std::vector<uint32>{1, 2}));
    EXPECT_EQ(MakerOf(root, 1), "G");
}

TEST(Director, EarlierSiblingWins) {
    Director p(1), first(2), second(3);
    first.AddCls(5, MakeByG);
    second.AddCls(5, MakeByC);
    p.AddDirector(&first);
    p.AddDirector(&second);
    EXPECT_EQ(MakerOf(p, 5), "G");
}

TEST(Director, ReferenceCountNeverDestroysAndGuardsUnloading) {
    Director p(1), c(2);
    p.AddDirector(&c);
    EXPECT_EQ(p.Release(), 0u);
    EXPECT_EQ(p.RefCount(), 0u);
    EXPECT_TRUE(p.CanUnloadNow());
    c.AddRef();
    EXPECT_FALSE(p.CanUnloadNow()) << "a referenced child";
    c.Release();
    void* hooks = nullptr;
    ASSERT_TRUE(p.QueryInterface(kIKWFrameWorkHooksIID, &hooks));
    EXPECT_EQ(hooks, static_cast<cIKWFrameWorkHooks*>(&p));
    EXPECT_FALSE(p.CanUnloadNow()) << "a referenced director";
    p.Release();
    EXPECT_TRUE(p.CanUnloadNow());
}

TEST(Director, InitializeComRefusesNullAndConnectsTheWholeTree) {
    Director p(1), c(2), late(3);
    p.AddDirector(&c);
    EXPECT_FALSE(p.InitializeCOM(nullptr, cJNString("x")));
    EXPECT_EQ(p.KWCOM(), nullptr);

    cKWCOM com;
    ASSERT_TRUE(p.InitializeCOM(&com, cJNString("lib/x")));
    EXPECT_EQ(c.KWCOM(), &com) << "passed on to the children";
    cJNString path;
    c.GetLibraryPath(path);
    EXPECT_STREQ(path.ToChar(), "lib/x");
    p.AddDirector(&late);
    EXPECT_EQ(late.KWCOM(), &com) << "a director attached later is connected on attaching";

    p.ForgetCOM(&com);
    EXPECT_EQ(c.KWCOM(), nullptr);
    EXPECT_EQ(late.KWCOM(), nullptr);
}

namespace {

Director* gNestedRoot = nullptr;
// A factory that makes a part of its object through the same director while it runs.
cIKWUnknown* MakeWithPart() {
    const std::string part = MakerOf(*gNestedRoot, 20);
    return static_cast<cJNUnknown*>(new Thing(("whole of " + part).c_str()));
}

} // namespace

// Lookups remember each class's factories; every change to a table or to the tree anywhere below
// (or above) the director asked must show in the very next lookup.
TEST(Director, RememberedLookupsFollowEveryChangeOfTablesAndTree) {
    Director root(1), child(2), grandchild(3), late(4);
    ASSERT_TRUE(root.AddDirector(&child));
    root.AddCls(10, MakeByP);
    EXPECT_EQ(MakerOf(root, 10), "P");
    EXPECT_EQ(MakerOf(root, 11), "none"); // a miss is remembered too

    child.AddCls(10, MakeByC); // a descendant's entry now wins
    child.AddCls(11, MakeByC);
    EXPECT_EQ(MakerOf(root, 10), "C");
    EXPECT_EQ(MakerOf(root, 11), "C");

    ASSERT_TRUE(child.AddDirector(&grandchild)); // a tree change below
    grandchild.AddCls(10, MakeByG);
    EXPECT_EQ(MakerOf(root, 10), "G");
    EXPECT_EQ(MakerOf(child, 10), "G");

    EXPECT_TRUE(grandchild.ReplaceCls(10, MakeByH));
    EXPECT_EQ(MakerOf(root, 10), "H");
    EXPECT_TRUE(grandchild.ReplaceCls(10, MakeNothing)); // a failing factory falls through to the next
    EXPECT_EQ(MakerOf(root, 10), "C");

    late.AddCls(12, MakeWithInterface);
    EXPECT_EQ(MakerOf(root, 12), "none");
    ASSERT_TRUE(root.AddDirector(&late));
    EXPECT_EQ(MakerOf(root, 12), "interface factory");
    EXPECT_EQ(MakerOf(late, 10), "none"); // the attached director sees only its own subtree
}

TEST(Director, ClassHeldByManyDirectorsTriesEachInOrder) {
    Director root(1), a(2), b(3), c(4), d(5);
    for (Director* child : {&a, &b, &c, &d})
        ASSERT_TRUE(root.AddDirector(child));
    a.AddCls(10, MakeNothing);
    b.AddCls(10, MakeNothing);
    c.AddCls(10, MakeNothing);
    d.AddCls(10, MakeByG);
    root.AddCls(10, MakeByP);
    EXPECT_EQ(MakerOf(root, 10), "G");
    EXPECT_EQ(MakerOf(root, 10), "G");
    EXPECT_TRUE(d.ReplaceCls(10, MakeNothing));
    EXPECT_EQ(MakerOf(root, 10), "P");
}

TEST(Director, FactoryMayMakeObjectsThroughTheSameDirector) {
    Director root(1);
    gNestedRoot = &root;
    root.AddCls(20, MakeByC);
    root.AddCls(21, MakeWithPart);
    EXPECT_EQ(MakerOf(root, 21), "whole of C");
    EXPECT_EQ(MakerOf(root, 21), "whole of C");
    gNestedRoot = nullptr;
}
