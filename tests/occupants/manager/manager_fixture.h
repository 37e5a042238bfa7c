// The occupant manager tests' world: a started manager over a 1024 x 1024 city on the occupant
// world's message server, and occupants whose bounding box the test sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_world.h"
#include "occupants/vx9_occupant.h"

namespace mgrtest {

class BoxOccupant : public cVX9Occupant {
public:
    explicit BoxOccupant(uint32 type = kVX9OccupantTypeProp) { mType = type; }
    void SetBox(float x0, float z0, float x1, float z1, float y0 = 0.0f, float y1 = 10.0f) {
        const float box[6] = {x0, y0, z0, x1, y1, z1};
        std::copy(box, box + 6, mBox);
    }
    void GetBoundingBox(float min[3], float max[3]) const override {
        std::copy(mBox, mBox + 3, min);
        std::copy(mBox + 3, mBox + 6, max);
    }
    float mBox[6] = {};
};

inline cJNAutoRefCount<BoxOccupant> Make(float x0, float z0, float x1, float z1,
                                         uint32 type = kVX9OccupantTypeProp) {
    cJNAutoRefCount<BoxOccupant> o(new BoxOccupant(type));
    o->SetBox(x0, z0, x1, z1);
    return o;
}

// The object's reference count.
template <typename T> uint32 Refs(T* object) {
    const uint32 count = object->AddRef();
    object->Release();
    return count - 1;
}

inline std::vector<uint8> BoxOf(cIVX9Occupant* o) {
    uint8 box[4] = {};
    if (!o->GetOccupantManagerBBox(box))
        return {};
    return {box[0], box[1], box[2], box[3]};
}

class ManagerWorld : public occtest::OccupantWorld {
protected:
    ManagerWorld() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(1024.0f, 1024.0f);
        manager->Init();
    }
    ~ManagerWorld() override { manager->Release(); }

    // The list query's result as a vector; the list's references are given back.
    std::vector<cIVX9Occupant*> InBox(const float* lo, const float* hi, cIVX9OccupantFilter* filter = nullptr,
                                      uint32 max = 0xFFFFFFFF) {
        tVX9OccupantList list;
        manager->GetOccupantsByBBox(list, lo, hi, filter, max);
        std::vector<cIVX9Occupant*> out(list.begin(), list.end());
        manager->ReleaseOccupantList(list);
        return out;
    }
    std::vector<cIVX9Occupant*> InCells(const int32* lo, const int32* hi,
                                        cIVX9OccupantFilter* filter = nullptr) {
        tVX9OccupantList list;
        manager->GetOccupantsByOccupantManagerCells(list, lo, hi, filter, 0xFFFFFFFF);
        std::vector<cIVX9Occupant*> out(list.begin(), list.end());
        manager->ReleaseOccupantList(list);
        return out;
    }

    // The reference count once the posted messages (which hold references) are delivered.
    template <typename T> uint32 Held(T* object) {
        Deliver();
        return Refs(object);
    }

    cVX9OccupantManager* manager = nullptr;
};

} // namespace mgrtest
