// Occupants for the model maker's tests and benchmarks: buildings, flora and props that name
// their models through the model-key property, a placeable object that keeps its models and masks,
// and a view whose visible area a test sets. Everything the background loader's worker reaches
// (reference counts, the placeable object's masks and model count) is atomic, as in the game.
#pragma once

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "util/text/jn_string.h"

namespace makertest {

// The starter models' group and instances (box house, tree, sign post).
inline constexpr uint32 kStarterGroup = 0x6B0D4A00;
inline constexpr uint32 kHouse = 1, kTree = 2, kSignPost = 3;

class MakerPlaceable final : public cIVX93DPlaceableObject {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return refs.fetch_add(1) + 1; }
    uint32 Release() override {
        const uint32 before = refs.fetch_sub(1);
        if (before == 1) {
            delete this;
            return 0;
        }
        return before - 1;
    }
    uint32 GetModelCount() const override { return count.load(); }
    uint32 GetModels(cIKWUnknown** out, uint32 capacity) const override {
        const uint32 n = std::min<uint32>(capacity, static_cast<uint32>(models.size()));
        std::copy(models.begin(), models.begin() + n, out);
        return n;
    }
    void SetVisibility(bool v) override { visible = v; }
    bool IsVisible() const override { return visible; }
    bool AddModel(cIKWUnknown* model) override {
        if (!model)
            return false;
        models.push_back(model); // before its reference, as the game's placeable objects hold it
        model->AddRef();
        count = static_cast<uint32>(models.size());
        ++made;
        return true;
    }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    void RemoveAll() override {
        std::vector<cIKWUnknown*> old;
        old.swap(models);
        count = 0;
        for (cIKWUnknown* m : old)
            m->Release();
        zooms = 0;
        rotations = 0;
    }
    uint32 GetRotationsCreatedFor() const override { return rotations.load(); }
    void SetRotationsCreatedFor(uint32 mask) override { rotations = mask; }
    uint32 GetZoomLevelsCreatedFor() const override { return zooms.load(); }
    void SetZoomLevelsCreatedFor(uint32 mask) override { zooms = mask; }
    ~MakerPlaceable() {
        for (cIKWUnknown* m : models)
            m->Release();
    }

    std::vector<cIKWUnknown*> models;
    std::atomic<uint32> count{0}, zooms{0}, rotations{0}, refs{0};
    bool visible = false;
    uint32 made = 0;
};

