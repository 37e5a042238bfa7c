// The game-data registry: entries, lookups, exchange and call, removal, walks and listeners.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "script/registry/vx9_game_data_registry.h"
#include "util/data/jn_variant.h"

namespace {

// A registry listener as an object of its own; each kind below says what it does with the news.
class RegistryEar : public cIVX9GameDataRegistryNotificationTarget, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
};

// Records every notification as "kind:id".
class Listener : public RegistryEar {
public:
    void OnGameDataRegistryNotification(cIVX9GameDataRegistry*, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override {
        seen.push_back(std::to_string(int(type)) + ":" + std::to_string(id));
    }
    std::vector<std::string> seen;
};

class MessageListener : public cIKWMessageTarget2, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        EXPECT_EQ(message->GetType(), kMsgGameDataRegistryNotification);
        seen.push_back(std::to_string(standard->GetData2()) + ":" + std::to_string(standard->GetData3()));
        return true;
    }
    std::vector<std::string> seen;
};

struct Game {
    float funds = 10.5f;
    uint32 population = 7;
    int calls = 0;
};

bool ReadFunds(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* game = static_cast<Game*>(data);
    if (set)
        return value.GetValFloat32(game->funds);
    value.SetValFloat32(game->funds);
    return true;
}

bool Act(void* data, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out, cIVX9GameDataRegistry*) {
    cJNVariant result;
    result.SetValSint32(int32(in ? in->GetParameterCount() : 0));
    out->SetParameter(0, result);
    return true;
}

bool Collect(uint32 id, void* context) {
    static_cast<std::vector<uint32>*>(context)->push_back(id);
    return true;
}

class GameDataRegistryTest : public ::testing::Test {
protected:
    GameDataRegistryTest() {
        registry = new cVX9GameDataRegistry;
        registry->AddRef();
    }
    ~GameDataRegistryTest() override { registry->Release(); }

    cIKWUnknown* NewObject() {
        objects.push_back(new cJNUnknown);
        objects.back()->AddRef();
        return objects.back();
    }
    void TearDown() override {
        for (cJNUnknown* o : objects)
            o->Release();
    }

    std::vector<uint32> Children(uint32 id) {
        std::vector<uint32> ids;
        registry->VisitImmediateChildren(id, &Collect, &ids);
        return ids;
    }

    cVX9GameDataRegistry* registry;
    std::vector<cJNUnknown*> objects;
    Game game;
};

TEST_F(GameDataRegistryTest, TheRootExistsFromTheStart) {
    const uint32 root = registry->GetRootNodeEntry();
    ASSERT_NE(root, 0u);
    EXPECT_TRUE(registry->IsNodeEntry(root));
    EXPECT_STREQ(registry->GetEntryName(root)->ToChar(), "__root__");
    EXPECT_EQ(registry->GetParentNodeEntry(root), 0u);
    EXPECT_FALSE(registry->RemoveChildEntry(registry->GetNode(root)));
    EXPECT_EQ(registry->GetEntryName(0), nullptr);
    EXPECT_EQ(registry->GetServiceID(), kVX9GameDataRegistryServiceID);
}

TEST_F(GameDataRegistryTest, ChildrenAreNodesNewestFirstThenValuesOldestFirst) {
    const uint32 root = registry->GetRootNodeEntry();
    const uint32 n1 = registry->AddChildEntry(NewObject(), "n1", root, 0, nullptr);
    const uint32 n2 = registry->AddChildEntry(NewObject(), "n2", root, 0, nullptr);
    const uint32 v1 = registry->AddChildEntry(&game.funds, "v1", &ReadFunds, root, 0, nullptr);
    const uint32 v2 = registry->AddChildEntry(&game.population, "v2", &nsIVX9GameDataRegistry::GenericValueExchnageFuncUint32,
                                              root, 0, nullptr);
    EXPECT_EQ(Children(root), (std::vector<uint32>{n2, n1, v1, v2}));
    std::vector<uint32> order;
    registry->VisitBreadthFirst(root, &Collect, &order);
    EXPECT_EQ(order, (std::vector<uint32>{root, n2, n1, v1, v2}));
}

