#include "occupants/flora/vx9_static_flora_data.h"

#include <cmath>
#include <new>

#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"

cVX9StaticFloraData::cVX9StaticFloraData() { SetDefaultPreferences(); }

cVX9StaticFloraData::cVX9StaticFloraData(float halfWidth, float height, cIVXResExemplar* exemplar)
    : mExemplar(exemplar) {
    SetDefaultPreferences();
    mValues.halfWidth = halfWidth;
    mValues.height = height;
    if (mExemplar)
        mExemplar->AddRef();
}

cVX9StaticFloraData::~cVX9StaticFloraData() {
    if (mExemplar)
        mExemplar->Release();
}

void cVX9StaticFloraData::Detach() {
    if (mCount < 2)
        delete this;
    else
        --mCount;
}

void cVX9StaticFloraData::SetDefaultPreferences() {
    // 0.6 over the middle bands and moistures, nothing elsewhere.
    for (int32 band = 0; band < kBands; ++band)
        for (int32 moisture = 0; moisture < kBands; ++moisture)
            mValues.preferences[band][moisture] =
                band >= 5 && band <= 12 && moisture >= 5 && moisture <= 12 ? ScoreValueToMapValue(0.6f) : 0;
}

uint8 cVX9StaticFloraData::ScoreValueToMapValue(float score) {
    if (!(score > 0.0f))
        return 0;
    return uint8(std::trunc(255.0f * std::fmin(score, 1.0f)));
}

eVX9FloraMaturity cVX9StaticFloraData::MaturityState(float age) const {
    const tValues& v = mValues;
    if (age >= v.deathAge)
        return kVX9FloraDead;
    if (age >= v.oldAge)
        return kVX9FloraOld;
    if (age >= v.maturityAge)
        return kVX9FloraMature;
    if (age >= 0.5f * v.maturityAge)
        return kVX9FloraYoung;
    return kVX9FloraSeedling;
}

cVX9StaticFloraData* cVX9StaticFloraData::FromExemplar(cIVXResExemplar* exemplar) {
    auto* data = new (std::nothrow) cVX9StaticFloraData(1.0f, 3.0f, exemplar);
    if (!data)
        return nullptr;
    data->Attach();
    if (exemplar)
        data->ReadProperties(exemplar->AsIVXPropertyHolder());
    return data;
}

void cVX9StaticFloraData::ReadProperties(const cIVXPropertyHolder* h) {
    if (!h)
        return;
    tValues& v = mValues;
    cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyType, v.type);
    std::vector<float> floats;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyValues, floats) && floats.size() >= 14) {
        float* fields[14] = {&v.maturityAge,   &v.minSeedingAge,  &v.seedingInterval, &v.seedsPerSeeding,
                             &v.seedSpread,    &v.oldAge,         &v.deathAge,        &v.slopeTolerance,
                             &v.minScore,      &v.sproutingFactor, &v.halfWidth,      &v.sizeValue,
                             &v.footprintRadius, &v.height};
        // A value that is no finite number keeps its default.
        for (size_t i = 0; i < 14; ++i)
            if (std::isfinite(floats[i]))
                *fields[i] = floats[i];
    }
    v.aquatic = h->HasProperty(kVX9FloraPropertyAquatic);
    cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyNextCluster, v.nextClusterType);
    float value = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyClusterRadius, value) && std::isfinite(value))
        v.clusterRadius = value;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyClusterHeight, value) && std::isfinite(value))
        v.clusterHeight = value;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyPreferences, floats) && floats.size() >= 256)
        for (int32 band = 0; band < kBands; ++band)
            for (int32 moisture = 0; moisture < kBands; ++moisture)
                v.preferences[band][moisture] = ScoreValueToMapValue(floats[size_t(band * kBands + moisture)]);
    cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyExtra, v.extra);
    std::vector<uint32> families;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyFamilies, families))
        v.families = std::move(families);
    cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyExtra64, v.extra64);
    cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyNotAutoPlanted, v.notAutoPlanted);
    bool propagation = false;
    if (cVXPropertyHelp::GetPropertyValue(h, kVX9FloraPropertyPropagation, propagation)) {
        if (propagation)
            v.thirdFlag = false;
        else
            v.dormantWhenNotPropagating = false;
    }
}
