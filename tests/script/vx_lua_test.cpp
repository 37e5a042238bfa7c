// The script object: the registry's tree mirrored under "vx9game", values read, written and called
// from scripts, and the Lua-4 style helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "script/lua/lua5_support.h"
#include "script/vx_lua.h"
#include "util/data/jn_variant.h"

namespace {

struct City {
    double funds = 250.0;
    std::string lastName;
    cIKWUnknown* lastObject = reinterpret_cast<cIKWUnknown*>(1);
};

bool Funds(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* city = static_cast<City*>(data);
    if (set)
        return value.GetValFloat64(city->funds);
    value.SetValFloat64(city->funds);
    return true;
}

bool Name(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* city = reinterpret_cast<City*>(static_cast<char*>(data) - offsetof(City, lastName));
    if (set) {
        cJNString text;
        value.GetValString(text);
        city->lastName = text.str();
        return true;
    }
    cJNString text(city->lastName.c_str());
    value.SetValString(text);
    return true;
}

City* gCity = nullptr;

bool Describe(void*, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    gCity->lastObject = (*in)[0].GetValUnknown();
    out->SetParameter(0, cJNVariant(int32(in->GetParameterCount())));
    cJNVariant text;
    text.SetValString(cJNString("done"));
    out->SetParameter(1, text);
    out->SetParameter(3, cJNVariant(true));
    return true;
}

class VXLuaTest : public ::testing::Test {
protected:
    VXLuaTest() {
        gCity = &city;
        registry = new cVX9GameDataRegistry;
        registry->AddRef();
        root = registry->GetRootNodeEntry();
        cityObject = new cJNUnknown;
        cityObject->AddRef();
        cityNode = registry->AddChildEntry(cityObject, "city", root, 0, nullptr);
        registry->AddChildEntry(&city, "funds", &Funds, root, 0, nullptr);
        registry->AddChildEntry(&city.lastName, "name", &Name, cityNode, 0, nullptr);
        registry->AddChildEntry(nullptr, "describe", &Describe, cityNode, 0, nullptr);
        lua = new cVXLua;
        lua->AddRef();
        lua->SetGameDataRegistry(registry);
        EXPECT_TRUE(lua->Open(kLua5LibAll));
    }
    ~VXLuaTest() override {
        lua->Close();
        lua->Release();
        registry->Release();
        cityObject->Release();
    }

    std::string Eval(const char* expression) {
        const std::string text = "__r = tostring(" + std::string(expression) + ")";
        if (lua->DoString(text.c_str()) != kLua5StatusOK)
            return "<error>";
        lua->GetGlobal("__r");
        std::string value = lua->ToString(-1) ? lua->ToString(-1) : "<nil>";
        lua->Pop(1);
        return value;
    }

