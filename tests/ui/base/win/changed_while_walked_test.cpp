// Lists the toolkit walks while it calls out, changed by the code it calls: the key filters
// registered and unregistered by a filter, and a window's parameters set and cleared by the
// callback that enumerates them.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// A filter with a hook, noting each message it sees under its name.
class HookFilter : public cIKWWinMessageFilter, public cJNRefCount {
public:
    HookFilter(WinJournal& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
    ~HookFilter() override { mJournal.push_back(mName + " dies"); }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        mJournal.push_back(mName + " " + std::to_string(uint32(m.type)));
        if (onMessage)
            onMessage(*this);
        return false;
    }
    std::function<void(HookFilter&)> onMessage;

private:
    WinJournal& mJournal;
    std::string mName;
};

class ChangedWhileWalked : public ToolkitWorld {
protected:
    bool Press(uint32 key) {
        cKWMessage m{kKeyDown, key, 0, 1};
        return manager->ProcessKeyboardMessage(m);
    }
    long Count(const std::string& line) const { return std::count(journal.begin(), journal.end(), line); }
};

// A key filter that unregisters itself (dropping the last reference to it), unregisters the next
// filter or registers new ones while the filters see a key: the pass goes on over live filters (one
// unregistered during the pass still sees that key, as a window's message filter removed during its
// pass does) and the next key sees the filters registered then.
TEST_F(ChangedWhileWalked, KeyFiltersChangedByAKeyFilterDuringThePass) {
    ProbeWin* field = Add("field", {0, 0, 10, 10});
    manager->KWSetFocus(field);
    const std::string preview = std::to_string(kKeyPreview);
    auto* a = new HookFilter(journal, "a");
    auto* b = new HookFilter(journal, "b");
    std::vector<cJNAutoRefCount<HookFilter>> extra;
    a->AddRef();
    b->AddRef();
    ASSERT_TRUE(manager->KWRegisterKeyFilter(a));
    ASSERT_TRUE(manager->KWRegisterKeyFilter(b));
    a->Release();
    b->Release(); // the manager holds the only references now
    bool once = false;
    a->onMessage = [&](HookFilter& self) {
        if (std::exchange(once, true))
            return;
        for (int i = 0; i < 16; ++i) { // enough to move any list the filters are kept in
            extra.emplace_back(new HookFilter(journal, "x" + std::to_string(i)));
            manager->KWRegisterKeyFilter(extra.back());
        }
        manager->KWUnregisterKeyFilter(b);
        manager->KWUnregisterKeyFilter(&self);
    };
    ClearJournal();
    Press('q');
    EXPECT_EQ(Count("a dies"), 1);
    EXPECT_EQ(Count("b dies"), 1);
    EXPECT_EQ(Count("b " + preview), 1) << "unregistered during the pass, it still sees that key";
    EXPECT_EQ(Count("field key 113"), 1);
    ClearJournal();
    Press('w');
    EXPECT_EQ(Count("x15 " + preview), 1);
    EXPECT_EQ(Count("a " + preview), 0);
    for (auto& f : extra)
        manager->KWUnregisterKeyFilter(f);
}

// The callback that enumerates a window's parameters clears the one it is given, clears the next,
// or sets new ones: every parameter that stays is visited once, in ascending order, and the values
// cleared are let go of.
TEST_F(ChangedWhileWalked, ParametersChangedByTheirEnumeration) {
    struct Walk {
        cIKWWin* window;
        std::vector<uint32> seen;
        std::function<void(Walk&, uint32)> change;
    };
    const auto visit = [](cIKWWin*, uint32 id, cIKWVariant*, void* data) {
        auto* walk = static_cast<Walk*>(data);
        walk->seen.push_back(id);
        walk->change(*walk, id);
        return true;
    };
    struct Case {
        const char* name;
        std::function<void(Walk&, uint32)> change;
        std::vector<uint32> left;
        bool originalsKept; // the three first values are still held by the window
    };
    const Case cases[] = {
        {"clears each as it is seen", [](Walk& w, uint32 id) { w.window->SetParam(id, nullptr); }, {}, false},
        {"sets a new one behind", [](Walk& w, uint32 id) {
             if (id < 4) {
                 cJNAutoRefCount<cJNVariant> v(new cJNVariant);
                 w.window->SetParam(id + 10, v);
             }
         }, {1, 2, 3, 11, 12, 13}, true},
        {"replaces the one it is given", [](Walk& w, uint32 id) {
             cJNAutoRefCount<cJNVariant> v(new cJNVariant);
             w.window->SetParam(id, v);
         }, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        ProbeWin* w = Add("w", {0, 0, 4, 4});
        std::vector<cJNAutoRefCount<cJNVariant>> values;
        for (uint32 id : {1u, 2u, 3u}) {
            values.emplace_back(new cJNVariant);
            w->SetParam(id, values.back());
        }
        Walk walk{w, {}, c.change};
        EXPECT_TRUE(w->EnumParams(visit, &walk)) << c.name;
        EXPECT_TRUE(std::is_sorted(walk.seen.begin(), walk.seen.end())) << c.name;
        EXPECT_EQ(std::adjacent_find(walk.seen.begin(), walk.seen.end()), walk.seen.end()) << c.name;
        std::vector<uint32> left;
        w->EnumParams([](cIKWWin*, uint32 id, cIKWVariant*, void* out) {
            static_cast<std::vector<uint32>*>(out)->push_back(id);
            return true;
        }, &left);
        EXPECT_EQ(left, c.left) << c.name;
        for (cJNVariant* value : values) {
            EXPECT_EQ(value->AddRef(), c.originalsKept ? 3u : 2u) << c.name << ": references to a first value";
            value->Release();
        }
        Main()->ChildDeleteAll();
    }
}

} // namespace
