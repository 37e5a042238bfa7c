// The right-drag scroll control: cursors and scrolling from the offset to the anchor.
#include "view/vx9_view_input_control_city_scroll.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/holders/qp_buffer.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "os/alerts.h"
#include "os/key_state.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "ui/base/controls/control_faces.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

constexpr uint32 kExemplarType = 0x6534284A;
constexpr uint32 kUIImageType = 0x856DDBAC;
constexpr uint32 kUIImageGroup = 0x46A006B0;
constexpr int kRightButtonKey = 2;

bool PlatformRightButtonHeld() {
    // The state that came with the event being handled: a move seen with the button up ends the drag
    // whatever the button does by the time the move is taken.
    return GetKeyState(kRightButtonKey) != 0;
}

tVX9RightButtonHeld gRightButtonHeld = &PlatformRightButtonHeld;

} // namespace

void VX9SetCityScrollRightButtonProbe(tVX9RightButtonHeld probe) {
    gRightButtonHeld = probe != nullptr ? probe : &PlatformRightButtonHeld;
}

sVX9CityScrollStep VX9CityScrollStepAt(int32 anchorX, int32 anchorY, int32 x, int32 y,
                                       const sVX9CityScrollTuning& tuning) {
    using namespace nVX9CityScrollCursor;
    // Halved offsets, toward zero; 64-bit so that no pointer position can overflow.
    const int64 dx = (int64(x) - anchorX) / 2, dy = (int64(y) - anchorY) / 2;
    const int64 dead = tuning.deadZone, full = tuning.fullSpeedOffset;
    sVX9CityScrollStep step;
    const bool inside = std::llabs(dx) <= dead && std::llabs(dy) <= dead && std::llabs(dx) <= full &&
                        std::llabs(dy) <= full;
    if (!inside) {
        const int vertical = dy >= dead ? 1 : dy <= -dead ? -1 : 0;
        const int horizontal = dx >= dead ? 1 : dx <= -dead ? -1 : 0;
        static constexpr uint32 kCursors[3][3] = {
            {kUpLeft, kUp, kUpRight}, {kLeft, kNeutral, kRight}, {kDownLeft, kDown, kDownRight}};
        step.cursorId = kCursors[vertical + 1][horizontal + 1];
    }
    // Tuning is checked at load (the full-speed offset lies above the dead zone); a span of zero
    // still gives full speed rather than a division by zero.
    const double span = double(full - dead);
    const double distance = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    step.speed = span > 0.0 ? float(std::fmin(distance / span, 1.0)) : 1.0f;
    if (step.cursorId == kNeutral)
        return step;
    step.scrolling = true;
    double angle;
    if (dx > 0)
        angle = std::atan(double(dy) / double(dx));
    else if (dx < 0)
        angle = std::atan(double(dy) / double(dx)) + std::numbers::pi;
    else
        angle = dy >= 0 ? std::numbers::pi / 2.0 : 3.0 * std::numbers::pi / 2.0;
    step.angle = float(angle);
    return step;
}

bool VX9ReadCityScrollTuning(const cIVXPropertyHolder& exemplar, sVX9CityScrollTuning& tuning) {
    sVX9CityScrollTuning read = tuning;
    exemplar.GetProperty(kVX9CityScrollDeadZoneProperty, read.deadZone);
    exemplar.GetProperty(kVX9CityScrollFullSpeedProperty, read.fullSpeedOffset);
    if (read.fullSpeedOffset <= read.deadZone)
        return false;
    tuning = read;
    return true;
}

cVX9ViewInputControlCityScroll::~cVX9ViewInputControlCityScroll() {
    if (mAnchorImage != nullptr)
        mAnchorImage->Release();
}

void cVX9ViewInputControlCityScroll::ReadTunableValues() {
    if (QP::spRM == nullptr)
        return;
    void* out = nullptr;
    if (!QP::spRM->GetResource(
            cKWPersistResourceKey(kExemplarType, kVX9CityScrollTuningGroup, kVX9CityScrollTuningInstance),
            kIVXResExemplarIID, &out, 0, nullptr) ||
        out == nullptr)
        return;
    auto* exemplar = static_cast<cIVXResExemplar*>(out);
    if (const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
        holder != nullptr && !VX9ReadCityScrollTuning(*holder, mTuning)) {
        MacDebug::MessageToConsole(
            "Scroll tuning (0x%08X, 0x%08X, 0x%08X) refused: its full-speed offset must lie above its dead "
            "zone; keeping %u and %u.",
            kExemplarType, kVX9CityScrollTuningGroup, kVX9CityScrollTuningInstance, mTuning.deadZone,
            mTuning.fullSpeedOffset);
    }
    exemplar->Release();
}