    City city;
    cVX9GameDataRegistry* registry;
    cVXLua* lua;
    cJNUnknown* cityObject;
    uint32 root = 0;
    uint32 cityNode = 0;
};

TEST_F(VXLuaTest, TheExistingTreeIsMirroredAtOpen) {
    EXPECT_EQ(Eval("type(vx9game)"), "table");
    EXPECT_EQ(Eval("type(vx9game.city)"), "table");
    EXPECT_EQ(Eval("type(vx9game.funds)"), "function");
    EXPECT_EQ(Eval("type(vx9game.city.describe)"), "function");
    EXPECT_EQ(Eval("vx9game._e"), "nil") << "the root table has no entry link";
}

TEST_F(VXLuaTest, ValuesAreReadAndWrittenByCalls) {
    EXPECT_EQ(Eval("vx9game.funds()"), "250");
    EXPECT_EQ(Eval("vx9game.funds(1000)"), "1000") << "a write returns its argument";
    EXPECT_DOUBLE_EQ(city.funds, 1000.0);
    EXPECT_EQ(Eval("vx9game.city.name('Avenmoor')"), "Avenmoor");
    EXPECT_EQ(city.lastName, "Avenmoor");
    EXPECT_EQ(Eval("vx9game.city.name()"), "Avenmoor");
}

TEST_F(VXLuaTest, CallsPassNodeTablesAsTheirObjects) {
    // Outputs come in id order; ids with no parameter are not walked.
    ASSERT_EQ(lua->DoString("n, text, flag, extra = vx9game.city.describe(vx9game.city, 2)"), kLua5StatusOK);
    EXPECT_EQ(city.lastObject, cityObject);
    EXPECT_EQ(Eval("n"), "2");
    EXPECT_EQ(Eval("text"), "done");
    EXPECT_EQ(Eval("flag"), "true");
    EXPECT_EQ(Eval("extra"), "nil");
    ASSERT_EQ(lua->DoString("vx9game.city.describe(vx9game)"), kLua5StatusOK);
    EXPECT_EQ(city.lastObject, nullptr) << "the root table carries no object";
}

// An action that runs a script which calls another action: each call keeps its own arguments and
// hands back only its own results.
cVXLua* gNestingLua = nullptr;
bool RunsAScript(void*, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    cIKWVariant& first = (*in)[0];
    EXPECT_EQ(gNestingLua->DoString("inner = {vx9game.city.describe(1, 2, 3)}"), kLua5StatusOK);
    double kept = 0;
    first.GetValFloat64(kept);
    out->SetParameter(0, cJNVariant(kept));
    out->SetParameter(1, cJNVariant(int32(in->GetParameterCount())));
    return true;
}

TEST_F(VXLuaTest, AnActionThatRunsAScriptKeepsItsOwnParameters) {
    gNestingLua = lua;
    ASSERT_NE(registry->AddChildEntry(nullptr, "outer", &RunsAScript, root, 0, nullptr), 0u);
    ASSERT_EQ(lua->DoString("a, b, c, d = vx9game.outer(5)"), kLua5StatusOK);
    EXPECT_EQ(Eval("a"), "5") << "the outer action's argument is still its own";
    EXPECT_EQ(Eval("b"), "1");
    EXPECT_EQ(Eval("c"), "nil") << "nothing of the inner call's results comes back";
    EXPECT_EQ(Eval("d"), "nil");
    EXPECT_EQ(Eval("inner[1]"), "3");
    EXPECT_EQ(Eval("inner[2]"), "done");
    gNestingLua = nullptr;
}

// Keeps whatever a script writes and gives it back as it is.
bool Keep(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* kept = static_cast<cJNVariant*>(data);
    if (set)
        kept->CopyFrom(value);
    else
        value.CopyFrom(*kept);
    return true;
}

TEST_F(VXLuaTest, ValuesOfEveryLuaKindCrossBothWays) {
    cJNVariant kept;
    registry->AddChildEntry(&kept, "kept", &Keep, root, 0, nullptr);
    const struct {
        const char* write;
        const char* readBack;
    } cases[] = {
        {"vx9game.kept(true)", "vx9game.kept() == true"},
        {"vx9game.kept(false)", "vx9game.kept() == false"},
        {"vx9game.kept(vx9game.city)", "vx9game.kept() == vx9game.city"}, // the node's own table
        {"vx9game.kept(nil)", "vx9game.kept() == nil"},                   // a null object
        {"vx9game.kept(vx9game)", "vx9game.kept() == nil"}, // the root table carries no object
        {"vx9game.kept(print)", "vx9game.kept() == 0"},     // no variant for a function
    };
    for (const auto& c : cases) {
        ASSERT_EQ(lua->DoString(c.write), kLua5StatusOK) << c.write;
        EXPECT_EQ(Eval(c.readBack), "true") << c.write;
    }
    EXPECT_EQ(kept.GetType(), uint16(tagJNVariant::Float64));

    // An object the registry does not know reads as nil.
    cJNUnknown stranger;
    stranger.AddRef();
    kept.SetValUnknown(&stranger);
    EXPECT_EQ(Eval("vx9game.kept() == nil"), "true");
    kept.SetValUnknown(nullptr);
}

TEST_F(VXLuaTest, EntriesComeAndGoWhileOpen) {
    cJNUnknown* extra = new cJNUnknown;
    extra->AddRef();
    const uint32 unnamed = registry->AddChildEntry(extra, "", cityNode, 0, nullptr);
    ASSERT_NE(unnamed, 0u);
    lua->GetGlobal("vx9game");
    lua->PushString("city");
    lua->RawGet(-2);
    lua_pushlightuserdata(lua->GetContext(), reinterpret_cast<void*>(static_cast<uintptr_t>(unnamed)));
    lua->RawGet(-2);
    EXPECT_TRUE(lua->IsTable(-1)) << "an unnamed node is reached by its id";
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), unnamed);
    EXPECT_EQ(lua->ToDataRegistryNode(registry, -1), static_cast<cIKWUnknown*>(extra));
    lua->SetTop(0);

    ASSERT_EQ(lua->DoString("kept = vx9game.funds"), kLua5StatusOK);
    registry->RemoveChildEntry(static_cast<void*>(&city));
    EXPECT_EQ(Eval("vx9game.funds"), "nil");
    EXPECT_EQ(Eval("kept(5)"), "5") << "a closure of a removed entry returns its argument";
    EXPECT_EQ(Eval("kept()"), "nil");
    EXPECT_DOUBLE_EQ(city.funds, 250.0);

    // A new entry never takes the id a stale closure holds.
    City other;
    other.funds = 77;
    registry->AddChildEntry(&other, "funds", &Funds, root, 0, nullptr);
    EXPECT_EQ(Eval("kept()"), "nil");
    EXPECT_EQ(Eval("vx9game.funds()"), "77");

    registry->RemoveChildEntry(static_cast<cIKWUnknown*>(extra));
    extra->Release();
    registry->Shutdown();
    EXPECT_EQ(Eval("vx9game"), "nil");
}

