// The dynamic pass draws again the lists it gathered in an earlier frame while nothing they depend
// on has changed: each frame's draws must still be those of a renderer that gathers afresh, after
// moves, removals, insertions, class changes, sort values changed unasked, highlights and a moved
// view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/renderer/render_world.h"

using rendertest::BoxModel;
using rendertest::kDynamicModel;
using rendertest::RenderWorld;

namespace {

// The models of one world, each with a name, and the order in which a frame draws them.
struct NamedModels {
    std::vector<cJNAutoRefCount<BoxModel>> models;
    std::vector<std::string> names;

    // Draws one frame; the names in the order of the draws, then those drawn highlighted, marked
    // with '*'.
    std::vector<std::string> Frame(RenderWorld& world) {
        std::vector<std::string> order;
        std::vector<int> highlights;
        for (size_t i = 0; i < models.size(); ++i) {
            models[i]->onDraw = [&order, name = names[i]] { order.push_back(name); };
            highlights.push_back(models[i]->highlightDraws);
        }
        world.renderer->Draw();
        for (size_t i = 0; i < models.size(); ++i) {
            models[i]->onDraw = nullptr;
            if (models[i]->highlightDraws != highlights[i])
                order.push_back(names[i] + "*");
        }
        return order;
    }
};

// A model's whole state as the test sets it, so that a fresh world can be given the same.
struct ModelState {
    std::string name;
    float x, z;
    int32 properties;
    uint32 sortValue;
    uint8 highlight;
};

cJNAutoRefCount<BoxModel> Make(RenderWorld& world, const ModelState& s) {
    auto m = world.Box(s.x, s.z, 6, 10, s.properties);
    m->sortValue = s.sortValue;
    VX9DrawAttributes a;
    a.highlight = s.highlight;
    m->SetDrawAttributes(a);
    return m;
}

// The draws of a world that starts with these models and draws its first frame.
std::vector<std::string> FreshFrame(const std::vector<ModelState>& states, const cY3DVector3& target,
                                    int32 rotation) {
    RenderWorld fresh;
    if (rotation != 0)
        EXPECT_TRUE(fresh.control->SetRotation(rotation));
    EXPECT_TRUE(fresh.control->SetViewTargetPosition(target));
    NamedModels named;
    for (const ModelState& s : states) {
        named.models.push_back(Make(fresh, s));
        named.names.push_back(s.name);
        fresh.renderer->InsertModel(named.models.back().get());
    }
    return named.Frame(fresh);
}

// What one step of the test left: the models and view as a fresh world is given them, and the
// draws of the world that lived through the steps, in that frame and in the next.
struct StepRecord {
    std::string what;
    std::vector<ModelState> states;
    cY3DVector3 target;
    int32 rotation;
    std::vector<std::string> drawn, drawnAfter;
};

// The world that lives through the steps; the renderer's globals allow one world at a time, so the
// fresh worlds are made once it is gone.
std::vector<StepRecord> LiveThroughTheSteps() {
    std::vector<StepRecord> records;
    RenderWorld world;
    const cY3DVector3 start = world.control->GetViewTargetPosition();
    // Dynamic models (drawn back to front) and opaque ones (0: neither dynamic nor kept in the
    // picture; drawn by sort value, then front to back), each at its own depth.
    std::vector<ModelState> states = {
        {"a", 2000, 2000, kDynamicModel, 0, 0}, {"b", 2030, 2010, kDynamicModel, 0, 0},
        {"c", 2060, 2040, kDynamicModel, 0, 0}, {"p", 2010, 2070, 0, 5, 0},
        {"q", 2070, 2000, 0, 3, 0},
    };
    NamedModels named;
    for (const ModelState& s : states) {
        named.models.push_back(Make(world, s));
        named.names.push_back(s.name);
        EXPECT_TRUE(world.renderer->InsertModel(named.models.back().get()));
    }
    auto at = [&](const std::string& name) -> size_t {
        for (size_t i = 0; i < named.names.size(); ++i)
            if (named.names[i] == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    };
    auto stateOf = [&](const std::string& name) -> ModelState& {
        for (ModelState& s : states)
            if (s.name == name)
                return s;
        ADD_FAILURE() << name;
        return states.front();
    };
    cY3DVector3 target = start;
    int32 rotation = 0;

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing changed", [] {}},
        {"a dynamic model moved behind the others",
         [&] {
             stateOf("c").x = 1940;
             stateOf("c").z = 1950;
             BoxModel* c = named.models[at("c")].get();
             c->bounds = cY3DBoundingBox(1937, 0, 1947, 1943, 10, 1953);
             world.renderer->MoveModel(c);
         }},
        {"one removed, one inserted",
         [&] {
             world.renderer->RemoveModel(named.models[at("b")].get());
             const size_t b = at("b");
             named.models.erase(named.models.begin() + std::ptrdiff_t(b));
             named.names.erase(named.names.begin() + std::ptrdiff_t(b));
             std::erase_if(states, [](const ModelState& s) { return s.name == "b"; });
             states.push_back({"d", 2090, 2090, kDynamicModel, 0, 0});
             named.models.push_back(Make(world, states.back()));
             named.names.push_back("d");
             world.renderer->InsertModel(named.models.back().get());
         }},
        {"an opaque model's sort value changed unasked",
         [&] {
             stateOf("q").sortValue = 9;
             named.models[at("q")]->sortValue = 9;
         }},
        {"a model highlighted",
         [&] {
             stateOf("a").highlight = 1;
             BoxModel* a = named.models[at("a")].get();
             VX9DrawAttributes attributes = a->GetDrawAttributes();
             attributes.highlight = 1;
             a->SetDrawAttributes(attributes);
             world.renderer->ChangeModel(a, 1);
         }},
        {"an opaque model made dynamic",
         [&] {
             stateOf("p").properties = kDynamicModel;
             BoxModel* p = named.models[at("p")].get();
             p->properties = kDynamicModel;
             world.renderer->ChangeModel(p, 5);
         }},
        {"the view turned",
         [&] {
             rotation = 1;
             EXPECT_TRUE(world.control->SetRotation(rotation));
             EXPECT_TRUE(world.control->SetViewTargetPosition(target));
         }},
        {"the view moved so far that some models left it",
         [&] {
             target = start + world.control->GetRight() * 400.0f;
             EXPECT_TRUE(world.control->SetViewTargetPosition(target));
         }},
    };
    for (const Step& step : steps) {
        step.change();
        StepRecord r{step.what, states, target, rotation, {}, {}};
        r.drawn = named.Frame(world);
        r.drawnAfter = named.Frame(world);
        records.push_back(r);
    }
    return records;
}

TEST(RendererDynamicLists, EveryFrameDrawsWhatAFreshGatheringWould) {
    const std::vector<StepRecord> records = LiveThroughTheSteps();
    std::vector<std::string> last;
    for (const StepRecord& r : records) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.drawn, FreshFrame(r.states, r.target, r.rotation));
        EXPECT_EQ(r.drawnAfter, r.drawn) << "the frame after, with nothing changed";
        EXPECT_NE(r.drawn, last) << "the change shows in the order";
        last = r.drawn;
    }
}

} // namespace
