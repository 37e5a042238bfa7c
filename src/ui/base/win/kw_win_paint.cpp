// The painting side of cKWWin: choosing the buffer a window draws into, composing a window and its
// children (KWPaint through the target's draw context), presenting a private buffer into the
// parent's target, private buffers themselves, and fades.
//
// A window draws into its own private buffer, else into the nearest buffered ancestor's, else into
// the screen's draw buffer. A buffered window with a parent repaints only when invalidated and is
// otherwise presented unchanged; windows without a buffer repaint whenever their parent composites.
// Delayed-plot windows, and the siblings in front of them that overlap them, wait in the window
// manager's plot strategy and are drawn after the normal pass. On a screen that keeps its picture,
// a plot after a few invalidations draws onto the screen only inside the box around them.
#include <algorithm>
#include <cmath>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_fade_tmp_win.h"
#include "ui/base/win/kw_win.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/data/jn_variant.h"

namespace {

bool Overlaps(const cJNRect& a, const cJNRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

cIKWDrawContext* ContextOf(cIKWBuffer* target) {
    if (target == nullptr)
        return nullptr;
    cJNAutoRefCount<cIKWDrawContextAsBuffer> asBuffer;
    if (!target->QueryInterface(kIKWDrawContextAsBufferIID, asBuffer.AsPPVoidParam()))
        return nullptr;
    return asBuffer->GetContext();
}

void SetBufferShade(cIKWBuffer* buffer, uint8 alpha) {
    if (buffer == nullptr)
        return;
    cJNAutoRefCount<cIKWBufferShader> shader;
    if (buffer->QueryInterface(kIKWBufferShaderIID, shader.AsPPVoidParam()))
        shader->SetShadeColor(255, 255, 255, alpha);
}

bool ReadParam(cIKWWin* window, uint32 id, cJNAutoRefCount<cIKWVariant>& out) {
    return window->GetParam(id, out.AsPPTypeParam());
}

} // namespace

// ---- The keyboard's frame ----

// The frame comes with the focus Tab gives and goes with the focus (the manager still names this
// window the focus as it leaves).
void cKWWin::repaint_keyboard_focus() {
    if (DrawsKeyboardFocus() && ShowsKeyboardFocus())
        InvalidateSelfAndParents();
}

// ---- Targets and areas ----

bool cKWWin::SetBufferToDrawTo() {
    choose_buffer_to_draw_to();
    SetAreaToDrawToRecursive();
    return true;
}

void cKWWin::choose_buffer_to_draw_to() {
    cIKWBuffer* above = nullptr;
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        if (p->GetPrivateBuffer() != nullptr) {
            above = p->GetPrivateBuffer();
            break;
        }
        if ((mFlags & kWinFlagDelayedPlot) != 0)
            break;
    }
    choose_buffer_to_draw_to(above);
}

// `above`: the buffer of the nearest parent that has one (null when none has). A delayed-plot
// window looks at its own parent only.
void cKWWin::choose_buffer_to_draw_to(cIKWBuffer* above) {
    cIKWBuffer* target = mpPrivateBuffer;
    mDrawsIntoWindowBuffer = true;
    if (target == nullptr) {
        if ((mFlags & kWinFlagDelayedPlot) != 0)
            target = mpParent != nullptr ? mpParent->GetPrivateBuffer() : nullptr;
        else
            target = above;
    }
    if (target == nullptr) {
        target = nKWWinHost::Graphics().ActiveDrawBuffer();
        mDrawsIntoWindowBuffer = false;
    }
    mpBufferToDrawTo = target;
    mpDrawContext = ContextOf(target);
}

// The nearest buffer above comes down the branch with the walk: each window looking up for its
// own cost the square of the depth in a deep branch whose buffers had gone.
void cKWWin::choose_buffers_to_draw_to_recursive(cIKWBuffer* above) {
    choose_buffer_to_draw_to(above);
    cIKWBuffer* below = mpPrivateBuffer != nullptr ? mpPrivateBuffer : above;
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children())
        static_cast<cKWWin*>(child)->choose_buffers_to_draw_to_recursive(below);
}

