#include "develop/configurations/vx9_lot_configuration.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kTemplateExemplarType = 0x10;
constexpr uint32 kTemplateName = 0x20;
constexpr uint32 kTemplateFormat = 0x88EDC789;
constexpr uint32 kTemplateSize = 0x88EDC790;
constexpr uint32 kTemplateFamilies = 0x88EDC791;
constexpr uint32 kTemplateSlopeBeforeFoundation = 0x88EDC792;
constexpr uint32 kTemplateMaxSlope = 0xE99B068C;
constexpr uint32 kTemplateMinSlope = 0x699B08A4;
constexpr uint32 kTemplateGrowthStage = 0x27812837;
constexpr uint32 kTemplateWater = 0x89136440;
constexpr uint32 kTemplateZones = 0x88EDC793;
constexpr uint32 kTemplateWealths = 0x88EDC795;
constexpr uint32 kTemplatePurposes = 0x88EDC796;
constexpr uint32 kTemplateConstruction = 0xE99B068D;
constexpr uint32 kTemplateFoundation = 0x88FCD877;
constexpr uint32 kTemplateWalls = 0x88EDC798;
constexpr uint32 kTemplateFences = 0x88EDC797;
constexpr uint32 kTemplateRoads = 0x4A4A88F0;

// Tags for the objects of format-1 templates: one counter for the program.
uint32 NextTemplateObjectTag() {
    static uint32 next = [] {
        uint32 seed = 0;
        if (cIKWCOM* com = KWCOM(); !com || !com->CreateGuid(&seed))
            seed = 0x6A000000;
        return seed;
    }();
    return next++;
}

int32 TemplateFixed(float v) {
    const double scaled = double(v) * 65536.0;
    return static_cast<int32>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

template <size_t N> void ReadTemplateBits(const cIVXPropertyHolder* holder, uint32 id, std::bitset<N>& bits) {
    std::vector<uint8> values;
    if (cVXPropertyHelp::GetPropertyValue(holder, id, values))
        for (uint8 v : values)
            if (v < N)
                bits.set(v);
}

template <size_t N> void WriteTemplateBits(cIVXPropertyHolder* holder, uint32 id, const std::bitset<N>& bits) {
    std::vector<uint8> values;
    for (size_t i = 0; i < N; ++i)
        if (bits[i])
            values.push_back(static_cast<uint8>(i));
    cVXPropertyHelp::SetPropertyValue(holder, id, values);
}

} // namespace

bool cVX9LotConfiguration::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9LotConfigurationIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX9LotConfiguration*>(this);
    AddRef();
    return true;
}

uint32 cVX9LotConfiguration::Release() {
    if (mRefs < 2) {
        mRefs = 1;
        delete this;
        return 0;
    }
    return --mRefs;
}

bool cVX9LotConfiguration::Shutdown() {
    mID = 0;
    mName.clear();
    mWidth = mDepth = 0;
    mFamilies.clear();
    mMaxSlope = 90.0f;
    mMinSlope = 0.0f;
    mMaxSlopeBeforeFoundation = 90.0f;
    mGrowthStage = 1;
    mWater = false;
    mZones.reset();
    mWealths.reset();
    mPurposes.reset();
    mDoConstruction = false;
    mRequiredRoads = 8;
    mObjects.clear();
    mWalls.clear();
    mFences.clear();
    mFenceSegments.clear();
    return true;
}

bool cVX9LotConfiguration::BelongsToFamily(uint32 family) const {
    return std::find(mFamilies.begin(), mFamilies.end(), family) != mFamilies.end();
}

void cVX9LotConfiguration::GetRequiredRoads(std::vector<bool>& out) const {
    out.resize(4);
    for (uint32 i = 0; i < 4; ++i)
        out[i] = (mRequiredRoads >> i) & 1u;
}

const cVX9LotConfigurationObject* cVX9LotConfiguration::GetPrimaryConfigurationObject(uint8 kind) const {
    for (const cVX9LotConfigurationObject& object : mObjects)
        if (object.kind == kind)
            return &object;
    return nullptr;
}

void cVX9LotConfiguration::SetZoneTypes(std::initializer_list<int32> zones) {
    mZones.reset();
    for (int32 z : zones)
        if (z >= 0 && z < 16)
            mZones.set(size_t(z));
}

