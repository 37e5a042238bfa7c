// A placeable object for the occupant tests: keeps its models (one reference each) in order, its
// visibility and its creation masks.
#pragma once

#include <algorithm>
#include <vector>

#include "occupants/vx9_placeable_object.h"

namespace occtest {

class TestPlaceable final : public cIVX93DPlaceableObject {
public:
    ~TestPlaceable() { RemoveAll(); }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0 && owned) {
            delete this;
            return 0;
        }
        return refs;
    }
    uint32 GetModelCount() const override { return static_cast<uint32>(models.size()); }
    uint32 GetModels(cIKWUnknown** out, uint32 count) const override {
        const uint32 n = std::min<uint32>(count, GetModelCount());
        std::copy(models.begin(), models.begin() + n, out);
        return n;
    }
    bool AddModel(cIKWUnknown* model) override {
        if (!model || std::find(models.begin(), models.end(), model) != models.end())
            return false;
        model->AddRef();
        models.push_back(model);
        ++added;
        return true;
    }
    bool RemoveModel(cIKWUnknown* model) override {
        auto it = std::find(models.begin(), models.end(), model);
        if (it == models.end())
            return false;
        models.erase(it);
        model->Release();
        return true;
    }
    void RemoveAll() override {
        std::vector<cIKWUnknown*> old;
        old.swap(models);
        for (cIKWUnknown* m : old)
            m->Release();
    }
    void SetVisibility(bool v) override { visible = v; }
    uint32 GetRotationsCreatedFor() const override { return rotations; }
    void SetRotationsCreatedFor(uint32 mask) override { rotations = mask; }
    void SetZoomLevelsCreatedFor(uint32 mask) override { zooms = mask; }

    // A new heap object that deletes itself at its last release, with one reference for the caller.
    static cIVX93DPlaceableObject* Make() {
        auto* p = new TestPlaceable;
        p->owned = true;
        p->AddRef();
        return p;
    }

    std::vector<cIKWUnknown*> models;
    bool visible = false;
    uint32 rotations = 0, zooms = 0;
    uint32 added = 0; // models ever added
    uint32 refs = 0;
    bool owned = false;
};

} // namespace occtest