// Collects the ids it visits and stops the walk after limit of them.
struct StopAfter {
    size_t limit;
    std::vector<uint32> seen;
};
bool CollectUntil(uint32 id, void* context) {
    auto* stop = static_cast<StopAfter*>(context);
    stop->seen.push_back(id);
    return stop->seen.size() < stop->limit;
}

TEST_F(GameDataRegistryTest, WalksVisitInTheirOrderAndStopWhenTold) {
    const uint32 root = registry->GetRootNodeEntry();
    const uint32 n1 = registry->AddChildEntry(NewObject(), "n1", root, 0, nullptr);
    const uint32 n2 = registry->AddChildEntry(NewObject(), "n2", root, 0, nullptr);
    const uint32 v = registry->AddChildEntry(&game.funds, "v", &ReadFunds, root, 0, nullptr);
    const uint32 m = registry->AddChildEntry(NewObject(), "m", n1, 0, nullptr);
    using Walk = bool (cVX9GameDataRegistry::*)(uint32, tGameDataVisit, void*);
    const struct {
        const char* name;
        Walk walk;
        std::vector<uint32> order;
    } walks[] = {
        {"breadth first", &cVX9GameDataRegistry::VisitBreadthFirst, {root, n2, n1, v, m}},
        {"depth first", &cVX9GameDataRegistry::VisitDepthFirst, {root, n2, n1, m, v}},
        {"breadth first reverse", &cVX9GameDataRegistry::VisitBreadthFirstReverse, {n2, m, n1, v, root}},
    };
    for (const auto& w : walks) {
        std::vector<uint32> order;
        EXPECT_TRUE((registry->*w.walk)(root, &Collect, &order)) << w.name;
        EXPECT_EQ(order, w.order) << w.name;
        StopAfter stop{2, {}};
        EXPECT_FALSE((registry->*w.walk)(root, &CollectUntil, &stop)) << w.name;
        EXPECT_EQ(stop.seen, std::vector<uint32>(w.order.begin(), w.order.begin() + 2)) << w.name;
        order.clear();
        EXPECT_TRUE((registry->*w.walk)(0, &Collect, &order)) << w.name;
        EXPECT_TRUE(order.empty()) << w.name;
    }
    StopAfter stop{1, {}};
    EXPECT_FALSE(registry->VisitImmediateChildren(root, &CollectUntil, &stop));
    EXPECT_EQ(stop.seen, std::vector<uint32>{n2});
    EXPECT_TRUE(Children(v).empty()) << "a value has no children to visit";
}

TEST_F(GameDataRegistryTest, ContextsBelongToTheirEntries) {
    const uint32 root = registry->GetRootNodeEntry();
    int mark = 0;
    const uint32 v = registry->AddChildEntry(&game.funds, "v", &ReadFunds, root, 0, &mark);
    EXPECT_EQ(registry->GetEntryContext(v), &mark);
    EXPECT_TRUE(registry->SetEntryContext(v, &game));
    EXPECT_EQ(registry->GetEntryContext(v), &game);
    EXPECT_FALSE(registry->SetEntryContext(0, &mark));
    EXPECT_EQ(registry->GetEntryContext(0), nullptr);
}