// An occupant of one kind at a position, a cell or two wide, with its kind's shared properties.
class MakerOccupant final : public cIVX9Occupant {
public:
    MakerOccupant(uint32 type, cIVXPropertyHolder* properties, float x, float z, float halfSize)
        : mType(type), mProperties(properties), mX(x), mZ(z), mHalf(halfSize) {
        mProperties->AddRef();
    }
    ~MakerOccupant() {
        if (mPlaceable)
            mPlaceable->Release();
        mProperties->Release();
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (mQueriesRunOutOfMemory)
            throw std::bad_alloc();
        if (iid == kIVX9BuildingOccupantIID && mType == kVX9OccupantTypeBuilding) {
            *out = static_cast<cIVX9BuildingOccupant*>(&mBuilding);
            AddRef();
            return true;
        }
        if (iid != kIVX9OccupantIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9Occupant*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return mRefs.fetch_add(1) + 1; }
    uint32 Release() override {
        const uint32 before = mRefs.fetch_sub(1);
        if (before == 1) {
            delete this;
            return 0;
        }
        return before - 1;
    }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsInitialized() const override { return true; }
    cIVXPropertyHolder* AsPropertyHolder() override { return mProperties; }
    uint32 GetType() const override { return mType; }
    void GetPosition(float out[3]) const override {
        out[0] = mX;
        out[1] = 0.0f;
        out[2] = mZ;
    }
    void SetPosition(const float in[3]) override {
        mX = in[0];
        mZ = in[2];
    }
    void GetBoundingBox(float mn[3], float mx[3]) const override {
        mn[0] = mX - mHalf, mn[1] = 0.0f, mn[2] = mZ - mHalf;
        mx[0] = mX + mHalf, mx[1] = 8.0f, mx[2] = mZ + mHalf;
    }
    void GetBoundingCityCells(VX9Rect<int32>& cells) const override {
        cells = VX9Rect<int32>(static_cast<int32>((mX - mHalf) / 16.0f), static_cast<int32>((mZ - mHalf) / 16.0f),
                               static_cast<int32>((mX + mHalf - 0.001f) / 16.0f),
                               static_cast<int32>((mZ + mHalf - 0.001f) / 16.0f));
    }
    void SetRemovalFlags(int32) override {}
    void UnsetRemovalFlags(int32) override {}
    bool CanRemove(int32) const override { return true; }
    void PostOccupantMessage(uint32, uint32) override {}
    int32 GetHighlight() const override { return mHighlight; }
    void SetHighlight(int32 level, bool) override { mHighlight = level; }
    void SetVisibility(bool visible, bool) override { visible ? SetFlag(0x4) : ClearFlag(0x4); }
    cIVX93DPlaceableObject* GetPlaceableObject() const override { return mPlaceable; }
    cIVX93DPlaceableObject* GetOrCreatePlaceableObject() override {
        if (!mPlaceable) {
            mPlaceable = new MakerPlaceable;
            mPlaceable->AddRef();
        }
        return mPlaceable;
    }
    void SetPlaceableObject(cIVX93DPlaceableObject*) override {}
    bool IsOccupantGroup(uint32) const override { return false; }
    void AddOccupantGroup(uint32) override {}
    bool GetOccupantGroups(std::set<uint32>&) const override { return false; }
    bool GetOccupantManagerBBox(uint8 out[4]) const override {
        std::copy(mBox, mBox + 4, out);
        return true;
    }
    void SetOccupantManagerBBox(const uint8 in[4]) override { std::copy(in, in + 4, mBox); }
    bool GetLotTag(uint32&) const override { return false; }
    void SetLotTag(uint32) override {}
    void SetFlag(uint32 bits) override { mFlags |= bits; }
    void SetAllFlags(uint32 flags) override { mFlags = flags; }
    void ClearFlag(uint32 bits) override { mFlags &= ~bits; }
    bool IsFlagSet(uint32 bits) const override { return (mFlags & bits) != 0; }
    uint32 GetFlags() const override { return mFlags; }

    MakerPlaceable* placeable() const { return mPlaceable; }
    void SetCompletion(float c) { mBuilding.completion = c; }
    void SetOrientation(int32 o) { mBuilding.orientation = o; }
    // Asked for an interface, the occupant runs out of memory (as a look at its models can).
    std::atomic<bool> mQueriesRunOutOfMemory{false};

private:
    // The building face of a building occupant: completion and orientation.
    class BuildingFace final : public cIVX9BuildingOccupant {
    public:
        explicit BuildingFace(MakerOccupant* o) : owner(o) {}
        bool QueryInterface(uint32 iid, void** out) override { return owner->QueryInterface(iid, out); }
        uint32 AddRef() override { return owner->AddRef(); }
        uint32 Release() override { return owner->Release(); }
        cIVX9Occupant* AsOccupant() override { return owner; }
        uint32 GetBuildingType() const override { return 0; }
        void SetBuildingType(uint32) override {}
        int32 GetBuildingAge() const override { return 0; }
        void SetBuildingAge(int32) override {}
        void SetBoundingBox(const float*, const float*) override {}
        const VX9Percentage& GetCompletionPercent() const override { return completion; }
        void SetCompletionPercent(const VX9Percentage& p) override { completion = p; }
        const BuildingProfile& GetBuildingProfile() const override { return profile; }
        const cJNString& GetBuildingName() const override { return name; }
        const cJNString& GetExemplarName() const override { return name; }
        int32 GetOrientation() const override { return orientation; }
        bool SetOrientation(int32 o) override {
            orientation = o;
            return true;
        }
        bool IsLit() const override { return false; }
        bool SetLit(bool) override { return false; }
        void SetName(const cIKWString&) override {}
        bool GetName(cIKWString&) const override { return false; }

        MakerOccupant* owner;
        VX9Percentage completion{1.0f};
        int32 orientation = 0;
        BuildingProfile profile;
        cJNString name;
    };
    BuildingFace mBuilding{this};

    std::atomic<uint32> mRefs{0};
    uint32 mType;
    cIVXPropertyHolder* mProperties;
    float mX, mZ, mHalf;
    MakerPlaceable* mPlaceable = nullptr;
    std::atomic<uint32> mFlags{0x4};
    int32 mHighlight = 0;
    uint8 mBox[4] = {};
};

// The view: a visible ground rectangle in cells a test moves, at a zoom and rotation.
class MakerView final : public cIVX9ModelMakerView {
public:
    bool IsAvailable() const override { return available; }
    void GetZoomAndRotation(int32& z, int32& r) const override {
        z = zoom;
        r = rotation;
    }
    bool GetVisibleGroundRect(float rect[4]) const override {
        rect[0] = cells.left * 16.0f;
        rect[1] = cells.top * 16.0f;
        rect[2] = (cells.right + 1) * 16.0f;
        rect[3] = (cells.bottom + 1) * 16.0f;
        return true;
    }
    bool GetCentreGroundPoint(float point[2]) const override {
        point[0] = (cells.left + cells.right + 1) * 8.0f;
        point[1] = (cells.top + cells.bottom + 1) * 8.0f;
        return true;
    }
    float GetWorldToScreenScale() const override { return 4.0f; }
    uint32 GetViewportWidth() const override { return 1024; }

    bool available = true;
    int32 zoom = 2, rotation = 0;
    VX9Rect<int32> cells{10, 10, 20, 20};
};

// An array property of u32 words.
inline void AddWords(cVXPropertyHolder& holder, uint32 id, const std::vector<uint32>& words) {
    cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
    p->RefUint32(words.data(), static_cast<uint32>(words.size()));
    holder.AddProperty(static_cast<cIVXProperty*>(p.get()), false);
}

// The properties of an occupant kind that shows one starter model at every zoom.
inline cVXPropertyHolder* KindProperties(uint32 model) {
    auto* h = new cVXPropertyHolder;
    h->AddRef();
    AddWords(*h, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, model});
    return h;
}

} // namespace makertest
