// Model keys from exemplar properties: the LOD table, rotation variants, the six layouts and the
// record list, and the questions about an occupant's orientation, state and model class.
#include "render/maker/vx9_model_maker_utility.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"

std::atomic<int32> cVX9ModelMakerUtility::nModelLODOffset{0};

const int32 cVX9ModelMakerUtility::nModelLODFromZoom[3][5] = {
    {0, 1, 2, 3, 4},
    {0, 1, 2, 3, 3},
    {0, 0, 1, 2, 3},
};

namespace {

// Words of a layout by its id, as they follow each other inside a record of the list.
uint32 ModelKeyLayoutLength(uint32 id) {
    switch (id) {
    case kVX9ModelKeySingle:
    case kVX9ModelKeyBase:
        return 3;
    case kVX9ModelKeyTable:
        return 30;
    case kVX9ModelKeyPerLevel:
        return 5;
    default:
        return 0;
    }
}

uint32 ModelKeyWordAt(const std::vector<uint32>& values, uint64 position) {
    return position < values.size() ? values[static_cast<size_t>(position)] : 0;
}

// The prop's state through its own interface, 0 when it answers none.
uint32 ModelKeyPropState(cIVX9Occupant* occupant) {
    cIVX9PropOccupant* prop = nullptr;
    if (!occupant->QueryInterface(kIVX9PropOccupantIID, reinterpret_cast<void**>(&prop)))
        return 0;
    const uint32 state = prop->GetState();
    prop->Release();
    return state;
}

// Whether the model-class list applies to the prop by its state (props without 0x4A70D491).
bool ModelClassesByState(cIVX9Occupant* occupant) {
    return occupant->GetType() == kVX9OccupantTypeProp &&
           !cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyStatesInOneModel);
}

} // namespace

int32 cVX9ModelMakerUtility::LevelForZoom(int32 zoom) {
    const int32 row = std::clamp<int32>(nModelLODOffset.load(std::memory_order_relaxed), 0, 2);
    return nModelLODFromZoom[row][std::clamp<int32>(zoom, 0, 4)];
}

int32 cVX9ModelMakerUtility::RotationVariant(int32 rotation, int32 orientation, bool ignoreOrientation) {
    const int64 v = 3 * static_cast<int64>(rotation) + (ignoreOrientation ? 0 : orientation);
    return static_cast<int32>(((v % 4) + 4) % 4);
}

uint32 cVX9ModelMakerUtility::GetModelInstanceID(const std::vector<uint32>& values, uint32 propertyId, uint32 start,
                                                 int32 zoom, int32 rotation, int32 orientation,
                                                 bool ignoreOrientation, uint32* type, uint32* group) {
    const uint32 base = propertyId;
    if (ModelKeyLayoutLength(base) == 0) {
        if (type)
            *type = 0;
        if (group)
            *group = 0;
        return 0;
    }
    if (type)
        *type = ModelKeyWordAt(values, uint64(start));
    if (group)
        *group = ModelKeyWordAt(values, uint64(start) + 1);
    const int32 level = LevelForZoom(zoom);
    const int32 variant = RotationVariant(rotation, orientation, ignoreOrientation);
    const uint64 first = uint64(start) + 2;
    switch (base) {
    case kVX9ModelKeySingle:
        return ModelKeyWordAt(values, first);
    case kVX9ModelKeyBase: {
        const uint32 b = ModelKeyWordAt(values, first);
        return b == 0 ? 0 : GetModelProperty1Instance(b, level, variant);
    }
    case kVX9ModelKeyTable:
        return ModelKeyWordAt(values, first + uint64(level) * 4 + uint64(variant));
    case kVX9ModelKeyPerLevel:
        return ModelKeyWordAt(values, first + uint64(level));
    default:
        return 0;
    }
}

