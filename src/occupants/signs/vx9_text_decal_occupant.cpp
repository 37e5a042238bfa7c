#include "occupants/signs/vx9_text_decal_occupant.h"

#include <cmath>

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "occupants/developer/vx9_prop_developer_interface.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/sign_view.h"
#include "render/interfaces/vx9_glyph_texture_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kDecalViewChanged = 0xA6B79602;
constexpr uint32 kDecalViewFilterChanged = 0x06CDB65B;
constexpr uint32 kDecalNotifications[] = {kDecalViewChanged, kDecalViewFilterChanged, kVX9MsgCityInitComplete};
// The water overlay managers sit one above the terrain's of the same kind.
constexpr int32 kWaterOverlayOffset = 1;

using tGlyphTextures =
    cJNSysServPtr<cIVX9GlyphTextureManager, kIVX9GlyphTextureManagerIID, kVX9GlyphTextureManagerServiceID>;

template <typename T> void DecalHold(T*& field, T* value) {
    if (value)
        value->AddRef();
    if (field)
        field->Release();
    field = value;
}

bool HeightAccepted(float h) {
    return h > kVX9TextDecalMinHeight && h < kVX9TextDecalMaxHeight;
}

} // namespace

cJNFastAllocator<cVX9TextDecalOccupant> cVX9TextDecalOccupant::sTextDecalAllocator;

const float cVX9TextDecalOccupant::kTurnsByRotationAndOrientation[4][4] = {
    {0.25f, 0.0f, 0.125f, 0.875f},
    {0.75f, 0.0f, 0.625f, 0.875f},
    {0.75f, 0.5f, 0.625f, 0.375f},
    {0.25f, 0.5f, 0.125f, 0.375f},
};

cVX9TextDecalOccupant::cVX9TextDecalOccupant() {
    mBoxMax[0] = mBoxMax[1] = mBoxMax[2] = 0.1f;
}

cVX9TextDecalOccupant::~cVX9TextDecalOccupant() {
    RemoveDecals();
    DecalHold<cILNDOverlayManager>(mTerrainOverlays, nullptr);
    DecalHold<cILNDOverlayManager>(mWaterOverlays, nullptr);
    DecalHold<cIVX9CachedStringTexture>(mStringTexture, nullptr);
    if (mSubscribed && QP::spMS2)
        for (uint32 type : kDecalNotifications)
            QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), type);
}

bool cVX9TextDecalOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == ::kIVX9TextDecalOccupantIID) {
        *out = static_cast<cIVX9TextDecalOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9PropOccupant::QueryInterface(iid, out);
}

uint32 cVX9TextDecalOccupant::GetKWCLSID() const {
    return kVX9TextDecalOccupantCLSID;
}

bool cVX9TextDecalOccupant::SignsVisible() {
    return !QP::spPropDeveloper || QP::spPropDeveloper->AreSignsAndLabelsVisible();
}

// ---- The text and its look ----

void cVX9TextDecalOccupant::SetText(const cIKWString& text) {
    mText = text.ToChar();
    VX9CapSignText(mText);
    UpdateTexture();
}

void cVX9TextDecalOccupant::GetText(cIKWString& text) const {
    text.FromChar(mText.c_str());
}

void cVX9TextDecalOccupant::SetTextHeight(float height) {
    if (!HeightAccepted(height))
        return;
    mTextHeight = height;
    UpdateDecal();
}

void cVX9TextDecalOccupant::SetDynamic(bool dynamic) {
    if (dynamic == mDynamic)
        return;
    mDynamic = dynamic;
    UpdateOverlayManager();
}

void cVX9TextDecalOccupant::SetTextColor(const cY3DVector3& color) {
    if (std::fabs(color.x - mColor.x) < 0.0001f && std::fabs(color.y - mColor.y) < 0.0001f &&
        std::fabs(color.z - mColor.z) < 0.0001f)
        return;
    mColor = color;
    if (!mDynamic) {
        UpdateDecal();
        return;
    }
    if (mTerrainOverlays && mTerrainDecal != kLNDNoOverlay)
        mTerrainOverlays->SetOverlayColor(mTerrainDecal, mColor);
    if (mWaterOverlays && mWaterDecal != kLNDNoOverlay)
        mWaterOverlays->SetOverlayColor(mWaterDecal, mColor);
}

void cVX9TextDecalOccupant::SetAlpha(float alpha) {
    if (alpha == mAlpha)
        return;
    mAlpha = alpha;
    if (!mDynamic) {
        UpdateDecal();
        return;
    }
    if (mTerrainOverlays && mTerrainDecal != kLNDNoOverlay)
        mTerrainOverlays->SetOverlayAlpha(mTerrainDecal, mAlpha);
    if (mWaterOverlays && mWaterDecal != kLNDNoOverlay)
        mWaterOverlays->SetOverlayAlpha(mWaterDecal, mAlpha);
}