bool cVX9LotConfiguration::Load(const cKWPersistResourceKey& key, uint8 detail) {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar) {
        Shutdown();
        return false;
    }
    return LoadFromPropertyHolder(exemplar->AsIVXPropertyHolder(), key.mInstance, detail);
}

bool cVX9LotConfiguration::LoadFromPropertyHolder(const cIVXPropertyHolder* holder, uint32 id, uint8 detail) {
    Shutdown();
    if (!holder)
        return false;
    uint8 format = 0;
    if (!cVXPropertyHelp::GetPropertyValue(holder, kTemplateFormat, format) || format == 0)
        return false;
    mID = id;
    cJNString name;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateName, name))
        mName = name.ToChar();
    std::vector<uint8> size;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateSize, size) && size.size() >= 2) {
        mWidth = size[0];
        mDepth = size[1];
    }
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateFamilies, mFamilies);
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateSlopeBeforeFoundation, mMaxSlopeBeforeFoundation);
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateMaxSlope, mMaxSlope);
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateMinSlope, mMinSlope);
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateGrowthStage, mGrowthStage);
    uint8 flag = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateWater, flag))
        mWater = flag != 0;
    ReadTemplateBits(holder, kTemplateZones, mZones);
    ReadTemplateBits(holder, kTemplateWealths, mWealths);
    ReadTemplateBits(holder, kTemplatePurposes, mPurposes);
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateConstruction, flag))
        mDoConstruction = flag != 0;
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateWalls, mWalls);
    std::vector<uint32> fences;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateFences, fences) && !fences.empty()) {
        // [n, n ids, m, m × 4 values], read only as far as the array goes.
        size_t at = 0;
        const size_t n = fences[at++];
        for (size_t i = 0; i < n && at < fences.size(); ++i)
            mFences.push_back(fences[at++]);
        const size_t m = at < fences.size() ? fences[at++] : 0;
        for (size_t i = 0; i < m && at + 4 <= fences.size(); ++i, at += 4)
            mFenceSegments.emplace_back(int8(fences[at]), int8(fences[at + 1]), int8(fences[at + 2]),
                                        int8(fences[at + 3]));
    }
    cVXPropertyHelp::GetPropertyValue(holder, kTemplateRoads, mRequiredRoads);
    mRequiredRoads |= 8; // a road along the south edge is always required
    ReadObjects(holder, format, detail);
    const float rect[4] = {16.0f * mWidth, 16.0f * mDepth, 0.0f, 0.0f};
    CorrectObjectPositions(mObjects, rect);
    uint32 foundation = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTemplateFoundation, foundation)) {
        cVX9LotConfigurationObject object;
        object.kind = kVX9LotObjectKindFoundation;
        object.position[0] = 0.5f;
        object.position[2] = 0.5f;
        object.bounds[0] = object.bounds[1] = 0.6f;
        object.bounds[2] = object.bounds[3] = 0.4f;
        object.resource = foundation;
        mObjects.push_back(object);
    }
    mObjects.shrink_to_fit();
    return true;
}

void cVX9LotConfiguration::ReadObjects(const cIVXPropertyHolder* holder, uint8 format, uint8 detail) {
    const size_t least = format >= 2 ? 12 : 11;
    for (uint32 id = kFirstObjectProperty; id < kObjectPropertyEnd; ++id) {
        std::vector<uint32> v;
        if (!cVXPropertyHelp::GetPropertyValue(holder, id, v))
            break;
        if (v.size() < least)
            continue;
        cVX9LotConfigurationObject object;
        object.kind = static_cast<uint8>(v[0]);
        object.flags = static_cast<uint8>(v[1]);
        object.rotation = static_cast<uint8>(v[2] & 0xFF);
        object.mirrored = (v[2] & 0x80000000u) != 0;
        const auto fixed = [&v](size_t i) { return float(int32(v[i])) / 65536.0f; };
        object.position[0] = fixed(3);
        object.position[1] = fixed(4);
        object.position[2] = fixed(5);
        object.bounds[2] = fixed(6);
        object.bounds[3] = fixed(7);
        object.bounds[0] = fixed(8);
        object.bounds[1] = fixed(9);
        object.resource = v[10];
        size_t ids = 11;
        if (format >= 2)
            object.objectId = v[ids++];
        else
            object.objectId = NextTemplateObjectTag();
        object.candidates.assign(v.begin() + long(ids), v.end());
        const uint8 level = (object.flags & 0x30) >> 4;
        if (object.kind == kVX9LotObjectKindBuilding || level < detail)
            mObjects.push_back(std::move(object));
    }
}