TEST_F(GameDataRegistryTest, AddingIsIdempotentForNodesAndRefusedForKnownData) {
    Listener* listener = new Listener;
    listener->AddRef();
    registry->AddNotificationTarget(listener);
    listener->seen.clear();
    const uint32 root = registry->GetRootNodeEntry();
    cIKWUnknown* object = NewObject();
    const uint32 id = registry->AddChildEntry(object, "a", root, 0, nullptr);
    EXPECT_EQ(registry->AddChildEntry(object, "again", root, 0, nullptr), id);
    EXPECT_EQ(listener->seen.size(), 1u);
    const uint32 value = registry->AddChildEntry(&game, "v", &ReadFunds, root, 0, nullptr);
    ASSERT_NE(value, 0u);
    EXPECT_EQ(registry->AddChildEntry(&game, "v", &ReadFunds, root, 0, nullptr), 0u) << "data already used";
    EXPECT_EQ(registry->AddChildEntry(&game.population, "under value", &ReadFunds, value, 0, nullptr), 0u);
    EXPECT_EQ(registry->AddChildEntry(NewObject(), "under value", value, 0, nullptr), 0u);
    // Actions without data of their own are keyed by their ids.
    const uint32 a1 = registry->AddChildEntry(nullptr, "act", &Act, id, 0, nullptr);
    const uint32 a2 = registry->AddChildEntry(nullptr, "act", &Act, root, 0, nullptr);
    EXPECT_NE(a1, 0u);
    EXPECT_NE(a2, 0u);
    EXPECT_NE(registry->GetValue(a1), registry->GetValue(a2));
    EXPECT_TRUE(registry->CheckEntryFlags(a1, kGameDataEntryCall));
    EXPECT_FALSE(registry->CheckEntryFlags(value, kGameDataEntryCall));
    registry->RemoveNotificationTarget(listener);
    listener->Release();
}

TEST_F(GameDataRegistryTest, ExchangeAndCall) {
    const uint32 root = registry->GetRootNodeEntry();
    const uint32 funds = registry->AddChildEntry(&game, "funds", &ReadFunds, root, 0, nullptr);
    const uint32 pop = registry->AddChildEntry(&game.population, "pop",
                                               &nsIVX9GameDataRegistry::GenericValueExchnageFuncUint32, root,
                                               kGameDataEntryReadOnly, nullptr);
    const uint32 act = registry->AddChildEntry(nullptr, "act", &Act, root, 0, nullptr);
    cJNVariant value;
    EXPECT_TRUE(registry->DoValueExchange(funds, value, false));
    EXPECT_FLOAT_EQ(value.GetValFloat32(), 10.5f);
    value.SetValFloat64(99.0);
    EXPECT_TRUE(registry->DoValueExchange(funds, value, true));
    EXPECT_FLOAT_EQ(game.funds, 99.0f);
    value.SetValUint32(1);
    EXPECT_FALSE(registry->DoValueExchange(pop, value, true)) << "read-only";
    EXPECT_EQ(game.population, 7u);
    EXPECT_FALSE(registry->DoValueExchange(act, value, false)) << "an action is not exchanged";
    EXPECT_FALSE(registry->DoValueExchange(root, value, false));
    cKWCommandParameterSet in, out;
    in.AddRef();
    out.AddRef();
    in.AppendParameter(cJNVariant(1.0));
    in.AppendParameter(cJNVariant(2.0));
    EXPECT_TRUE(registry->DoValueCall(act, &in, &out));
    EXPECT_EQ(out.GetParameter(0)->GetValSint32(), 2);
    EXPECT_FALSE(registry->DoValueCall(funds, &in, &out));
    EXPECT_FALSE(registry->DoValueCall(0, &in, &out));
}

TEST_F(GameDataRegistryTest, AScriptNumberTheFieldCannotHoldLeavesTheFieldAlone) {
    // A script's numbers are doubles: cut to a field's low bits, 2^32 + 5 was stored as 5 and
    // not-a-number as 0, and the exchange reported success. From -2^31 up a 32-bit field takes the
    // number's 32 bits (-1 is 4294967295), as the command readers do.
    const uint32 root = registry->GetRootNodeEntry();
    uint32 wide = 7;
    uint8 narrow = 7;
    const uint32 w = registry->AddChildEntry(&wide, "w", &nsIVX9GameDataRegistry::GenericValueExchnageFuncUint32,
                                             root, 0, nullptr);
    const uint32 n = registry->AddChildEntry(&narrow, "n", &nsIVX9GameDataRegistry::GenericValueExchnageFuncUint8,
                                             root, 0, nullptr);
    const struct {
        double value;
        bool wide, narrow;
    } cases[] = {{std::nan(""), false, false}, {INFINITY, false, false}, {-INFINITY, false, false},
                 {-1.0, true, false},          {256.0, true, false},     {2147483648.0, true, false},
                 {4294967296.0, false, false}, {4294967301.0, false, false}, {1e300, false, false},
                 {0.5, true, true},            {-0.5, true, true},       {200.9, true, true},
                 {-2147483648.0, true, false}, {-2147483649.0, false, false}};
    for (const auto& c : cases) {
        wide = 7;
        narrow = 7;
        cJNVariant value(c.value);
        EXPECT_EQ(registry->DoValueExchange(w, value, true), c.wide) << c.value;
        EXPECT_EQ(registry->DoValueExchange(n, value, true), c.narrow) << c.value;
        EXPECT_EQ(wide, c.wide ? static_cast<uint32>(static_cast<int64>(c.value)) : 7u) << c.value;
        EXPECT_EQ(narrow, c.narrow ? static_cast<uint8>(c.value) : 7) << c.value;
    }
}