// The buffers of the whole branch first, then its areas once: a window's area depends on its
// parents only. Each window working out its whole branch's areas again as its buffer was chosen
// cost the cube of the branch's depth, and more as hiding a window chose the buffers of each window
// below that has a buffer of its own: closing a chain of 200 such windows took minutes.
bool cKWWin::SetBufferToDrawToRecursive() {
    cIKWBuffer* above = nullptr;
    for (cIKWWin* p = mpParent; p != nullptr && above == nullptr; p = p->GetParentWin())
        above = p->GetPrivateBuffer();
    choose_buffers_to_draw_to_recursive(above);
    return SetAreaToDrawToRecursive();
}

// Offsets summed over parents are taken in 64 bits and the edges held to the 32-bit range: areas come
// from UI scripts.
cJNRect cKWWin::offset_area(const cJNRect& area, int64 dx, int64 dy) {
    return cJNRect(JNSaturateToInt32(area.left + dx), JNSaturateToInt32(area.top + dy),
                   JNSaturateToInt32(area.right + dx), JNSaturateToInt32(area.bottom + dy));
}

// What the window's areas take from its parents, from one walk up.
cKWWin::cAreaBase cKWWin::area_base() {
    cAreaBase base;
    for (cIKWWin* p = mpParent; p != nullptr && p->GetPrivateBuffer() == nullptr; p = p->GetParentWin()) {
        base.parentsX += p->GetL();
        base.parentsY += p->GetT();
    }
    if (mpParent != nullptr)
        base.placeX = static_cast<cKWWin*>(mpParent)->placement_offset(base.placeY);
    return base;
}

// The offset of the window's placement from its area to draw to, without a buffer of its own: its
// own position and its parents' up to the nearest with a buffer, or up to a delayed-plot window,
// whose screen position it is; 0 with a buffer.
int64 cKWWin::placement_offset(int64& dy) {
    int64 dx = 0;
    dy = 0;
    for (cIKWWin* q = this; q != nullptr && q->GetPrivateBuffer() == nullptr; q = q->GetParentWin()) {
        if (q->GetFlag(kWinFlagDelayedPlot)) {
            dx += q->GetAreaAbsolute()->left;
            dy += q->GetAreaAbsolute()->top;
            break;
        }
        dx += q->GetL();
        dy += q->GetT();
    }
    return dx;
}

// What the window's children take from it and its parents.
cKWWin::cAreaBase cKWWin::child_area_base(const cAreaBase& mine) {
    cAreaBase base;
    if (mpPrivateBuffer != nullptr)
        return base;
    base.parentsX = mine.parentsX + mArea.left;
    base.parentsY = mine.parentsY + mArea.top;
    if ((mFlags & kWinFlagDelayedPlot) != 0) {
        base.placeX = mAreaAbsolute.left;
        base.placeY = mAreaAbsolute.top;
    } else {
        base.placeX = mine.placeX + mArea.left;
        base.placeY = mine.placeY + mArea.top;
    }
    return base;
}

void cKWWin::recalc_blt_area() {
    const cAreaBase base = area_base();
    mBltArea = offset_area(mArea, base.parentsX, base.parentsY);
}

// The share of its parents a branch's walk hands the window whose SetAreaToDrawTo it calls (a
// class may add to it), so that the window need not walk up for it.
cKWWin::cHandedAreaBase cKWWin::sHandedAreaBase;

bool cKWWin::SetAreaToDrawTo() {
    if (sHandedAreaBase.window == this) {
        sHandedAreaBase.window = nullptr;
        set_area_to_draw_to(sHandedAreaBase.base, sHandedAreaBase.drawSystem);
        return true;
    }
    nJNSysServ::tDrawSystem drawSystem;
    set_area_to_draw_to(area_base(), bool(drawSystem));
    return true;
}