bool cVX9LotConfiguration::CorrectObjectPositions(std::vector<cVX9LotConfigurationObject>& objects, const float rect[4]) {
    bool moved = false;
    const float lowX = rect[2] + 0.04f, highX = rect[0] - 0.04f, lowZ = rect[3] + 0.04f, highZ = rect[1] - 0.04f;
    for (cVX9LotConfigurationObject& object : objects) {
        const auto shift = [&](int axis, float low, float high) {
            float d = 0.0f;
            if (object.position[axis] < low)
                d = low - object.position[axis];
            else if (object.position[axis] > high)
                d = high - object.position[axis];
            if (d != 0.0f) {
                object.position[axis] += d;
                // bounds: max x, max z, min x, min z
                const int maxAt = axis == 0 ? 0 : 1, minAt = axis == 0 ? 2 : 3;
                object.bounds[maxAt] += d;
                object.bounds[minAt] += d;
                moved = true;
            }
        };
        shift(0, lowX, highX);
        shift(2, lowZ, highZ);
    }
    return moved;
}

bool cVX9LotConfiguration::SaveToPropertyHolder(cIVXPropertyHolder* holder) {
    if (!holder)
        return false;
    holder->RemoveAllProperties(false);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateExemplarType, uint32(kTemplateExemplarType));
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateName, cJNString(mName.c_str()));
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateFormat, uint8(kFormat));
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateSize, std::vector<uint8>{mWidth, mDepth});
    if (!mFamilies.empty())
        cVXPropertyHelp::SetPropertyValue(holder, kTemplateFamilies, mFamilies);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateSlopeBeforeFoundation, mMaxSlopeBeforeFoundation);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateMaxSlope, mMaxSlope);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateMinSlope, mMinSlope);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateGrowthStage, mGrowthStage);
    if (mWater)
        cVXPropertyHelp::SetPropertyValue(holder, kTemplateWater, uint8(1));
    WriteTemplateBits(holder, kTemplateZones, mZones);
    WriteTemplateBits(holder, kTemplateWealths, mWealths);
    WriteTemplateBits(holder, kTemplatePurposes, mPurposes);
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateConstruction, uint8(mDoConstruction ? 1 : 0));
    if (const cVX9LotConfigurationObject* foundation = GetPrimaryConfigurationObject(kVX9LotObjectKindFoundation)) {
        const uint32 id = foundation->resource ? foundation->resource
                                               : (foundation->candidates.empty() ? 0 : foundation->candidates[0]);
        if (id)
            cVXPropertyHelp::SetPropertyValue(holder, kTemplateFoundation, id);
    }
    if (!mWalls.empty())
        cVXPropertyHelp::SetPropertyValue(holder, kTemplateWalls, mWalls);
    if (!mFences.empty()) {
        std::vector<uint32> fences{uint32(mFences.size())};
        fences.insert(fences.end(), mFences.begin(), mFences.end());
        fences.push_back(uint32(mFenceSegments.size()));
        for (const VX9Rect<int8>& r : mFenceSegments)
            for (int8 v : {r.left, r.top, r.right, r.bottom})
                fences.push_back(uint32(int32(v)));
        cVXPropertyHelp::SetPropertyValue(holder, kTemplateFences, fences);
    }
    cVXPropertyHelp::SetPropertyValue(holder, kTemplateRoads, mRequiredRoads);
    uint32 n = 0;
    for (cVX9LotConfigurationObject& object : mObjects) {
        if (object.kind == kVX9LotObjectKindFoundation)
            continue;
        if (object.kind != kVX9LotObjectKindProp || object.position[1] < 0.0f)
            object.position[1] = 0.0f;
        std::vector<uint32> v{object.kind, object.flags, uint32(object.rotation) | (object.mirrored ? 0x80000000u : 0u)};
        for (float f : {object.position[0], object.position[1], object.position[2], object.bounds[2], object.bounds[3],
                        object.bounds[0], object.bounds[1]})
            v.push_back(uint32(TemplateFixed(f)));
        v.push_back(object.resource);
        v.push_back(object.objectId);
        v.insert(v.end(), object.candidates.begin(), object.candidates.end());
        cVXPropertyHelp::SetPropertyValue(holder, kFirstObjectProperty + n++, v);
    }
    return true;
}