void cVX9ModelMakerUtility::GetAllModelInstanceIDs(std::vector<uint32>& ids, std::vector<float>* offsets,
                                                   const cIVXPropertyHolder* holder, bool alternate, int32 zoom,
                                                   int32 rotation, int32 orientation, bool ignoreOrientation,
                                                   uint32 stateKey, uint32* type, uint32* group) {
    ids.clear();
    if (offsets)
        offsets->clear();
    if (holder == nullptr)
        return;
    uint32 zoomMask = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyModelZoomMask, zoomMask) &&
        (zoom < 0 || zoom > 31 || (zoomMask & (1u << zoom)) == 0))
        return;
    const uint32 shift = alternate ? kVX9ModelKeyAlternateOffset : 0;
    std::vector<uint32> values;
    auto pushZeroOffsets = [&] {
        if (offsets)
            offsets->insert(offsets->end(), {0.0f, 0.0f, 0.0f});
    };
    for (uint32 id : {kVX9ModelKeySingle, kVX9ModelKeyBase, kVX9ModelKeyTable, kVX9ModelKeyPerLevel}) {
        if (!holder->HasProperty(id + shift))
            continue;
        cVXPropertyHelp::GetPropertyValue(holder, id + shift, values);
        ids.push_back(GetModelInstanceID(values, id, 0, zoom, rotation, orientation, ignoreOrientation, type, group));
        pushZeroOffsets();
        return;
    }
    if (holder->HasProperty(kVX9ModelKeyRecords + shift)) {
        cVXPropertyHelp::GetPropertyValue(holder, kVX9ModelKeyRecords + shift, values);
        size_t pos = 0;
        while (values.size() - pos >= 5) {
            const uint32 state = values[pos];
            const int32 x = static_cast<int32>(values[pos + 1]);
            const int32 y = static_cast<int32>(values[pos + 2]);
            const int32 z = static_cast<int32>(values[pos + 3]);
            const uint32 layout = values[pos + 4];
            const uint32 length = ModelKeyLayoutLength(layout);
            const size_t at = pos + 5;
            if (length == 0 || values.size() - at < length)
                break;
            if (state == stateKey) {
                ids.push_back(GetModelInstanceID(values, layout, static_cast<uint32>(at), zoom, rotation, orientation,
                                                 ignoreOrientation, type, group));
                if (offsets)
                    offsets->insert(offsets->end(), {x / 65536.0f, y / 65536.0f, z / 65536.0f});
            }
            pos = at + length;
        }
        return;
    }
    if (holder->HasProperty(kVX9ModelKeyStateBase + shift)) {
        cVXPropertyHelp::GetPropertyValue(holder, kVX9ModelKeyStateBase + shift, values);
        const uint32 id = GetModelInstanceID(values, kVX9ModelKeyBase, 0, zoom, rotation, orientation,
                                             ignoreOrientation, type, group);
        ids.push_back(id + (stateKey << 16));
        pushZeroOffsets();
    }
}

void cVX9ModelMakerUtility::GetAllModelInstanceIDs(std::vector<uint32>& ids, std::vector<float>* offsets,
                                                   cIVX9Occupant* occupant, int32 zoom, int32 rotation,
                                                   int32 orientation, bool ignoreOrientation, uint32 stateKey,
                                                   uint32* type, uint32* group) {
    GetAllModelInstanceIDs(ids, offsets, occupant ? occupant->AsPropertyHolder() : nullptr,
                           occupant && occupant->IsFlagSet(kVX9OccupantFlagNetworkProp), zoom, rotation, orientation,
                           ignoreOrientation, stateKey, type, group);
}

uint32 cVX9ModelMakerUtility::GetModelInstanceID(cIVX9Occupant* occupant, int32 zoom, int32 rotation,
                                                 int32 orientation, bool ignoreOrientation, uint32* type,
                                                 uint32* group) {
    std::vector<uint32> ids;
    GetAllModelInstanceIDs(ids, nullptr, occupant, zoom, rotation, orientation, ignoreOrientation, 0, type, group);
    return ids.empty() ? 0 : ids.front();
}