void cKWWin::set_area_to_draw_to(const cAreaBase& base, bool drawSystem) {
    const int32 width = cKWWin::GetW();
    const int32 height = cKWWin::GetH();
    if (mpPrivateBuffer != nullptr) {
        mAreaToDrawTo = cJNRect(0, 0, width, height);
        mBltArea = offset_area(mArea, base.parentsX, base.parentsY);
        mPlacement = mAreaToDrawTo;
        return;
    }
    // The draw system always exists once the game runs; its targets are drawn in window-local
    // coordinates with the placement as the origin.
    if (drawSystem)
        mAreaToDrawTo = cJNRect(0, 0, width, height);
    else if ((mFlags & kWinFlagDelayedPlot) != 0)
        mAreaToDrawTo = mAreaAbsolute;
    else
        mAreaToDrawTo = offset_area(mArea, base.parentsX, base.parentsY);
    if ((mFlags & kWinFlagDelayedPlot) != 0)
        mPlacement = offset_area(mAreaToDrawTo, mAreaAbsolute.left, mAreaAbsolute.top);
    else
        mPlacement = offset_area(mAreaToDrawTo, base.placeX + mArea.left, base.placeY + mArea.top);
}

// The parents' share of the areas comes down the branch with the walk, worked out once at its top:
// each window walking up for its own cost the square of the depth in a deep branch.
bool cKWWin::SetAreaToDrawToRecursive() {
    nJNSysServ::tDrawSystem drawSystem;
    set_areas_to_draw_to_recursive(area_base(), bool(drawSystem));
    return true;
}

void cKWWin::set_areas_to_draw_to_recursive(const cAreaBase& base, bool drawSystem) {
    sHandedAreaBase = cHandedAreaBase{this, base, drawSystem};
    SetAreaToDrawTo();
    sHandedAreaBase.window = nullptr;
    const cAreaBase below = child_area_base(base);
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children())
        static_cast<cKWWin*>(child)->set_areas_to_draw_to_recursive(below, drawSystem);
}

// ---- Invalidation ----

// Besides marking the window for its next composite, every change a window makes to the picture
// asks the screen for a frame; the screen draws nothing while nobody asks, so an unchanged screen
// costs nothing. A hidden window (or one under a hidden ancestor) changes nothing that shows.
//
// What changed is also told to the window manager, so that a screen which keeps its picture is
// redrawn only where it changed: an invalidated window's own screen area (its picture, and its
// children's, stays inside it), anything else the whole screen.
bool cKWWin::shows_on_screen() {
    if (!IsVisible())
        return false;
    // A parent working through its branch's buffers knows whether it shows already (nothing is
    // shown or hidden meanwhile): each window of a deep branch walking the whole way up cost the
    // square of the depth.
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        const auto* w = static_cast<const cKWWin*>(p);
        if (w->mBranchBuffersGoing)
            return w->mBranchShows;
        if (!p->IsVisible())
            return false;
    }
    return true;
}

void cKWWin::ask_for_frame() {
    if (!shows_on_screen())
        return;
    nKWWinHost::Graphics().RequestFrame();
    if (mpWinMgr != nullptr)
        mpWinMgr->AddDamage(nullptr);
}

void cKWWin::InvalidateSelf() {
    invalidate_self(shows_on_screen());
}

void cKWWin::invalidate_self(bool shows) {
    mInvalid = true;
    if (!shows)
        return;
    nKWWinHost::Graphics().RequestFrame();
    if (mpWinMgr != nullptr)
        mpWinMgr->AddDamage(&mAreaAbsolute);
}

void cKWWin::InvalidateSelfAndParents() {
    InvalidateSelf();
    if ((mFlags & kWinFlagDelayedPlot) == 0)
        InvalidateAllParents();
}

