// A network piece drawn by a 3D model of its own (an overpass, a ramp, a large crossing, a bridge
// section, a tunnel portal) over the flat piece beneath it: where the model sits relative to the
// piece, the support model (a pillar) some carry, and the shadow cast below elevated pieces. Such
// pieces are immovable and managed by the network manager as a whole.
//
// Stored form, version 4 (version 3 is read): u16 version, the network piece record, 3 x f32 model
// offset, u32 shadow texture (0: the piece's own with its rotation and flip), u8 shadow rotation
// and flip, u32 support model id (0 none), and with a support model its f32 angle in radians and
// 3 x f32 offset. Version 3 kept six u32 more before the shadow texture and one at the end.
#pragma once

#include "networks/interfaces/vx9_network_model_source.h"
#include "networks/pieces/vx9_network_occupant.h"

class cIVXResExemplar;

class cVX9NetworkOccupantWithPreBuiltModel : public cVX9NetworkOccupant {
public:
    static constexpr uint16 kModelVersion = 4;
    static constexpr uint16 kOldestModelVersion = 3;

    cVX9NetworkOccupantWithPreBuiltModel();
    ~cVX9NetworkOccupantWithPreBuiltModel() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool IsManagedGlobally() const override { return true; }
    bool HasViewDependentModel() const override { return true; }

    void SetModelOffset(const float offset[3]);
    const float* GetModelOffset() const { return mModelOffset; }
    void AddSupportModel(uint32 id, float angle, const float offset[3]);
    uint32 GetSupportModelId() const { return mSupportModelId; }
    float GetSupportAngle() const { return mSupportAngle; }
    const float* GetSupportOffset() const { return mSupportOffset; }
    bool IsSupportPylonPresent() const { return mSupportModelId != 0 || cVX9NetworkOccupant::IsSupportPylonPresent(); }
    void SetShadow(uint32 texture, uint8 rotationAndFlip);
    uint32 GetShadowTexture() const { return mShadowTexture; }
    uint8 GetShadowRotationAndFlip() const { return mShadowRotationFlip; }

    // The model is bent to the corner heights by two planes, one for each triangle of the quad,
    // both through the middle of the split diagonal, in coordinates (u along x, w along z) from
    // the piece's position. Made again by Init and after reading; call again when the corner
    // heights or the split change.
    void RecomputeShearTransform();
    // Turning the split of the quad (kVX9NetworkPieceOtherDiagonal) on or off makes the planes
    // again.
    void SetNetworkFlag(uint32 mask) override;
    void ClearNetworkFlag(uint32 mask) override;
    const float* GetShear() const { return mShear; }
    // A model-space point turned by the piece's rotation and mirror (and placed by its path offset)
    // into u and w, and raised by the shear height there.
    void TransformNode(float p[3]) const;
    float ShearHeight(float u, float w) const;
    bool Init() override;
    // The corners placed and the planes made over them.
    bool Init(const float corners[4][3]) override;
    bool GetAltitude(float x, float z, float& out) const override;
    bool GetNormal(float x, float z, float out[3]) const override;

    // ---- The model ----
    // The exemplar (whose model key names the model) becomes the piece's own, with the model's
    // place from the piece's position and the piece's turn; a model that is to be lit and bent
    // marks the piece so that the model maker asks again at every new view.
    void AddModel(cIVXResExemplar* exemplar, const float offset[3], uint8 rotationAndFlip);
    // The piece itself, then (with an exemplar) the model made for the view through the installed
    // model source (bent to the shear planes, or for a bridge cut off at the ground), then the
    // support model. Fresh models at every call; the last ones are kept until the next.
    void GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity,
                           int32& count) override;
    cIY3DModelInstance* GetModel() const { return mModel3D; }
    // The box of the quad and parts grown by the models' (those last made, or with none made yet
    // the model source's measure of those the view as it is now would get: no model is made),
    // kept to the cell in x and z. Without an exemplar, or without models, the quad's and parts'.
    void ComputeBoundingBox(float min[3], float max[3]) const override;
    cIY3DModelInstance* GetSupportModel() const { return mSupport3D; }
    // The quad's translucency, and the models' with it.
    void SetTranslucency(bool on, uint8 alpha) override;
    bool Shutdown() override;

    // ---- The shadow ----
    // A placed, visible piece casts a decal on the ground below it (on the water where the cell
    // has water) while the render properties' shadow quality is above 2 and it is day: the shadow
    // texture by the zoom, turned and mirrored with the piece. A bridge piece of a type that is not
    // raised, lying low over the ground, casts none. `force` makes it again.
    void UpdateShadow(bool force);
    int32 GetLandShadowDecal() const { return mLandDecal; }
    int32 GetWaterShadowDecal() const { return mWaterDecal; }
    void SetFlag(uint32 bits) override;
    void ClearFlag(uint32 bits) override;
    void SetAllFlags(uint32 flags) override;
    void SetVisibility(bool visible, bool notify) override;
    void UpdateLighting(cIVX9LightingManager* lighting) override;
    // The lit state (for pieces that can be lit), and the shadow made again for the new light.
    void SetLit(bool lit) override;
    bool Draw(VX9DrawContext* context, bool highlight) override;

    bool Write(cIKWOStream& stream) const override;
    // Versions outside 3-4 and non-finite offsets or angles are refused by name (GetReadError),
    // leaving the model's fields as they were.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    // What the model source is asked for the model and the support model at a view; false
    // without an exemplar.
    bool ModelRequests(int32 zoom, int32 rotation, tVX9NetworkModelRequest& model,
                       tVX9NetworkModelRequest& support) const;

    float mModelOffset[3] = {0, 0, 0};
    uint32 mSupportModelId = 0;
    float mSupportAngle = 0;
    float mSupportOffset[3] = {0, 0, 0};
    uint32 mShadowTexture = 0;
    uint8 mShadowRotationFlip = 0;
    float mShear[6] = {0, 0, 0, 0, 0, 0}; // plane A: s0, s1, s2; plane B: s3, s4, s5
    // Decal ids: -1 none, -2 decided not to cast one.
    int32 mLandDecal = -1;
    int32 mWaterDecal = -1;
    uint8 mShadowZoom = 0xFF;
    uint8 mShadowSetting = 0xFF;
    cIY3DModelInstance* mModel3D = nullptr;   // one reference
    cIY3DModelInstance* mSupport3D = nullptr; // one reference
};

// The object model's makers (class id 0x49C1A034).
cIKWUnknown* KWCOM_CreatecVX9NetworkOccupantWithPreBuiltModel();
uint32 KWCOM_cVX9NetworkOccupantWithPreBuiltModelCLSID();
