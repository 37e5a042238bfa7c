#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"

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

bool cVX9NetworkOccupantWithPreBuiltModel::Init() {
    if (IsInitialized())
        return true;
    if (!cVX9NetworkOccupant::Init())
        return false;
    // Lit as the time of day has it.
    if (const cIVX9LightingManager* lighting = QP::spLightingManager)
        SetLit(lighting->IsNight());
    RecomputeShearTransform();
    return true;
}

bool cVX9NetworkOccupantWithPreBuiltModel::Init(const float corners[4][3]) {
    if (!cVX9NetworkOccupant::Init(corners))
        return false;
    RecomputeShearTransform(); // over the corners just placed
    return true;
}

void cVX9NetworkOccupantWithPreBuiltModel::RecomputeShearTransform() {
    const float h0 = mCorners[0].y, h1 = mCorners[1].y, h2 = mCorners[2].y, h3 = mCorners[3].y;
    float p[3];
    GetPosition(p);
    const float y = p[1];
    if (mFlags32 & kVX9NetworkPieceOtherDiagonal) {
        mShear[0] = (h3 - h0) / kCellSize;
        mShear[2] = (h1 + h3) / 2 - y;
        mShear[3] = (h2 - h1) / kCellSize;
    } else {
        mShear[0] = (h2 - h1) / kCellSize;
        mShear[2] = (h0 + h2) / 2 - y;
        mShear[3] = (h3 - h0) / kCellSize;
    }
    mShear[1] = (h1 - h0) / kCellSize;
    mShear[4] = (h2 - h3) / kCellSize;
    mShear[5] = mShear[2];
}

void cVX9NetworkOccupantWithPreBuiltModel::SetNetworkFlag(uint32 mask) {
    const bool split = (mask & kVX9NetworkPieceOtherDiagonal) && !(mFlags32 & kVX9NetworkPieceOtherDiagonal);
    cVX9NetworkOccupant::SetNetworkFlag(mask);
    if (split)
        RecomputeShearTransform();
}

void cVX9NetworkOccupantWithPreBuiltModel::ClearNetworkFlag(uint32 mask) {
    const bool split = (mask & kVX9NetworkPieceOtherDiagonal) && (mFlags32 & kVX9NetworkPieceOtherDiagonal);
    cVX9NetworkOccupant::ClearNetworkFlag(mask);
    if (split)
        RecomputeShearTransform();
}

float cVX9NetworkOccupantWithPreBuiltModel::ShearHeight(float u, float w) const {
    const float side = (mFlags32 & kVX9NetworkPieceOtherDiagonal) ? u + w : u - w;
    return side >= 0 ? mShear[5] + u * mShear[3] + w * mShear[4] : mShear[2] + u * mShear[0] + w * mShear[1];
}

void cVX9NetworkOccupantWithPreBuiltModel::TransformNode(float p[3]) const {
    float u = p[0], w = p[2];
    switch (GetRotation() & 3) {
    case 1:
        u = -p[2], w = p[0];
        break;
    case 2:
        u = -p[0], w = -p[2];
        break;
    case 3:
        u = p[2], w = -p[0];
        break;
    default:
        break;
    }
    if (GetFlip())
        u = -u;
    if (mPathIdOverride != 0) {
        u += mPathOffset[0];
        w += mPathOffset[1];
    }
    p[1] += ShearHeight(u, w);
}

bool cVX9NetworkOccupantWithPreBuiltModel::GetAltitude(float x, float z, float& out) const {
    float p[3];
    GetPosition(p);
    out = p[1] + ShearHeight(x - p[0], z - p[2]);
    return true;
}

bool cVX9NetworkOccupantWithPreBuiltModel::GetNormal(float x, float z, float out[3]) const {
    float p[3];
    GetPosition(p);
    const float u = x - p[0], w = z - p[2];
    const float side = (mFlags32 & kVX9NetworkPieceOtherDiagonal) ? u + w : u - w;
    out[0] = side >= 0 ? -mShear[3] : -mShear[0];
    out[1] = 1.0f;
    out[2] = side >= 0 ? -mShear[4] : -mShear[1];
    return true;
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
    RecomputeShearTransform();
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
