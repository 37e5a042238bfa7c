// The control stack, the persistent controls and the order of the events through them.
#include "view/vx9_view_input_routing.h"

#include <algorithm>

#include "view/vx9_view_input_control_interface.h"

namespace {

// Holds one reference for the length of a scope.
class cHeld {
public:
    explicit cHeld(cIVX9ViewInputControl* control) : mControl(control) {
        if (mControl != nullptr)
            mControl->AddRef();
    }
    ~cHeld() {
        if (mControl != nullptr)
            mControl->Release();
    }
    cHeld(const cHeld&) = delete;
    cHeld& operator=(const cHeld&) = delete;
    cIVX9ViewInputControl* get() const { return mControl; }

private:
    cIVX9ViewInputControl* mControl;
};

} // namespace

cVX9ViewInputRouting::~cVX9ViewInputRouting() {
    RemoveAll(true);
    RemoveAllPersistent();
}

template <typename tAsk> bool cVX9ViewInputRouting::OfferToStack(tAsk ask) {
    for (std::size_t i = mStack.size(); i-- > 0;) {
        if (i >= mStack.size())
            break;
        const cHeld control(mStack[i]);
        if (ask(control.get()))
            return true;
    }
    return false;
}

template <typename tAsk> bool cVX9ViewInputRouting::OfferToPersistent(tAsk ask) {
    for (std::size_t i = mPersistent.size(); i-- > 0;) {
        if (i >= mPersistent.size())
            break;
        const cHeld control(mPersistent[i]);
        if (ask(control.get()))
            return true;
    }
    return false;
}

template <typename tAsk> bool cVX9ViewInputRouting::TellPersistent(tAsk ask) {
    bool taken = false;
    for (std::size_t i = mPersistent.size(); i-- > 0;) {
        if (i >= mPersistent.size())
            break;
        const cHeld control(mPersistent[i]);
        taken = ask(control.get()) || taken;
    }
    return taken;
}

bool cVX9ViewInputRouting::SetCurrent(cIVX9ViewInputControl* control, Operation operation) {
    if (control != nullptr)
        control->SetWindow(mHost.ControlWindow());
    const cHeld old(Current());
    mHost.PostControlChange(old.get(), control);
    if (operation == cIVX9View3DWin::kReplaceTop)
        RemoveCurrent(false);
    else if (operation == cIVX9View3DWin::kReplaceAll)
        RemoveAll(false);
    if (cIVX9ViewInputControl* top = Current()) {
        const cHeld held(top);
        top->OnMouseExit();
        top->Deactivate();
    }
    if (control != nullptr && control->Init()) {
        control->AddRef();
        mStack.push_back(control);
        control->Activate();
        if (cIKWCursor* cursor = control->GetCursor())
            mHost.ShowCursor(cursor);
    }
    return true;
}

bool cVX9ViewInputRouting::RemoveCurrent(bool quiet) {
    if (mStack.empty())
        return false;
    const cHeld removed(mStack.back());
    mHost.ReleaseMouseCapture();
    // The capture's release may have reached the controls; the top is still the one taken.
    const auto at = std::find(mStack.rbegin(), mStack.rend(), removed.get());
    if (at != mStack.rend())
        mStack.erase(std::next(at).base());
    removed.get()->Deactivate();
    removed.get()->Shutdown();
    if (at != mStack.rend())
        removed.get()->Release();
    if (!quiet) {
        if (cIVX9ViewInputControl* top = Current()) {
            mHost.ShowCursor(top->GetCursor());
            mHost.PostControlChange(removed.get(), top);
        } else {
            mHost.ShowCursor(nullptr);
        }
    }
    return true;
}

bool cVX9ViewInputRouting::RemoveAll(bool quiet) {
    while (RemoveCurrent(quiet)) {
    }
    return false;
}

bool cVX9ViewInputRouting::AddPersistent(cIVX9ViewInputControl* control) {
    if (control == nullptr || !control->Init())
        return true;
    control->SetWindow(mHost.ControlWindow());
    control->AddRef();
    mPersistent.push_back(control);
    control->Activate();
    return true;
}