TEST_F(GameDataRegistryTest, RemovingANodeRemovesItsSubtreeChildrenFirst) {
    Listener* listener = new Listener;
    listener->AddRef();
    const uint32 root = registry->GetRootNodeEntry();
    cIKWUnknown* object = NewObject();
    const uint32 node = registry->AddChildEntry(object, "node", root, 0, nullptr);
    const uint32 a = registry->AddChildEntry(&game.funds, "a", &ReadFunds, node, 0, nullptr);
    const uint32 b = registry->AddChildEntry(&game.population, "b", &ReadFunds, node, 0, nullptr);
    registry->AddNotificationTarget(listener);
    listener->seen.clear();
    EXPECT_TRUE(registry->RemoveChildEntry(object));
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"2:" + std::to_string(a), "2:" + std::to_string(b),
                                                        "2:" + std::to_string(node)}));
    for (uint32 id : {node, a, b})
        EXPECT_FALSE(registry->IsValidEntry(id));
    EXPECT_FALSE(registry->RemoveChildEntry(object));
    // Ids of removed entries are never handed out again.
    const uint32 fresh = registry->AddChildEntry(&game.funds, "a", &ReadFunds, root, 0, nullptr);
    EXPECT_GT(fresh, node);
    EXPECT_GT(fresh, b);
    registry->RemoveNotificationTarget(listener);
    listener->Release();
}

TEST_F(GameDataRegistryTest, ANewListenerLearnsTheTreeRootFirst) {
    const uint32 root = registry->GetRootNodeEntry();
    const uint32 n = registry->AddChildEntry(NewObject(), "n", root, 0, nullptr);
    registry->AddChildEntry(NewObject(), "m", n, 0, nullptr);
    registry->AddChildEntry(&game.funds, "f", &ReadFunds, n, 0, nullptr);
    registry->AddChildEntry(&game.population, "p", &ReadFunds, root, 0, nullptr);
    Listener* listener = new Listener;
    listener->AddRef();
    EXPECT_TRUE(registry->AddNotificationTarget(listener));
    ASSERT_EQ(listener->seen.size(), 5u);
    EXPECT_EQ(listener->seen[0], "3:" + std::to_string(root));
    for (const std::string& s : listener->seen)
        EXPECT_EQ(s.substr(0, 2), "3:");
    EXPECT_FALSE(registry->AddNotificationTarget(listener));

    MessageListener* messages = new MessageListener;
    messages->AddRef();
    EXPECT_TRUE(registry->AddNotificationTarget(messages));
    EXPECT_EQ(messages->seen, listener->seen);

    // Shutdown: one type-1 notification, the root stays alone.
    listener->seen.clear();
    messages->seen.clear();
    registry->Shutdown();
    EXPECT_EQ(listener->seen, std::vector<std::string>{"1:0"});
    EXPECT_EQ(messages->seen, std::vector<std::string>{"1:0"});
    EXPECT_TRUE(Children(root).empty());
    EXPECT_FALSE(registry->RemoveNotificationTarget(listener)) << "listeners were let go";
    listener->Release();
    messages->Release();
}

