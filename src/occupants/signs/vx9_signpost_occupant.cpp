#include "occupants/signs/vx9_signpost_occupant.h"

#include <algorithm>
#include <cmath>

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
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kSignViewChanged = 0xA6B79602;
constexpr uint32 kSignViewFilterChanged = 0x06CDB65B;
constexpr uint32 kSignNotifications[] = {kSignViewChanged, kSignViewFilterChanged};

using tSignGlyphTextures =
    cJNSysServPtr<cIVX9GlyphTextureManager, kIVX9GlyphTextureManagerIID, kVX9GlyphTextureManagerServiceID>;

// Slab test of a ray against a box (min x, y, z, max x, y, z); the distance along the ray to where
// it enters (0 when it starts inside).
bool RayMeetsBox(const float o[3], const float d[3], const float box[6], float& distance) {
    float near = 0.0f, far = 1e30f;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) {
            if (o[a] < box[a] || o[a] > box[a + 3])
                return false;
            continue;
        }
        float t0 = (box[a] - o[a]) / d[a], t1 = (box[a + 3] - o[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return false;
    }
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    distance = near * length;
    return true;
}

} // namespace

cJNFastAllocator<cVX9SignpostOccupant> cVX9SignpostOccupant::sSignpostAllocator;

cVX9SignpostOccupant::cVX9SignpostOccupant() = default;

cVX9SignpostOccupant::~cVX9SignpostOccupant() {
    if (mSubscribed && QP::spMS2)
        for (uint32 type : kSignNotifications)
            QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), type);
    if (mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->RemoveTickableObject(this, kTickPriority);
    }
}

bool cVX9SignpostOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == ::kIVX9SignpostOccupantIID) {
        *out = static_cast<cIVX9SignpostOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9PropOccupant::QueryInterface(iid, out);
}

uint32 cVX9SignpostOccupant::GetKWCLSID() const {
    return kVX9SignpostOccupantCLSID;
}

bool cVX9SignpostOccupant::SignsVisible() {
    return !QP::spPropDeveloper || QP::spPropDeveloper->AreSignsAndLabelsVisible();
}

void cVX9SignpostOccupant::SetText(const cIKWString& text) {
    std::string given = text.ToChar();
    VX9CapSignText(given);
    if (given == mText && !mText.empty())
        return;
    mText = std::move(given);
    LoadTextures();
    RebuildModel();
}

void cVX9SignpostOccupant::GetText(cIKWString& text) const {
    text.FromChar(mText.c_str());
}

void cVX9SignpostOccupant::LoadTextures() {
    mGlyphs.clear();
    if (mText.empty())
        return;
    tSignGlyphTextures manager;
    if (!manager)
        return;
    VX9GlyphAndFontInfo info;
    info.font = kVX9SignpostFontStyle;
    std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>> glyphs;
    manager->StringToGlyphTextureArray(info, cJNString(mText.c_str()), glyphs);
    for (const auto& glyph : glyphs) {
        if (!glyph)
            continue;
        VX9SignGlyph g;
        glyph->GetGlyphSize(g.width, g.height);
        glyph->GetGlyphTextureCoordinates(g.uv);
        mGlyphs.push_back(g);
    }
}

void cVX9SignpostOccupant::RebuildModel() {
    ++mRebuilds;
    const VX9SignView view = VX9CurrentSignView();
    VX9LayOutSignpost(mGlyphs, mEditMode, view.zoom, view.worldUnitsPerPixel, mLayout);
    mFacing = std::atan2(-view.directionX, -view.directionZ);
    const float c = std::cos(mFacing), s = std::sin(mFacing);
    // A model-space point (x, y, 0) turned about the vertical and placed at the position.
    const auto box = [&](float x0, float y0, float x1, float y1, float out[6]) {
        const float ax = mPosition[0] + x0 * c, az = mPosition[2] - x0 * s;
        const float bx = mPosition[0] + x1 * c, bz = mPosition[2] - x1 * s;
        out[0] = std::min(ax, bx), out[3] = std::max(ax, bx);
        out[1] = mPosition[1] + y0, out[4] = mPosition[1] + y1;
        out[2] = std::min(az, bz), out[5] = std::max(az, bz);
    };
    float world[6];
    box(mLayout.boardLeft, 0.0f, mLayout.boardRight, mLayout.boardTop, world);
    SetBoundingBox(world, world + 3);
    box(mLayout.boardLeft, mLayout.boardBottom, mLayout.boardRight, mLayout.boardTop, mPickBox[0]);
    box(mLayout.postLeft, 0.0f, mLayout.postRight, mLayout.boardBottom, mPickBox[1]);
    if (QP::spOccupantManager && IsFlagSet(kVX9OccupantFlagInManager))
        QP::spOccupantManager->MoveOccupant(this, false);
}