TEST_F(VXLuaTest, RemovingAnEntryLeavesANamesakeThatTookItsNameInPlace) {
    // Names need not be unique: the newer namesake holds the field, and the older one going away
    // must not take it.
    City other;
    other.funds = 77;
    const uint32 olderValue = registry->GetEntryID(static_cast<void*>(&city));
    registry->AddChildEntry(&other, "funds", &Funds, root, 0, nullptr);
    ASSERT_EQ(Eval("vx9game.funds()"), "77");
    ASSERT_TRUE(registry->RemoveChildEntry(static_cast<void*>(&city)));
    EXPECT_FALSE(registry->IsValidEntry(olderValue));
    EXPECT_EQ(Eval("vx9game.funds()"), "77");

    cJNUnknown* second = new cJNUnknown;
    second->AddRef();
    const uint32 newerNode = registry->AddChildEntry(second, "city", root, 0, nullptr);
    registry->AddChildEntry(&other.lastName, "name", &Name, newerNode, 0, nullptr);
    ASSERT_EQ(Eval("type(vx9game.city.name)"), "function");
    ASSERT_TRUE(registry->RemoveChildEntry(static_cast<cIKWUnknown*>(cityObject)));
    EXPECT_EQ(Eval("type(vx9game.city)"), "table");
    EXPECT_EQ(Eval("vx9game.city.name('Tarrow')"), "Tarrow");
    EXPECT_EQ(other.lastName, "Tarrow");

    // The entry that holds the field still clears it as it goes.
    ASSERT_TRUE(registry->RemoveChildEntry(static_cast<cIKWUnknown*>(second)));
    EXPECT_EQ(Eval("vx9game.city"), "nil");
    ASSERT_TRUE(registry->RemoveChildEntry(static_cast<void*>(&other)));
    EXPECT_EQ(Eval("vx9game.funds"), "nil");
    second->Release();
}

// A child named as the entry link ("_e") must not take its parent's link: it is reached by its id,
// as an unnamed one is, and the parent table still stands for its node.
TEST_F(VXLuaTest, AChildNamedAsTheEntryLinkLeavesItsParentsLinkAlone) {
    cJNUnknown* child = new cJNUnknown;
    child->AddRef();
    const uint32 node = registry->AddChildEntry(child, kGameDataEntryLink, cityNode, 0, nullptr);
    int value = 0;
    const uint32 leaf = registry->AddChildEntry(&value, kGameDataEntryLink, &Funds, node, 0, nullptr);
    ASSERT_NE(node, 0u);
    ASSERT_NE(leaf, 0u);
    lua->GetGlobal("vx9game");
    lua->PushString("city");
    lua->RawGet(-2);
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), cityNode);
    lua_pushlightuserdata(lua->GetContext(), reinterpret_cast<void*>(static_cast<uintptr_t>(node)));
    lua->RawGet(-2);
    ASSERT_TRUE(lua->IsTable(-1));
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), node) << "the child's own link is kept as well";
    lua->SetTop(0);
    ASSERT_EQ(lua->DoString("vx9game.city.describe(vx9game.city)"), kLua5StatusOK);
    EXPECT_EQ(city.lastObject, cityObject);

    ASSERT_TRUE(registry->RemoveChildEntry(static_cast<cIKWUnknown*>(child)));
    lua->GetGlobal("vx9game");
    lua->PushString("city");
    lua->RawGet(-2);
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), cityNode) << "nor does its removal clear the link";
    lua->SetTop(0);
    child->Release();
}