void cKWWin::InvalidateAllParents() {
    // The parents compose again, but what changes on screen is this window's area, which the window
    // gave already. A window that does not show gave nothing: its parents give their own areas. So
    // does a parent with a private buffer: its whole picture is composed again, and it may hold
    // changes that did not invalidate it (a child moved or sized inside it), which a whole plot
    // shows with it.
    const bool shown = shows_on_screen();
    // Whether each parent shows comes from one walk up: all of them show when this window does,
    // or when it is hidden itself; else those above the outermost hidden parent show, and that one
    // and those below it do not. Each parent asking for itself walked the chain above it, which
    // cost the square of the depth for every window of a deep chain (made, or closed inside a
    // hidden one).
    //
    // A parent letting go of its branch's buffers (mBranchBuffersGoing) invalidates itself and its
    // parents once its branch is done, as this window would: the walk stops there when what it
    // would do above is the same. That holds when this window shows (so do they all, and each is
    // invalidated alike), or when that parent does not show either (each above it is then
    // invalidated as the parent will); below it nothing shows, and each is marked invalid.
    cIKWWin* outermostHidden = nullptr;
    if (!shown) {
        for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
            auto* w = static_cast<cKWWin*>(p);
            if (w->mBranchBuffersGoing && !w->mBranchShows) {
                w->mBranchWalkStopped = true;
                for (cIKWWin* q = mpParent;; q = q->GetParentWin()) {
                    static_cast<cKWWin*>(q)->mInvalid = true;
                    if (q == p || q->GetFlag(kWinFlagDelayedPlot))
                        return;
                }
            }
            if (!p->IsVisible())
                outermostHidden = p;
        }
    }
    bool parentShows = outermostHidden == nullptr;
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        auto* w = static_cast<cKWWin*>(p);
        if (shown && p->GetPrivateBuffer() == nullptr)
            w->mInvalid = true;
        else
            w->invalidate_self(parentShows);
        parentShows = parentShows || p == outermostHidden;
        if (p->GetFlag(kWinFlagDelayedPlot))
            break;
        if (shown && w->mBranchBuffersGoing) {
            w->mBranchWalkStopped = true;
            break;
        }
    }
}

// The screen rectangle the plot under way redraws, when it redraws only part of the screen and
// `target` is the screen.
bool cKWWin::plot_clip_for(cIKWBuffer* target, cJNRect& clip) {
    return mpWinMgr != nullptr && target != nullptr && mpWinMgr->GetPlotClip(clip) &&
           target == nKWWinHost::Graphics().ActiveDrawBuffer();
}

// ---- Plotting ----

bool cKWWin::Plot() {
    bool result = PlotComposite();
    if (result)
        result = PlotPresent();
    if (!mDrawsIntoWindowBuffer && mpWinMgr != nullptr)
        mpWinMgr->ExecutePlotStrategy();
    return result;
}