bool cVX9ViewInputControlCityScroll::Init() {
    if (IsInitialised())
        return true;
    SetID(kVX9CityScrollControlID);
    SetCursorID(nVX9CityScrollCursor::kNeutral);
    ReadTunableValues();
    cVX9ViewInputControl::Init();
    mCaptureHeldAtStart = AmCapturing();
    if (!mCaptureHeldAtStart)
        SetCapture();
    return true;
}

void cVX9ViewInputControlCityScroll::SetMouseScroll(int32 x, int32 y) {
    mAnchorX = x;
    mAnchorY = y;
    cIKWWin* window = GetWindow();
    if (mAnchorImage != nullptr || window == nullptr)
        return;
    cQPBuffer picture(kUIImageType, kUIImageGroup, kVX9CityScrollAnchorImage, cKWBufferColorType::kColorTypeARGB8888);
    cIKWBuffer* image = picture.Buffer();
    if (image == nullptr)
        return;
    image->AddRef();
    mAnchorImage = image;
    mAnchorImage->SetTransparency(0xFFFF00FFu);
    cIKWWinCtrlMgr* controls = JN::WCM();
    cIKWWinBMP* face = controls != nullptr ? controls->CreateWinBMP(kVX9CityScrollAnchorWindowID, mAnchorImage, true)
                                           : nullptr;
    cIKWWin* anchor = face != nullptr ? face->AsIKWWin() : nullptr;
    if (anchor == nullptr) {
        if (face != nullptr)
            face->Release();
        return;
    }
    const int32 w = int32(mAnchorImage->Width()), h = int32(mAnchorImage->Height());
    anchor->SetArea(x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h);
    anchor->SetFlag(cIKWWin::kWinFlagEnabled, false);
    anchor->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    anchor->ShowWindow();
    if (window->ChildAdd(anchor))
        window->ChildToFront(anchor);
    else if (cIKWWinMgr* manager = JN::WM())
        manager->DestroyWindow(anchor);
    face->Release();
}

bool cVX9ViewInputControlCityScroll::OnMouseMove(int32 x, int32 y, uint32 modifiers) {
    if (!gRightButtonHeld())
        return OnMouseUpR(x, y, modifiers);
    const sVX9CityScrollStep step = VX9CityScrollStepAt(mAnchorX, mAnchorY, x, y, mTuning);
    if (step.cursorId != GetCursorID())
        SetCursor(step.cursorId);
    if (cIVX9View3DWin* view = GetView())
        view->SetScrolling(step.scrolling, step.scrolling ? step.angle : 0.0f, step.speed);
    return false;
}

bool cVX9ViewInputControlCityScroll::OnMouseUpR(int32, int32, uint32) {
    EndInput();
    return true;
}

void cVX9ViewInputControlCityScroll::RemoveAnchorWindow() {
    cIKWWin* window = GetWindow();
    cIKWWin* anchor = window != nullptr ? window->GetChildWindowFromID(kVX9CityScrollAnchorWindowID) : nullptr;
    if (cIVX9View3DWin* view = GetView())
        view->ScrollStop();
    if (anchor != nullptr)
        window->ChildDelete(anchor);
}

void cVX9ViewInputControlCityScroll::EndInput() {
    RemoveAnchorWindow();
    cVX9ViewInputControl::EndInput();
}

bool cVX9ViewInputControlCityScroll::Shutdown() {
    if (!IsInitialised())
        return true;
    if (!mCaptureHeldAtStart)
        ReleaseCapture();
    RemoveAnchorWindow();
    if (mAnchorImage != nullptr) {
        mAnchorImage->Release();
        mAnchorImage = nullptr;
    }
    return cVX9ViewInputControl::Shutdown();
}