TEST_F(VXLuaTest, GetNAndEntryIds) {
    ASSERT_EQ(lua->DoString("t = {10, 20, 30}"), kLua5StatusOK);
    lua->GetGlobal("t");
    EXPECT_EQ(lua->GetN(-1), 3);
    lua->PushNumber(4);
    EXPECT_EQ(lua->GetN(-1), 0);
    lua->SetTop(0);
    lua->GetGlobal("vx9game");
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), 0u);
    lua->PushString("city");
    lua->RawGet(-2);
    EXPECT_EQ(lua->ToDataRegistryEntryID(registry, -1), cityNode);
    EXPECT_EQ(lua->ToDataRegistryValue(registry, -1), nullptr);
    EXPECT_EQ(lua->GetTop(), 2);
    lua->SetTop(0);
}

TEST_F(VXLuaTest, ObjectModelFaces) {
    void* face = nullptr;
    ASSERT_TRUE(lua->QueryInterface(kIVXLuaIID, &face));
    EXPECT_EQ(face, static_cast<cIVXLua*>(lua));
    lua->Release();
    ASSERT_TRUE(lua->QueryInterface(kIKWLua5IID, &face));
    lua->Release();
    EXPECT_EQ(cVXLua::FromState(lua->GetContext()), lua);
}

} // namespace