bool cKWWin::PlotComposite() {
    cBusyScope busy(this);
    const bool fades = (mFlags & kWinFlagFade) != 0;
    if (!IsVisible() && !(fades && fade_in_progress()))
        return false;
    if (fades) {
        fade_advance();
        // A running fade changes the picture every frame until it ends.
        if (fade_in_progress()) {
            nKWWinHost::Graphics().RequestFrame();
            if (mpWinMgr != nullptr)
                mpWinMgr->AddDamage(nullptr);
        }
    }

    // The paint message goes to the filters only; a filter that takes it keeps the window (and its
    // children) from being painted this time.
    cKWMessage paint{nKWWinMsg::kPaint, 0, 0, 0};
    const bool nested = mFilterPassRunning;
    const bool consumed = !mFilters.empty() && run_message_filters(paint);
    if (!nested)
        apply_pending_filter_removals();
    if (consumed)
        return true;

    if (!mInvalid) {
        EnumChildren(kIKWWinIID, &add_delayedplot_windows, mpWinMgr);
        return true;
    }

    if (mpPrivateBuffer != nullptr) {
        if (mpParent != nullptr)
            mInvalid = false;
        if ((mFlags & kWinFlagPBuffTrans) != 0 && (mFlags & kWinFlagPBuffErase) != 0)
            fill_private_buffer_with_transparent_color();
    }

    cJNAutoRefCount<cIKWDrawContext> context(mpDrawContext);
    if (context) {
        context->PushTransform();
        context->OffsetAbsolute(cJNPoint(mPlacement.left, mPlacement.top));
        // The window is clipped to its own rectangle of the target.
        context->ClipReset();
        context->ClipAbsolute(mPlacement);
        cJNRect clip;
        if (plot_clip_for(mpBufferToDrawTo, clip))
            context->ClipAbsolute(clip);
        context->PushState();
        context->ResetToDefaultState();
        const bool blend = (mFlags & kWinFlagAlphaBlend) != 0 && mpPrivateBuffer == nullptr;
        context->SetAlphaBlend(blend ? 1 : 0);
        context->SetBltModulate(blend);
        const bool shade = (mFlags & kWinFlagShade) != 0 && mpPrivateBuffer == nullptr;
        context->SetColor(shade ? mShadeColor.value : 0xffffffffu);
        context->Resume();
    }
    KWPaint();
    if (mpPrivateBuffer != nullptr)
        mFlags |= kWinFlagPBuffPainted;
    if (context) {
        context->Suspend();
        context->PopState();
        context->PopTransform();
    }

    cChildReadLock lock(this);
    const auto& children = lock.Children();
    if ((mFlags & kWinFlagDelayedPlot) != 0) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            (*it)->SetFlag(kWinFlagPlotQueued, true);
            if (mpWinMgr != nullptr)
                mpWinMgr->AppendToPlotStrategy(*it);
        }
        return true;
    }
    std::vector<cJNRect> deferred;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        cIKWWin* child = *it;
        if (!child->IsVisible())
            continue;
        const cJNRect& area = *child->GetAreaAbsolute();
        const bool defer = child->GetFlag(kWinFlagDelayedPlot) ||
                           std::any_of(deferred.begin(), deferred.end(),
                                       [&](const cJNRect& r) { return Overlaps(area, r); });
        if (defer) {
            child->SetFlag(kWinFlagPlotQueued, true);
            if (mpWinMgr != nullptr)
                mpWinMgr->AppendToPlotStrategy(child);
            deferred.push_back(area);
        } else {
            child->Plot();
        }
    }
    return true;
}

bool cKWWin::add_delayedplot_windows(cIKWWin*, uint32, void* object, void* manager) {
    auto* child = static_cast<cIKWWin*>(object);
    if (!child->IsVisible())
        return true;
    if (!child->GetFlag(kWinFlagDelayedPlot)) {
        child->EnumChildren(kIKWWinIID, &add_delayedplot_windows, manager);
        return true;
    }
    child->SetFlag(kWinFlagPlotQueued, true);
    if (manager != nullptr)
        static_cast<cIKWWinMgr*>(manager)->AppendToPlotStrategy(child);
    return true;
}