TEST_F(GameDataRegistryTest, HelpersRegisterNodesByIdentityAndTypedFields) {
    cIKWUnknown* owner = NewObject();
    using nsIVX9GameDataRegistry::AddNode;
    const uint32 node = AddNode<cIKWUnknown, cIKWUnknown>(owner, "owner", nullptr, 0, nullptr, registry);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(registry->GetParentNodeEntry(node), registry->GetRootNodeEntry());
    const uint32 pop = nsIVX9GameDataRegistry::AddValue(&game.population, "pop", owner, 0, nullptr, registry);
    const uint32 funds = nsIVX9GameDataRegistry::AddValue(&game.funds, "funds", owner, 0, nullptr, registry);
    uint8 level = 3;
    const uint32 lvl = nsIVX9GameDataRegistry::AddValue(&level, "level", owner, 0, nullptr, registry);
    cJNVariant value;
    ASSERT_TRUE(registry->DoValueExchange(pop, value, false));
    EXPECT_EQ(value.GetValUint32(), 7u);
    value.SetValFloat64(4.0);
    EXPECT_TRUE(registry->DoValueExchange(lvl, value, true));
    EXPECT_EQ(level, 4);
    ASSERT_TRUE(registry->DoValueExchange(funds, value, false));
    EXPECT_FLOAT_EQ(value.GetValFloat32(), 10.5f);
    cIKWUnknown* stranger = NewObject();
    EXPECT_EQ(nsIVX9GameDataRegistry::AddValue(&game, "x", &ReadFunds, stranger, 0, nullptr, registry), 0u)
        << "an owner without a node adds nothing";
    const uint32 orphan = nsIVX9GameDataRegistry::AddNode<cIKWUnknown, cIKWUnknown>(NewObject(), "y", stranger, 0,
                                                                                      nullptr, registry);
    EXPECT_EQ(orphan, 0u);
}

} // namespace

namespace {

// Told that an entry under `doomed` is going, adds a value and a node under that same node, the
// way an owner that republishes its data on a change would.
class Republisher : public RegistryEar {
public:
    void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override {
        if (type == cIVX9GameDataRegistry::kEntryAdded)
            ++live;
        if (type != cIVX9GameDataRegistry::kEntryRemoved)
            return;
        --live;
        if (id != trigger)
            return;
        addedValue = registry->AddChildEntry(data, "late", &ReadFunds, doomed, 0, nullptr);
        addedNode = registry->AddChildEntry(object, "lateNode", doomed, 0, nullptr);
    }
    uint32 doomed = 0;
    uint32 trigger = 0;
    void* data = nullptr;
    cIKWUnknown* object = nullptr;
    uint32 addedValue = 0;
    uint32 addedNode = 0;
    int live = 0; // entries told as added and not yet as removed
};

} // namespace

TEST_F(GameDataRegistryTest, EntriesAddedUnderANodeBeingRemovedDoNotOutliveIt) {
    const uint32 root = registry->GetRootNodeEntry();
    cIKWUnknown* owner = NewObject();
    cIKWUnknown* late = NewObject();
    const uint32 node = registry->AddChildEntry(owner, "owner", root, 0, nullptr);
    const uint32 child = registry->AddChildEntry(&game.funds, "funds", &ReadFunds, node, 0, nullptr);
    auto* listener = new Republisher;
    listener->AddRef();
    listener->doomed = node;
    listener->trigger = child;
    listener->data = &game.population;
    listener->object = late;
    registry->AddNotificationTarget(listener);

    EXPECT_TRUE(registry->RemoveChildEntry(owner));
    EXPECT_FALSE(registry->IsValidEntry(node));
    // Whatever the registry made of the late additions, it holds no entry that its listeners were
    // told of and never told gone, and no id it answers names a dead entry.
    EXPECT_EQ(listener->live, 1); // the root
    for (uint32 id : {listener->addedValue, listener->addedNode})
        EXPECT_TRUE(id == 0 || registry->IsValidEntry(id)) << id;
    const uint32 nodeId = registry->GetEntryID(late);
    EXPECT_TRUE(nodeId == 0 || registry->IsValidEntry(nodeId));
    const uint32 valueId = registry->GetEntryID(static_cast<void*>(&game.population));
    EXPECT_TRUE(valueId == 0 || registry->IsValidEntry(valueId));

    // The data and the object can be published again, and are.
    const uint32 again = registry->AddChildEntry(&game.population, "population", &ReadFunds, root, 0, nullptr);
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(registry->IsValidEntry(again));
    const uint32 againNode = registry->AddChildEntry(late, "late", root, 0, nullptr);
    EXPECT_NE(againNode, 0u);
    EXPECT_TRUE(registry->IsNodeEntry(againNode));
    registry->RemoveNotificationTarget(listener);
    listener->Release();
}