namespace vxluamemory {

using luatest::FailingAllocator;

// A script object over the registry, quiet, whose memory comes through the failing allocator;
// not yet opened. The caller holds its reference.
cVXLua* NewLuaOver(cVX9GameDataRegistry* registry, FailingAllocator& allocator) {
    auto* lua = new cVXLua;
    lua->AddRef();
    lua->SetGameDataRegistry(registry);
    lua->SetAllocator(&FailingAllocator::Allocate, &allocator);
    lua->SetErrorReporter(nullptr, false);
    return lua;
}

bool LongText(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    if (set)
        return false;
    value.SetValString(cJNString(static_cast<std::string*>(data)->c_str()));
    return true;
}

bool ManyTexts(void* data, cIKWCommandParameterSet*, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    const std::string& base = *static_cast<std::string*>(data);
    for (uint32 i = 0; i < 30; ++i) {
        cJNVariant text;
        text.SetValString(cJNString((base + char('a' + i % 26)).c_str()));
        out->SetParameter(i, i % 2 ? cJNVariant(double(i)) : text);
    }
    return true;
}

// A value read and an action called while the state runs out of memory at each allocation of the
// call in turn: the call fails or succeeds, the stack is as the caller expects, and nothing the
// call held is left behind (the leak check at exit: the parameter sets, the registry's reference,
// the texts).
TEST(VXLuaMemoryTest, ValuesAndActionsRunOutOfMemoryAtEachStepAndLeaveNothingBehind) {
    std::string text(300, 'x');
    std::string base(200, 'y'); // each entry has data of its own
    auto* registry = new cVX9GameDataRegistry;
    registry->AddRef();
    const uint32 root = registry->GetRootNodeEntry();
    registry->AddChildEntry(&text, "long", &LongText, root, 0, nullptr);
    registry->AddChildEntry(&base, "many", &ManyTexts, root, 0, nullptr);
    FailingAllocator allocator;
    cVXLua* lua = NewLuaOver(registry, allocator);
    ASSERT_TRUE(lua->Open(kLua5LibAll));
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    const struct {
        const char* name;
        int32 results;
    } calls[] = {{"long", 1}, {"many", 30}};
    int refusals = 0;
    for (const auto& call : calls) {
        ASSERT_EQ(main->DoString((std::string("assert(vx9game.") + call.name + ")").c_str()), kLua5StatusOK);
        for (int64 step = 0; step < 400; ++step) {
            main->SetTop(0);
            main->GetGlobal("vx9game");
            main->PushString(call.name);
            main->GetTable(-2);
            main->Remove(1);
            allocator.refused = false;
            allocator.countdown = step;
            const int32 status = main->CallProtected(0, -1, 0, false);
            allocator.countdown = -1;
            if (status == kLua5StatusOK) {
                EXPECT_EQ(main->GetTop(), call.results) << call.name << " " << step;
            } else {
                EXPECT_TRUE(allocator.refused) << call.name << " " << step;
                EXPECT_TRUE(status == kLua5StatusMemory || status == kLua5StatusRunTime) << status;
                ASSERT_EQ(main->GetTop(), 1) << call.name << " " << step;
                EXPECT_STREQ(main->ToString(-1), "not enough memory") << call.name << " " << step;
            }
            if (!allocator.refused)
                break;
            ++refusals;
        }
    }
    EXPECT_GT(refusals, 2);
    main->SetTop(0);
    lua->Close();
    lua->Release();
    registry->Release();
}

// What the growing action adds each time: a node and a value under it, with names of their own.
struct Growth {
    cVX9GameDataRegistry* registry;
    std::vector<cJNUnknown*> nodes;
    std::vector<std::string> data; // one distinct data pointer per value
    int added = 0;
};

bool Grow(void* data, cIKWCommandParameterSet*, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    auto* growth = static_cast<Growth*>(data);
    auto* node = new cJNUnknown;
    node->AddRef();
    growth->nodes.push_back(node);
    const std::string name = "node_with_a_longer_name_" + std::to_string(growth->added);
    const uint32 id = growth->registry->AddChildEntry(node, name.c_str(), growth->registry->GetRootNodeEntry(), 0,
                                                      nullptr);
    growth->data.reserve(1000);
    growth->data.push_back(name);
    growth->registry->AddChildEntry(&growth->data.back(), ("value_" + name).c_str(), &LongText, id, 0, nullptr);
    ++growth->added;
    out->SetParameter(0, cJNVariant(int32(growth->added)));
    return true;
}

// An action that adds entries to the registry, called from a script thread while the state runs
// out of memory at each allocation in turn: the script's call fails or succeeds, the game goes
// on, and the mirror holds whole tables for the entries it holds.
TEST(VXLuaMemoryTest, EntriesAddedByAScriptsActionAsMemoryRunsOut) {
    auto* registry = new cVX9GameDataRegistry;
    registry->AddRef();
    Growth growth;
    growth.registry = registry;
    registry->AddChildEntry(&growth, "grow", &Grow, registry->GetRootNodeEntry(), 0, nullptr);
    FailingAllocator allocator;
    cVXLua* lua = NewLuaOver(registry, allocator);
    ASSERT_TRUE(lua->Open(kLua5LibAll));
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    ASSERT_EQ(main->DoString("function viaThread() "
                             "  local t = coroutine.create(function() return vx9game.grow() end) "
                             "  return coroutine.resume(t) end"),
              kLua5StatusOK);
    int refusals = 0;
    for (int round = 0; round < 40; ++round) {
        for (int64 step = 0; step < 200; ++step) {
            main->SetTop(0);
            main->GetGlobal("viaThread");
            allocator.refused = false;
            allocator.countdown = step;
            main->CallProtected(0, 0, 0, true);
            allocator.countdown = -1;
            EXPECT_EQ(main->GetTop(), 0);
            if (!allocator.refused)
                break;
            ++refusals;
        }
    }
    EXPECT_GT(refusals, 40);
    // Every node the mirror holds is a table that links its entry; every value a function.
    ASSERT_EQ(main->DoString("for k, v in pairs(vx9game) do "
                             "  if type(k) == 'string' and k:find('^node_') then "
                             "    assert(type(v) == 'table' and v._e, k) "
                             "    local f = v['value_' .. k] "
                             "    if f then assert(type(f) == 'function') f() end "
                             "  end "
                             "end"),
              kLua5StatusOK);
    lua->Close();
    lua->Release();
    registry->Release();
    for (cJNUnknown* node : growth.nodes)
        node->Release();
}

} // namespace vxluamemory