bool cKWWin::PlotPresent() {
    if (mpPrivateBuffer == nullptr)
        return true;
    cJNRect destination = mBltArea;
    cIKWBuffer* target = nullptr;
    if ((mFlags & kWinFlagPlotQueued) != 0 && mpParent != nullptr) {
        target = nKWWinHost::Graphics().ActiveDrawBuffer();
        destination = mAreaAbsolute;
        mFlags &= ~uint32(kWinFlagPlotQueued);
    } else if (mpParent != nullptr && mpParent->GetBufferToDrawTo() != nullptr) {
        target = mpParent->GetBufferToDrawTo();
    } else {
        target = nKWWinHost::Graphics().ActiveDrawBuffer();
    }
    if (target == nullptr)
        return true;
    // Only the part inside a partial plot's rectangle is presented; none of it when it lies outside.
    cJNRect clip;
    const bool clipped = plot_clip_for(target, clip);
    if (clipped && !Overlaps(clip, destination))
        return true;

    cJNAutoRefCount<cIKWDrawContextAsBuffer> asBuffer;
    if (target->QueryInterface(kIKWDrawContextAsBufferIID, asBuffer.AsPPVoidParam())) {
        cIKWDrawContext* context = asBuffer->LockContext();
        if (context != nullptr) {
            context->ClipReset();
            if (clipped)
                context->ClipAbsolute(clip);
            context->OffsetAbsolute(cJNPoint(0, 0));
            context->PushState();
            const bool blend = (mFlags & kWinFlagAlphaBlend) != 0;
            context->SetAlphaBlend(blend ? 1 : 0);
            context->SetBltModulate(blend);
            const bool shade = (mFlags & kWinFlagShade) != 0;
            uint32 color = shade ? mShadeColor.value : 0xffffffffu;
            cJNAutoRefCount<cIKWBufferShader> shader;
            uint8 r = 0, g = 0, b = 0, a = 0;
            if (mpPrivateBuffer->QueryInterface(kIKWBufferShaderIID, shader.AsPPVoidParam()) &&
                shader->GetShadeColor(r, g, b, a)) {
                color = shade ? (uint32(a) << 24) | (mShadeColor.value & 0x00ffffffu)
                              : (uint32(a) << 24) | (uint32(r) << 16) | (uint32(g) << 8) | b;
            }
            context->SetColor(color);
            context->Blt(mpPrivateBuffer, mAreaToDrawTo, destination);
            context->PopState();
        }
        asBuffer->UnlockContext();
        return true;
    }
    if (target->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert)) {
        target->Blt(mpPrivateBuffer, mAreaToDrawTo, destination, clipped ? &clip : nullptr);
        target->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
    }
    return true;
}

// ---- Private buffers ----

bool cKWWin::AnyAncestorHidden() {
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        if (!p->IsVisible())
            return true;
    }
    return false;
}

void cKWWin::ReleasePrivateBuffer() {
    cIKWBuffer* buffer = mpPrivateBuffer;
    mpPrivateBuffer = nullptr;
    if (buffer != nullptr) {
        ++sBufferChanges;
        buffer->Release();
    }
}

// The buffers of the branch change first, then the branch chooses the buffers it draws to once:
// each buffered window below choosing for its own branch again, as its buffer changed, cost the
// cube of the branch's depth and more (hiding a chain of 200 buffered windows took seconds).
bool cKWWin::PrivateBuffer(bool on) {
    const uint64 changesBefore = sBufferChanges;
    const bool result = change_private_buffers(on);
    // A window closing whose branch kept its buffers as they were (they went as the outer window
    // of a closing chain was hidden) draws where it drew: choosing again from each window of the
    // chain walked up to the top each time.
    if (!mClosing || on || sBufferChanges != changesBefore)
        SetBufferToDrawToRecursive();
    return result;
}