void cVX9ModelMakerUtility::GetOccupantOrientationAndState(cIVX9Occupant* occupant, uint32& state,
                                                           int32& orientation) {
    state = 0;
    orientation = 0;
    if (occupant == nullptr)
        return;
    void* face = nullptr;
    if (occupant->QueryInterface(kIVX9BuildingOccupantIID, &face)) {
        auto* b = static_cast<cIVX9BuildingOccupant*>(face);
        orientation = b->GetOrientation();
        b->Release();
    } else if (occupant->QueryInterface(kIVX9PropOccupantIID, &face)) {
        auto* p = static_cast<cIVX9PropOccupant*>(face);
        orientation = p->GetOrientation();
        state = p->GetState();
        p->Release();
    } else if (occupant->QueryInterface(kIVX9FloraOccupantIID, &face)) {
        auto* f = static_cast<cIVX9FloraOccupant*>(face);
        orientation = static_cast<int32>(f->GetOrientation());
        state = static_cast<uint32>(f->GetState());
        f->Release();
    } else if (occupant->QueryInterface(kIVX9FoundationOccupantIID, &face)) {
        auto* f = static_cast<cIVX9FoundationOccupant*>(face);
        orientation = f->GetOrientation();
        f->Release();
    }
}

uint32 cVX9ModelMakerUtility::GetOccupantModelClass(cIVX9Occupant* occupant) {
    if (occupant == nullptr)
        return 0;
    std::vector<uint32> classes;
    if (!cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kVX9PropertyModelClasses, classes) ||
        classes.empty())
        return 0;
    if (!ModelClassesByState(occupant))
        return classes.front();
    const uint32 state = ModelKeyPropState(occupant);
    if (classes.size() == 1)
        return state == 0 ? classes.front() : 0;
    if (classes.size() % 2 != 0)
        return 0;
    for (size_t i = 0; i < classes.size(); i += 2)
        if (classes[i] == state)
            return classes[i + 1];
    return 0;
}

bool cVX9ModelMakerUtility::HasOccupantModelClass(cIVX9Occupant* occupant, const uint32* classes, uint32 count) {
    if (occupant == nullptr || classes == nullptr)
        return false;
    std::vector<uint32> list;
    if (!cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kVX9PropertyModelClasses, list) ||
        list.empty())
        return false;
    std::vector<uint32> candidates;
    if (!ModelClassesByState(occupant) || list.size() == 1) {
        candidates.push_back(list.front());
    } else if (list.size() % 2 == 0) {
        for (size_t i = 1; i < list.size(); i += 2)
            candidates.push_back(list[i]);
    }
    for (uint32 i = 0; i < count; ++i)
        if (std::find(candidates.begin(), candidates.end(), classes[i]) != candidates.end())
            return true;
    return false;
}

bool cVX9ModelMakerUtility::HasProperty(cIVX9Occupant* occupant, uint32 id) {
    cIVXPropertyHolder* holder = occupant ? occupant->AsPropertyHolder() : nullptr;
    return holder != nullptr && holder->HasProperty(id);
}

bool cVX9ModelMakerUtility::OccupantUsesBuildingStyleModels(cIVX9Occupant* occupant) {
    if (HasProperty(occupant, kVX9PropertyProceduralModel))
        return false;
    for (uint32 id : {kVX9ModelKeyBase, kVX9ModelKeySingle, kVX9ModelKeyTable, kVX9ModelKeyPerLevel,
                      kVX9ModelKeyRecords})
        if (HasProperty(occupant, id))
            return true;
    return false;
}

bool cVX9ModelMakerUtility::FoundationOccupantUsesBuildingStyleModels(cIVX9Occupant* occupant) {
    return !HasProperty(occupant, kVX9PropertyProceduralModel) &&
           !HasProperty(occupant, kVX9PropertyFoundationTextures1);
}

cIY3DModelInstance* cVX9ModelMakerUtility::MakeModelInstance(uint32 type, uint32 group, uint32 instance) {
    cIKWPersistResourceManager* resources = QP::spRM;
    if (!resources)
        return nullptr;
    cJNAutoRefCount<cIY3DResModel> model;
    if (!resources->GetResource(cKWPersistResourceKey(type, group, instance), kIY3DResModelIID, model.AsPPVoidParam(), 0,
                                nullptr) ||
        !model)
        return nullptr;
    cIY3DModelInstance* made = nullptr;
    if (!model->GetModelInstance(0, &made))
        return nullptr;
    return made;
}