void cVX9TextDecalOccupant::SetOrientation(TextDecalOrientation orientation) {
    const int32 o = static_cast<int32>(orientation);
    if (o < 0 || o > 3 || o == mOrientation)
        return;
    mOrientation = o;
    UpdateDecal();
}

void cVX9TextDecalOccupant::SetPosition(const float in[3]) {
    mCentreX = in[0];
    mCentreZ = in[2];
    cVX9PropOccupant::SetPosition(in);
    if (mDynamic)
        MoveDecal();
    else
        UpdateDecal();
}

// ---- Laying the decals ----

void cVX9TextDecalOccupant::UpdateTexture() {
    DecalHold<cIVX9CachedStringTexture>(mStringTexture, nullptr);
    tGlyphTextures glyphs;
    cIVX9CachedStringTexture* texture = nullptr;
    if (glyphs && glyphs->GetCachedStringTexture(kVX9TextDecalFontStyle, cJNString(mText.c_str()), &texture) &&
        texture) {
        mStringTexture = texture; // the manager's reference is ours
        UpdateDecal();
    }
}

void cVX9TextDecalOccupant::UpdateOverlayManager() {
    RemoveDecals();
    cILNDTerrainView* view = QP::TerrainView();
    const int32 terrainType = mDynamic ? cILNDTerrainView::kDynamicOverlay : cILNDTerrainView::kStaticOverlay;
    cILNDOverlayManager* terrain =
        view ? view->GetOverlayManager(static_cast<cILNDTerrainView::tOverlayManagerType>(terrainType)) : nullptr;
    cILNDOverlayManager* water =
        view ? view->GetOverlayManager(
                   static_cast<cILNDTerrainView::tOverlayManagerType>(terrainType + kWaterOverlayOffset))
             : nullptr;
    if (terrain != mTerrainOverlays)
        DecalHold(mTerrainOverlays, terrain);
    if (water != mWaterOverlays)
        DecalHold(mWaterOverlays, water);
    UpdateDecal();
}

void cVX9TextDecalOccupant::RemoveDecals() {
    if (mTerrainDecal != kLNDNoOverlay && mTerrainOverlays)
        mTerrainOverlays->RemoveOverlay(mTerrainDecal);
    mTerrainDecal = kLNDNoOverlay;
    if (mWaterDecal != kLNDNoOverlay && mWaterOverlays)
        mWaterOverlays->RemoveOverlay(mWaterDecal);
    mWaterDecal = kLNDNoOverlay;
}

void cVX9TextDecalOccupant::UpdateDecal() {
    RemoveDecals();
    if (!mStringTexture || !IsFlagSet(kVX9OccupantFlagModelsInRenderer))
        return;
    uint32 w = 0, h = 0;
    mStringTexture->GetTextureSize(w, h);
    // A texture of no height has no shape to lay.
    if (h == 0)
        return;
    mDecalLength = mTextHeight * (static_cast<float>(w) / static_cast<float>(h)) * 16.0f;
    float halfLength = mDecalLength * 0.5f, halfWidth = mTextHeight * 16.0f * 0.5f;
    const float a = QP::spTerrain ? QP::spTerrain->GetAltitude(mCentreX, mCentreZ) : 0.0f;
    if (mOrientation != kAlongZ)
        std::swap(halfLength, halfWidth);
    mBoxMin[0] = mCentreX - halfWidth;
    mBoxMax[0] = mCentreX + halfWidth;
    mBoxMin[2] = mCentreZ - halfLength;
    mBoxMax[2] = mCentreZ + halfLength;
    mBoxMin[1] = a - 0.1f;
    mBoxMax[1] = a + 0.1f;
    const float turn = kTurnsByRotationAndOrientation[VX9SignViewRotation()][mOrientation & 3];
    const cY3DVector2 centre(mCentreX, mCentreZ);
    for (auto [manager, id] : {std::pair{mTerrainOverlays, &mTerrainDecal}, std::pair{mWaterOverlays, &mWaterDecal}}) {
        if (!manager)
            continue;
        *id = manager->AddDecal(mStringTexture, centre, mDecalLength, turn);
        if (*id != kLNDNoOverlay) {
            manager->SetOverlayColor(*id, mColor);
            manager->SetOverlayAlpha(*id, mAlpha);
        }
    }
    if (QP::spOccupantManager && IsFlagSet(kVX9OccupantFlagInManager))
        QP::spOccupantManager->MoveOccupant(this, false);
}

void cVX9TextDecalOccupant::MoveDecal() {
    if (!mDynamic)
        return;
    const cY3DVector2 centre(mCentreX, mCentreZ);
    if (mTerrainOverlays && mTerrainDecal != kLNDNoOverlay)
        mTerrainOverlays->MoveDecal(mTerrainDecal, centre);
    if (mWaterOverlays && mWaterDecal != kLNDNoOverlay)
        mWaterOverlays->MoveDecal(mWaterDecal, centre);
}