namespace vxluamemory {

bool Takes(void*, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    out->SetParameter(0, cJNVariant(int32(in->GetParameterCount())));
    return true;
}

// An action given a long text and then a table while the state runs out of memory at each
// allocation in turn: reading the table's entry link must not fail past the text already taken,
// the parameter sets and the registry's reference (the leak check at exit). With no node under
// the root the link's name is not otherwise alive, so the reading makes it anew.
TEST(VXLuaMemoryTest, ActionArgumentsReadAsMemoryRunsOut) {
    auto* registry = new cVX9GameDataRegistry;
    registry->AddRef();
    registry->AddChildEntry(nullptr, "takes", &Takes, registry->GetRootNodeEntry(), 0, nullptr);
    FailingAllocator allocator;
    cVXLua* lua = NewLuaOver(registry, allocator);
    ASSERT_TRUE(lua->Open(kLua5LibAll));
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    ASSERT_EQ(main->DoString("text = string.rep('t', 200) table_arg = {} "
                             "function go() return vx9game.takes(text, table_arg, text) end"),
              kLua5StatusOK);
    int refusals = 0;
    for (int64 step = 0; step < 200; ++step) {
        main->SetTop(0);
        ASSERT_EQ(main->DoString("collectgarbage('collect')"), kLua5StatusOK);
        main->SetTop(0);
        main->GetGlobal("go");
        allocator.refused = false;
        allocator.countdown = step;
        const int32 status = main->CallProtected(0, -1, 0, false);
        allocator.countdown = -1;
        if (status == kLua5StatusOK) {
            ASSERT_EQ(main->GetTop(), 1);
            EXPECT_EQ(main->ToNumber(-1), 3);
        } else {
            EXPECT_TRUE(allocator.refused) << step;
            EXPECT_EQ(main->GetTop(), 1) << step;
        }
        if (!allocator.refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0);
    main->SetTop(0);
    lua->Close();
    lua->Release();
    // The registry's last reference: nothing else holds it.
    EXPECT_EQ(registry->Release(), 0u);
}

} // namespace vxluamemory

namespace vxluamemory {

// A node of the registry with many child nodes, none of them in the mirror (the state had no
// memory when they came), and an action that removes it.
struct Pruning {
    cVX9GameDataRegistry* registry = nullptr;
    cJNUnknown* branch = nullptr;
    std::vector<cJNUnknown*> leaves;
};

bool Prune(void* data, cIKWCommandParameterSet*, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    auto* pruning = static_cast<Pruning*>(data);
    out->SetParameter(0, cJNVariant(pruning->registry->RemoveChildEntry(static_cast<cIKWUnknown*>(pruning->branch))));
    return true;
}

// Removing a branch the mirror never held, from a script's action while the state runs out of
// memory at each allocation in turn: forgetting the branch's tables must not need memory (the
// leak check at exit sees what an error raised from inside the registry's walk leaves behind).
TEST(VXLuaMemoryTest, ABranchTheMirrorNeverHeldIsRemovedAsMemoryRunsOut) {
    auto* registry = new cVX9GameDataRegistry;
    registry->AddRef();
    Pruning pruning;
    pruning.registry = registry;
    registry->AddChildEntry(&pruning, "prune", &Prune, registry->GetRootNodeEntry(), 0, nullptr);
    FailingAllocator allocator;
    cVXLua* lua = NewLuaOver(registry, allocator);
    ASSERT_TRUE(lua->Open(kLua5LibAll));
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    ASSERT_EQ(main->DoString("function go() return vx9game.prune() end"), kLua5StatusOK);
    int refusals = 0;
    for (int64 step = 0; step < 400; ++step) {
        pruning.branch = new cJNUnknown;
        pruning.branch->AddRef();
        allocator.countdown = 0;
        const uint32 branch = registry->AddChildEntry(pruning.branch, "branch", registry->GetRootNodeEntry(), 0, nullptr);
        allocator.countdown = -1;
        ASSERT_NE(branch, 0u);
        for (int i = 0; i < 64; ++i) {
            auto* leaf = new cJNUnknown;
            leaf->AddRef();
            pruning.leaves.push_back(leaf);
            registry->AddChildEntry(leaf, ("leaf" + std::to_string(i)).c_str(), branch, 0, nullptr);
        }
        main->SetTop(0);
        main->GetGlobal("go");
        allocator.refused = false;
        allocator.countdown = step;
        main->CallProtected(0, 0, 0, true);
        allocator.countdown = -1;
        EXPECT_EQ(main->GetTop(), 0);
        registry->RemoveChildEntry(static_cast<cIKWUnknown*>(pruning.branch));
        EXPECT_FALSE(registry->IsValidEntry(branch)) << step;
        pruning.branch->Release();
        for (cJNUnknown* leaf : pruning.leaves)
            leaf->Release();
        pruning.leaves.clear();
        if (!allocator.refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(main->DoString("assert(vx9game.branch == nil)"), kLua5StatusOK);
    lua->Close();
    lua->Release();
    registry->Release();
}

} // namespace vxluamemory