namespace {

// Told that `trigger` is going, publishes `object` again under `parent`, the way an owner that
// moves its data elsewhere on a change would.
class Mover : public RegistryEar {
public:
    void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override {
        if (type == cIVX9GameDataRegistry::kEntryRemoved && id == trigger)
            moved = registry->AddChildEntry(object, "moved", parent, 0, nullptr);
    }
    uint32 trigger = 0;
    uint32 parent = 0;
    cIKWUnknown* object = nullptr;
    uint32 moved = 0;
};

} // namespace

// A node published again elsewhere while its own removal, or its parent's, is under way is not
// answered with the id that goes with the removal: it is refused, and can be published once the
// removal is over.
TEST_F(GameDataRegistryTest, ANodePublishedAgainAsItIsRemovedIsNotAnsweredWithItsDyingId) {
    const uint32 root = registry->GetRootNodeEntry();
    cIKWUnknown* owner = NewObject();
    cIKWUnknown* part = NewObject();
    cIKWUnknown* sibling = NewObject();
    enum Trigger { kOwner, kSibling };
    struct Case {
        const char* what;
        Trigger trigger;
        cIKWUnknown* object;
    } cases[] = {
        {"the node itself, told of its own removal", kOwner, owner},
        {"a child node, told of its parent's removal", kOwner, part},
        {"a child node, told of a sibling's removal before its own", kSibling, part},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32 node = registry->AddChildEntry(owner, "owner", root, 0, nullptr);
        ASSERT_NE(registry->AddChildEntry(part, "part", node, 0, nullptr), 0u);
        // The sibling, added last, is told of first.
        const uint32 other = registry->AddChildEntry(sibling, "sibling", node, 0, nullptr);
        ASSERT_NE(other, 0u);
        auto* mover = new Mover;
        mover->AddRef();
        mover->trigger = c.trigger == kOwner ? node : other;
        mover->parent = root;
        mover->object = c.object;
        registry->AddNotificationTarget(mover);
        EXPECT_TRUE(registry->RemoveChildEntry(owner));
        EXPECT_FALSE(registry->IsValidEntry(node));
        EXPECT_TRUE(mover->moved == 0 || registry->IsValidEntry(mover->moved)) << mover->moved;
        const uint32 found = registry->GetEntryID(c.object);
        EXPECT_TRUE(found == 0 || registry->IsValidEntry(found)) << found;
        registry->RemoveNotificationTarget(mover);
        mover->Release();
        // Once the removal is over the object is published as any other.
        const uint32 again = registry->AddChildEntry(c.object, "again", root, 0, nullptr);
        EXPECT_TRUE(registry->IsNodeEntry(again));
        EXPECT_TRUE(registry->RemoveChildEntry(c.object));
    }
}

namespace {

// Counts the removals it is told of, checking that each names an entry still there; told that
// `trigger` is going, removes `also` in turn, the way an owner that takes its whole node away once
// any of its entries goes would.
class CascadingRemover : public RegistryEar {
public:
    void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override {
        if (type != cIVX9GameDataRegistry::kEntryRemoved)
            return;
        ++told[id];
        if (!registry->IsValidEntry(id))
            ++toldGone;
        if (id == trigger && also != nullptr)
            registry->RemoveChildEntry(std::exchange(also, nullptr));
    }
    uint32 trigger = 0;
    cIKWUnknown* also = nullptr;
    std::map<uint32, int> told;
    int toldGone = 0;
};

} // namespace