void cVX9TextDecalOccupant::SetAllFlags(uint32 flags) {
    const bool was = IsFlagSet(kVX9OccupantFlagModelsInRenderer);
    if (!was && (flags & kVX9OccupantFlagModelsInRenderer) && !SignsVisible())
        flags &= ~kVX9OccupantFlagModelsInRenderer;
    cVX9PropOccupant::SetAllFlags(flags);
    const bool now = IsFlagSet(kVX9OccupantFlagModelsInRenderer);
    if (now == was)
        return;
    if (!now) {
        RemoveDecals();
        return;
    }
    if (!mTerrainOverlays || !mWaterOverlays)
        UpdateOverlayManager();
    else
        UpdateDecal();
    if (!mStringTexture && !mText.empty())
        UpdateTexture();
}

// ---- Life ----

bool cVX9TextDecalOccupant::Init() {
    if (IsInitialized())
        return true;
    SetPropType(kVX9TextDecalPropType);
    cVX9PropOccupant::Init();
    if (!WasLoaded()) {
        UpdateOverlayManager();
        if (SignsVisible())
            SetFlag(kVX9OccupantFlagModelsInRenderer);
    }
    if (QP::spMS2 && !mSubscribed) {
        for (uint32 type : kDecalNotifications)
            QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), type);
        mSubscribed = true;
    }
    return true;
}

bool cVX9TextDecalOccupant::Shutdown() {
    if (!IsInitialized())
        return true;
    if (mSubscribed && QP::spMS2)
        for (uint32 type : kDecalNotifications)
            QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), type);
    mSubscribed = false;
    RemoveDecals();
    DecalHold<cILNDOverlayManager>(mTerrainOverlays, nullptr);
    DecalHold<cILNDOverlayManager>(mWaterOverlays, nullptr);
    DecalHold<cIVX9CachedStringTexture>(mStringTexture, nullptr);
    return cVX9PropOccupant::Shutdown();
}

bool cVX9TextDecalOccupant::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (standard->GetType()) {
    case kDecalViewChanged:
        UpdateDecal();
        break;
    case kVX9MsgCityInitComplete:
        UpdateOverlayManager();
        if (SignsVisible())
            SetFlag(kVX9OccupantFlagModelsInRenderer);
        if (!mStringTexture && !mText.empty())
            UpdateTexture();
        break;
    default:
        break;
    }
    return cVX9PropOccupant::DoMessage(message);
}

// ---- Stored form ----

bool cVX9TextDecalOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    stream.SetKWStr(cJNString(mText.c_str()));
    stream.SetFloat32(mCentreX);
    stream.SetFloat32(mCentreZ);
    stream.SetFloat32(mTextHeight);
    stream.SetFloat32(mDecalLength);
    stream.SetFloat32(mCentreX);
    stream.SetFloat32(mCentreZ);
    stream.SetFloat32(mColor.x);
    stream.SetFloat32(mColor.y);
    stream.SetFloat32(mColor.z);
    stream.SetFloat32(mAlpha);
    stream.SetUint8(static_cast<uint8>(mOrientation));
    return !stream.GetError();
}

bool cVX9TextDecalOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version < 1 || version > kStoredVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    cJNString text;
    uint32 spare = 0;
    float x = 0, z = 0, height = 0, length = 0, r = 0, g = 0, b = 0, alpha = 0;
    uint8 orientation = 0;
    if (!stream.GetKWStr(text) || (version < 3 && !stream.GetUint32(spare)) || !stream.GetFloat32(x) ||
        !stream.GetFloat32(z))
        return false;
    if (version == 1) {
        uint32 whole = 0;
        if (!stream.GetUint32(whole))
            return false;
        height = static_cast<float>(whole);
    } else if (!stream.GetFloat32(height)) {
        return false;
    }
    if (!stream.GetFloat32(length) || !stream.GetFloat32(x) || !stream.GetFloat32(z) || !stream.GetFloat32(r) ||
        !stream.GetFloat32(g) || !stream.GetFloat32(b) || !stream.GetFloat32(alpha) || !stream.GetUint8(orientation))
        return false;
    // An orientation past the turn table or a height outside its range comes from no writer of ours.
    if (orientation > 3 || !HeightAccepted(height) || !std::isfinite(x) || !std::isfinite(z) ||
        stream.GetError())
        return false;
    mText = text.ToChar();
    VX9CapSignText(mText);
    mCentreX = x;
    mCentreZ = z;
    mTextHeight = height;
    mDecalLength = length;
    mColor = cY3DVector3(r, g, b);
    mAlpha = alpha;
    mOrientation = orientation;
    return true;
}

uint32 KWCOM_cVX9TextDecalOccupantCLSID() {
    return kVX9TextDecalOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9TextDecalOccupant() {
    return static_cast<cIVX9TextDecalOccupant*>(new cVX9TextDecalOccupant);
}