bool cKWWin::change_private_buffers(bool on) {
    if (on && AnyAncestorHidden())
        on = false;
    // Whether anything changes here: a window closing that neither holds a buffer nor shows (the
    // buffers of a closing chain went as its outer window was hidden) changes nothing to invalidate.
    const bool held = mpPrivateBuffer != nullptr;
    // The windows of the branch that let go of their buffers invalidate their parents only up to
    // this one, which invalidates itself and its parents once they are done (see
    // InvalidateAllParents): each walking the whole way up cost the square of the branch's depth.
    const bool opens = !on && !mBranchBuffersGoing;
    if (opens) {
        mBranchShows = shows_on_screen();
        mBranchBuffersGoing = true;
        mBranchWalkStopped = false;
    }
    bool result = true;
    if (on) {
        mFlags |= kWinFlagPBuff;
        const bool fits = mpPrivateBuffer != nullptr && int32(mpPrivateBuffer->Width()) == GetW() &&
                          int32(mpPrivateBuffer->Height()) == GetH();
        if (!fits) {
            if (create_private_buffer(GetW(), GetH())) {
                set_private_buffer_transparency(true);
                SetArea(mArea);
            } else {
                result = false;
            }
        }
    } else if (mpPrivateBuffer != nullptr) {
        bool fadedOut = false;
        if (mpPrivateBuffer->IsReady() && (mFlags & kWinFlagFade) != 0 && (mFlags & kWinFlagPBuffPainted) != 0) {
            mFlags &= ~uint32(kWinFlagPBuffPainted);
            cJNAutoRefCount<cIKWVariant> marker;
            if (!ReadParam(this, kParamFadeWindow, marker) && !AnyAncestorHidden()) {
                auto* fade = new cKWFadeTmpWin(mpWinMgr, mpKeyboard);
                fade->SetFlag(kWinFlagAlphaBlend, true);
                fadedOut = fade->StealBuffer(this);
                if (!fadedOut && fade->GetParentWin() == nullptr)
                    fade->Release();
            }
        }
        if (!fadedOut && mpPrivateBuffer->IsReady())
            mpPrivateBuffer->Shutdown();
        ReleasePrivateBuffer();
    }
    // Below a window that does not show (hidden itself, or below a hidden window), no window has
    // a buffer, and none needs placing again.
    const bool shows = shows_on_screen();
    change_child_private_buffers(shows);
    bool walkStopped = false;
    if (opens) {
        mBranchBuffersGoing = false;
        walkStopped = mBranchWalkStopped;
        mBranchWalkStopped = false;
    }
    if (!mClosing || held || on || shows || walkStopped)
        InvalidateSelfAndParents();
    return result;
}

bool cKWWin::child_private_buffers(bool on) {
    const bool all = change_child_private_buffers(on);
    SetBufferToDrawToRecursive();
    return all;
}

bool cKWWin::change_child_private_buffers(bool on) {
    bool all = true;
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children()) {
        auto* win = static_cast<cKWWin*>(child);
        if (!child->GetFlag(kWinFlagPBuff)) {
            all &= win->change_child_private_buffers(on);
        } else if (on) {
            if (child->IsVisible())
                all &= win->change_private_buffers(true);
            else
                win->change_child_private_buffers(false);
        } else {
            win->change_private_buffers(false);
        }
        if (on)
            child->KWWinMoveTo(child->GetL(), child->GetT());
    }
    return all;
}

bool cKWWin::branch_holds_private_buffer() {
    if (mpPrivateBuffer != nullptr)
        return true;
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children()) {
        if (static_cast<cKWWin*>(child)->branch_holds_private_buffer())
            return true;
    }
    return false;
}

bool cKWWin::create_private_buffer(int32 width, int32 height) {
    ++sBufferChanges;
    if (width < 1 && height < 1) {
        ReleasePrivateBuffer();
        return false;
    }
    nJNSysServ::tDrawSystem drawSystem;
    if (drawSystem) {
        if (mpPrivateBuffer != nullptr) {
            mpPrivateBuffer->Shutdown();
            ReleasePrivateBuffer();
        }
        return drawSystem->CreatePrivateBuffer(&mpPrivateBuffer, width, height,
                                               cKWBufferColorType::kColorTypeUnspecified);
    }
    if (mpPrivateBuffer == nullptr) {
        if (!nKWWinHost::Graphics().CreateBuffer(&mpPrivateBuffer) || mpPrivateBuffer == nullptr)
            return false;
    } else {
        mpPrivateBuffer->Shutdown();
    }
    if (width < 1 || height < 1 ||
        !mpPrivateBuffer->Init(uint32(width), uint32(height), MakeColorType(cKWBufferColorType::kColorTypeUnspecified))) {
        ReleasePrivateBuffer();
        return false;
    }
    return true;
}