// A listener that, told of a removal, removes the node under way or one above it: every entry that
// goes is told gone once, while it is still there, and nothing of the removed nodes is left.
TEST_F(GameDataRegistryTest, ARemovalStartedByAListenerDuringAnotherTellsEachEntryOnce) {
    const uint32 root = registry->GetRootNodeEntry();
    enum Which { kTheNode, kItsParent };
    for (Which which : {kTheNode, kItsParent}) {
        SCOPED_TRACE(which == kTheNode ? "the node being removed" : "the node above it");
        cIKWUnknown* top = NewObject();
        cIKWUnknown* owner = NewObject();
        cIKWUnknown* part = NewObject();
        const uint32 topId = registry->AddChildEntry(top, "top", root, 0, nullptr);
        const uint32 node = registry->AddChildEntry(owner, "owner", topId, 0, nullptr);
        const uint32 sub = registry->AddChildEntry(part, "part", node, 0, nullptr);
        const uint32 value = registry->AddChildEntry(&game.funds, "funds", &ReadFunds, node, 0, nullptr);
        const uint32 sibling = registry->AddChildEntry(&game.population, "population", &ReadFunds, topId, 0, nullptr);
        auto* remover = new CascadingRemover;
        remover->AddRef();
        remover->trigger = sub; // told first: nodes come before values, children before parents
        remover->also = which == kTheNode ? owner : top;
        registry->AddNotificationTarget(remover);
        EXPECT_TRUE(registry->RemoveChildEntry(owner));
        registry->RemoveNotificationTarget(remover);
        std::vector<uint32> gone{sub, value, node};
        if (which == kItsParent)
            gone.insert(gone.end(), {sibling, topId});
        for (uint32 id : gone) {
            EXPECT_EQ(remover->told[id], 1) << id;
            EXPECT_FALSE(registry->IsValidEntry(id)) << id;
        }
        EXPECT_EQ(remover->told.size(), gone.size());
        EXPECT_EQ(remover->toldGone, 0);
        EXPECT_EQ(registry->GetEntryID(owner), 0u);
        EXPECT_EQ(registry->GetEntryID(part), 0u);
        EXPECT_EQ(registry->GetEntryID(static_cast<void*>(&game.funds)), 0u);
        remover->Release();
        if (which == kTheNode)
            EXPECT_TRUE(registry->RemoveChildEntry(top));
    }
}

namespace {

// Keeps the entries it was told of as added and not yet as removed.
class Census : public RegistryEar {
public:
    void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override {
        if (type == cIVX9GameDataRegistry::kEntryAdded)
            live.insert(id);
        else if (type == cIVX9GameDataRegistry::kEntryRemoved)
            live.erase(id);
        if (type == cIVX9GameDataRegistry::kEntryRemoved && id == trigger && late != nullptr)
            registry->AddNotificationTarget(late);
    }
    uint32 trigger = 0;
    Census* late = nullptr;
    std::set<uint32> live;
};

} // namespace

// A listener added while a removal is under way (a panel told of the removal that opens another
// one) is told of the entries there are: not of those already told gone, and of the rest as they go.
TEST_F(GameDataRegistryTest, AListenerAddedDuringARemovalKnowsTheEntriesThatStay) {
    const uint32 root = registry->GetRootNodeEntry();
    cIKWUnknown* owner = NewObject();
    const uint32 node = registry->AddChildEntry(owner, "owner", root, 0, nullptr);
    const uint32 sub = registry->AddChildEntry(NewObject(), "part", node, 0, nullptr);
    registry->AddChildEntry(&game.funds, "funds", &ReadFunds, node, 0, nullptr);
    const uint32 kept = registry->AddChildEntry(&game.population, "population", &ReadFunds, root, 0, nullptr);
    cJNAutoRefCount<Census> first(new Census), late(new Census);
    first->trigger = sub;
    first->late = late.get();
    registry->AddNotificationTarget(first.get());
    EXPECT_TRUE(registry->RemoveChildEntry(owner));
    EXPECT_EQ(first->live, (std::set<uint32>{root, kept}));
    EXPECT_EQ(late->live, (std::set<uint32>{root, kept}));
    registry->RemoveNotificationTarget(first.get());
    registry->RemoveNotificationTarget(late.get());
}
