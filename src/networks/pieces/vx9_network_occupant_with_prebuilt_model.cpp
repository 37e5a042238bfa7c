#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"

#include <algorithm>
#include <cmath>

#include "framework/object/game_class_ids.h"

cVX9NetworkOccupantWithPreBuiltModel::cVX9NetworkOccupantWithPreBuiltModel() {
    mFlags32 |= kVX9NetworkPieceImmovable;
}

bool cVX9NetworkOccupantWithPreBuiltModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kVX9NetworkOccupantWithPreBuiltModelCLSID) {
        *out = static_cast<cIVX9NetworkOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9NetworkOccupant::QueryInterface(iid, out);
}

void cVX9NetworkOccupantWithPreBuiltModel::SetModelOffset(const float offset[3]) {
    std::copy(offset, offset + 3, mModelOffset);
}

void cVX9NetworkOccupantWithPreBuiltModel::AddSupportModel(uint32 id, float angle, const float offset[3]) {
    mSupportModelId = id;
    mSupportAngle = angle;
    std::copy(offset, offset + 3, mSupportOffset);
}

void cVX9NetworkOccupantWithPreBuiltModel::SetShadow(uint32 texture, uint8 rotationAndFlip) {
    mShadowTexture = texture;
    mShadowRotationFlip = rotationAndFlip;
}

bool cVX9NetworkOccupantWithPreBuiltModel::Write(cIKWOStream& stream) const {
    stream.SetUint16(kModelVersion);
    if (!cVX9NetworkOccupant::Write(stream))
        return false;
    for (float v : mModelOffset)
        stream.SetFloat32(v);
    stream.SetUint32(mShadowTexture);
    stream.SetUint8(mShadowRotationFlip);
    stream.SetUint32(mSupportModelId);
    if (mSupportModelId != 0) {
        stream.SetFloat32(mSupportAngle);
        for (float v : mSupportOffset)
            stream.SetFloat32(v);
    }
    return !stream.GetError();
}

bool cVX9NetworkOccupantWithPreBuiltModel::Read(cIKWIStream& stream) {
    auto fail = [this](const std::string& what) {
        mReadError = "prebuilt network piece record: " + what;
        return false;
    };
    uint16 version = 0;
    if (!stream.GetUint16(version))
        return fail("cut short");
    if (version < kOldestModelVersion || version > kModelVersion)
        return fail("version " + std::to_string(version) + " outside 3-4");
    if (!cVX9NetworkOccupant::Read(stream))
        return false;
    float offset[3], angle = 0, supportOffset[3] = {0, 0, 0};
    uint32 shadow = 0, support = 0, skipped = 0;
    uint8 shadowTurn = 0;
    for (float& v : offset)
        if (!stream.GetFloat32(v))
            return fail("cut short at the model offset");
    for (int i = 0; i < (version == 3 ? 6 : 0); ++i)
        if (!stream.GetUint32(skipped))
            return fail("cut short");
    if (!stream.GetUint32(shadow) || !stream.GetUint8(shadowTurn) || !stream.GetUint32(support))
        return fail("cut short at the shadow");
    if (support != 0) {
        if (!stream.GetFloat32(angle))
            return fail("cut short at the support model");
        for (float& v : supportOffset)
            if (!stream.GetFloat32(v))
                return fail("cut short at the support model");
    }
    if (version == 3 && !stream.GetUint32(skipped))
        return fail("cut short");
    const auto finite = [](float v) { return std::isfinite(v); };
    if (!std::all_of(offset, offset + 3, finite) || !std::isfinite(angle) ||
        !std::all_of(supportOffset, supportOffset + 3, finite))
        return fail("model or support placement not finite");
    if (stream.GetError())
        return fail("stream error");
    SetModelOffset(offset);
    AddSupportModel(support, angle, supportOffset);
    SetShadow(shadow, shadowTurn);
    // Every prebuilt piece is immovable, whatever an old record held.
    mFlags32 |= kVX9NetworkPieceImmovable;
    return true;
}

uint32 cVX9NetworkOccupantWithPreBuiltModel::GetKWCLSID() const {
    return kVX9NetworkOccupantWithPreBuiltModelCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9NetworkOccupantWithPreBuiltModel() {
    return static_cast<cIVX9Occupant*>(new cVX9NetworkOccupantWithPreBuiltModel);
}
uint32 KWCOM_cVX9NetworkOccupantWithPreBuiltModelCLSID() {
    return kVX9NetworkOccupantWithPreBuiltModelCLSID;
}