bool cKWWin::set_private_buffer_transparency(bool on) {
    if (mpPrivateBuffer == nullptr)
        return false;
    if (!on)
        return mpPrivateBuffer->RemoveTransparency();
    nJNSysServ::tWinCtrlMgr controls;
    if (!controls)
        return false;
    mpPrivateBuffer->SetTransparency(controls->DefaultColor(kTransparentColorID));
    return true;
}

bool cKWWin::fill_private_buffer_with_transparent_color() {
    if (mpPrivateBuffer == nullptr || !mpPrivateBuffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill))
        return false;
    uint32 color = 0;
    if (mpPrivateBuffer->GetTransparentColor(color))
        mpPrivateBuffer->Fill(color, mAreaToDrawTo, nullptr);
    mpPrivateBuffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    return true;
}

bool cKWWin::is_point_transparent(int32 x, int32 y) {
    if (mpPrivateBuffer == nullptr || !mpPrivateBuffer->GetTransparency())
        return false;
    if (!mpPrivateBuffer->Lock(cIKWBuffer::kLockRead))
        return false;
    const bool transparent = mpPrivateBuffer->IsPixelTransparent(x, y);
    mpPrivateBuffer->Unlock(cIKWBuffer::kLockRead);
    return transparent;
}

// ---- Fades ----

void cKWWin::set_fade_state(uint8 alpha, int32 period) {
    if ((mFlags & kWinFlagFade) == 0 || (mFlags & kWinFlagPBuff) == 0)
        return;
    cJNAutoRefCount<cJNVariant> start(new cJNVariant(alpha));
    cJNAutoRefCount<cJNVariant> time(new cJNVariant(nKWWinHost::NowMilliseconds()));
    cJNAutoRefCount<cJNVariant> length(new cJNVariant(period));
    SetParam(kParamFadeStartAlpha, start);
    SetParam(kParamFadeStartTime, time);
    SetParam(kParamFadePeriod, length);
    SetBufferShade(mpPrivateBuffer, alpha);
}

void cKWWin::start_fade_in() {
    // A period of 0 runs no fade, so starting from transparent would leave the window unseen.
    if (mFadeInPeriod > 0)
        set_fade_state(0, mFadeInPeriod);
    else
        set_fade_state(255, 0);
}

bool cKWWin::fade_in_progress() {
    if ((mFlags & kWinFlagFade) == 0 || (mFlags & kWinFlagPBuff) == 0)
        return false;
    cJNAutoRefCount<cIKWVariant> period;
    return ReadParam(this, kParamFadePeriod, period) && period->GetValSint32() != 0;
}

void cKWWin::fade_advance() {
    if ((mFlags & kWinFlagFade) == 0 || (mFlags & kWinFlagPBuff) == 0)
        return;
    cJNAutoRefCount<cIKWVariant> periodValue;
    cJNAutoRefCount<cIKWVariant> startAlpha;
    cJNAutoRefCount<cIKWVariant> startTime;
    if (!ReadParam(this, kParamFadePeriod, periodValue) || !ReadParam(this, kParamFadeStartAlpha, startAlpha) ||
        !ReadParam(this, kParamFadeStartTime, startTime))
        return;
    const int32 period = periodValue->GetValSint32();
    if (period == 0)
        return;
    const uint32 elapsed = nKWWinHost::NowMilliseconds() - startTime->GetValUint32();
    const double alpha = double(startAlpha->GetValUint8()) + 255.0 * double(elapsed) / double(period);
    uint8 shown = 0;
    if (alpha >= 0.0 && alpha < 256.0) {
        shown = uint8(alpha);
    } else {
        cJNAutoRefCount<cJNVariant> over(new cJNVariant(int32(0)));
        SetParam(kParamFadePeriod, over);
        shown = alpha >= 0.0 ? 255 : 0;
    }
    SetBufferShade(mpPrivateBuffer, shown);
}