bool cVX9ViewInputRouting::RemovePersistent(cIVX9ViewInputControl* control) {
    bool found = false;
    for (std::size_t i = 0; i < mPersistent.size();) {
        if (mPersistent[i] != control) {
            ++i;
            continue;
        }
        found = true;
        mPersistent.erase(mPersistent.begin() + std::ptrdiff_t(i));
        control->Deactivate();
        control->Shutdown();
        control->Release();
    }
    return found;
}

bool cVX9ViewInputRouting::RemoveAllPersistent() {
    while (!mPersistent.empty()) {
        cIVX9ViewInputControl* control = mPersistent.back();
        mPersistent.pop_back();
        control->Deactivate();
        control->Shutdown();
        control->Release();
    }
    return true;
}

bool cVX9ViewInputRouting::Character(char c) {
    if (OfferToStack([&](cIVX9ViewInputControl* k) { return k->OnCharacter(c); }))
        return true;
    TellPersistent([&](cIVX9ViewInputControl* k) { return k->OnCharacter(c); });
    return false;
}

bool cVX9ViewInputRouting::KeyDown(uint32 key, uint32 modifiers) {
    const bool stacked = OfferToStack([&](cIVX9ViewInputControl* k) { return k->OnKeyDown(key, modifiers); });
    const bool persistent = TellPersistent([&](cIVX9ViewInputControl* k) { return k->OnKeyDown(key, modifiers); });
    return stacked || persistent;
}

bool cVX9ViewInputRouting::KeyUp(uint32 key, uint32 modifiers) {
    const bool stacked = OfferToStack([&](cIVX9ViewInputControl* k) { return k->OnKeyUp(key, modifiers); });
    const bool persistent = TellPersistent([&](cIVX9ViewInputControl* k) { return k->OnKeyUp(key, modifiers); });
    return stacked || persistent;
}

bool cVX9ViewInputRouting::MouseDownL(int32 x, int32 y, uint32 modifiers) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseDownL(x, y, modifiers); };
    return OfferToPersistent(ask) || OfferToStack(ask);
}

bool cVX9ViewInputRouting::MouseDownR(int32 x, int32 y, uint32 modifiers) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseDownR(x, y, modifiers); };
    return OfferToPersistent(ask) || OfferToStack(ask);
}

bool cVX9ViewInputRouting::MouseUpL(int32 x, int32 y, uint32 modifiers) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseUpL(x, y, modifiers); };
    return OfferToPersistent(ask) || OfferToStack(ask);
}

bool cVX9ViewInputRouting::MouseUpR(int32 x, int32 y, uint32 modifiers) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseUpR(x, y, modifiers); };
    return OfferToPersistent(ask) || OfferToStack(ask);
}

bool cVX9ViewInputRouting::MouseMove(int32 x, int32 y, uint32 modifiers) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseMove(x, y, modifiers); };
    const bool persistent = TellPersistent(ask);
    return OfferToStack(ask) || persistent;
}

bool cVX9ViewInputRouting::MouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta) {
    const auto ask = [&](cIVX9ViewInputControl* k) { return k->OnMouseWheel(x, y, modifiers, delta); };
    if (OfferToStack(ask))
        return true;
    TellPersistent(ask);
    return false;
}

void cVX9ViewInputRouting::MouseExit() {
    if (cIVX9ViewInputControl* top = Current()) {
        const cHeld held(top);
        top->OnMouseExit();
    }
    TellPersistent([](cIVX9ViewInputControl* k) { return k->OnMouseExit(); });
}

bool VX9IsRightDrag(int32 pressX, int32 pressY, int32 x, int32 y) {
    const int64 dx = int64(x) - pressX, dy = int64(y) - pressY;
    return dx > kVX9ViewRightDragSlop || dx < -kVX9ViewRightDragSlop || dy > kVX9ViewRightDragSlop ||
           dy < -kVX9ViewRightDragSlop;
}

int32 VX9EdgeDirection(int32 position, int32 extent) {
    if (position <= 1)
        return -1;
    if (int64(position) >= int64(extent) - 1)
        return 1;
    return 0;
}