void cVX9SignpostOccupant::SetDynamic(bool dynamic) {
    if (dynamic == mDynamic)
        return;
    mDynamic = dynamic;
    if (!dynamic && mEditMode)
        SetEditMode(false);
}

void cVX9SignpostOccupant::SetEditMode(bool edit) {
    if (edit == mEditMode)
        return;
    mEditMode = edit;
    nJNSysServ::tAnimationTickManager ticks;
    if (edit) {
        SetDynamic(true);
        if (ticks && !mTicking)
            mTicking = ticks->AddTickableObject(this, kTickPriority);
        mBlinkUs = 0;
        mCaretOn = true;
    } else {
        if (ticks && mTicking)
            ticks->RemoveTickableObject(this, kTickPriority);
        mTicking = false;
        SetDynamic(false);
    }
    RebuildModel();
}

void cVX9SignpostOccupant::Blink(uint32 microseconds) {
    if (!mEditMode)
        return;
    const uint64 total = static_cast<uint64>(mBlinkUs) + microseconds;
    const uint64 period = static_cast<uint64>(kBlinkMs) * 1000;
    if (total >= period) {
        mCaretOn = !mCaretOn;
        mBlinkUs = 0;
    } else {
        mBlinkUs = static_cast<uint32>(total);
    }
}

void cVX9SignpostOccupant::SetPosition(const float in[3]) {
    const float d[3] = {in[0] - mPosition[0], in[1] - mPosition[1], in[2] - mPosition[2]};
    for (auto& box : mPickBox)
        for (int i = 0; i < 6; ++i)
            box[i] += d[i % 3];
    std::copy(in, in + 3, mPosition);
    float min[3], max[3];
    GetBoundingBox(min, max);
    for (int i = 0; i < 3; ++i)
        min[i] += d[i], max[i] += d[i];
    SetBoundingBox(min, max);
}

void cVX9SignpostOccupant::SetAllFlags(uint32 flags) {
    if (!IsFlagSet(kVX9OccupantFlagModelsInRenderer) && (flags & kVX9OccupantFlagModelsInRenderer) &&
        !SignsVisible())
        flags &= ~kVX9OccupantFlagModelsInRenderer;
    cVX9PropOccupant::SetAllFlags(flags);
}

bool cVX9SignpostOccupant::Pick(const float origin[3], const float direction[3], float& nearest) const {
    for (const auto& box : mPickBox) {
        float distance = 0.0f;
        if (RayMeetsBox(origin, direction, box, distance) && distance <= nearest) {
            nearest = distance;
            return true;
        }
    }
    return false;
}

bool cVX9SignpostOccupant::Init() {
    if (IsInitialized())
        return true;
    if (!WasLoaded()) {
        SetPropType(kVX9SignpostPropType);
        cVX9Occupant::SetFlag(kVX9OccupantFlagConstructionMarker);
    }
    cVX9PropOccupant::Init();
    if (QP::spMS2 && !mSubscribed) {
        for (uint32 type : kSignNotifications)
            QP::spMS2->AddNotification(static_cast<cIKWMessageTarget2*>(this), type);
        mSubscribed = true;
    }
    LoadTextures();
    RebuildModel();
    return true;
}

bool cVX9SignpostOccupant::Shutdown() {
    if (!IsInitialized())
        return true;
    if (mSubscribed && QP::spMS2)
        for (uint32 type : kSignNotifications)
            QP::spMS2->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), type);
    mSubscribed = false;
    mGlyphs.clear();
    if (mEditMode && mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->RemoveTickableObject(this, kTickPriority);
        mTicking = false;
    }
    return cVX9PropOccupant::Shutdown();
}

bool cVX9SignpostOccupant::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (standard->GetType()) {
    case kSignViewChanged:
        RebuildModel();
        break;
    case kVX9MessageAnimationTick:
        Blink(standard->GetData2());
        break;
    default:
        break;
    }
    return cVX9PropOccupant::DoMessage(message);
}

bool cVX9SignpostOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    stream.SetKWStr(cJNString(mText.c_str()));
    for (float v : mPosition)
        stream.SetFloat32(v);
    return !stream.GetError();
}

bool cVX9SignpostOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version < 1 || version > kStoredVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    cJNString text;
    uint32 spare = 0;
    float p[3] = {};
    if (!stream.GetKWStr(text) || (version == 1 && !stream.GetUint32(spare)) || !stream.GetFloat32(p[0]) ||
        !stream.GetFloat32(p[1]) || !stream.GetFloat32(p[2]) || stream.GetError())
        return false;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return false;
    mText = text.ToChar();
    VX9CapSignText(mText);
    std::copy(p, p + 3, mPosition);
    return true;
}

uint32 KWCOM_cVX9SignpostOccupantCLSID() {
    return kVX9SignpostOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9SignpostOccupant() {
    return static_cast<cIVX9SignpostOccupant*>(new cVX9SignpostOccupant);
}
