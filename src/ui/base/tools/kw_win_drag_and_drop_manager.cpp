#include "ui/base/tools/kw_win_drag_and_drop_manager.h"

#include <algorithm>
#include <cstdlib>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/ref_slot.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"

namespace {

constexpr int32 kDragThreshold = 3;
constexpr uint32 kBufferClassID = 0xc470d325;
constexpr uint32 kEscapeKey = 27;

// The mouse message's flag of the button a drag is made with.
uint32 DragButtonFlag(uint32 dragButton) {
    return dragButton == nKWDragMsg::kRightButton ? nKWWinMsg::kFlagRightButton : nKWWinMsg::kFlagLeftButton;
}

} // namespace

// ---- The drag record ----

cIKWWinDragAndDropManager::DragData::DragData(const DragData& other) {
    *this = other;
}

cIKWWinDragAndDropManager::DragData& cIKWWinDragAndDropManager::DragData::operator=(const DragData& other) {
    if (this == &other)
        return *this;
    type = other.type;
    value = other.value;
    JNHoldInSlot(source, other.source);
    gripX = other.gripX;
    gripY = other.gripY;
    JNHoldInSlot(destination, other.destination);
    lastX = other.lastX;
    lastY = other.lastY;
    JNHoldInSlot(image, other.image);
    JNHoldInSlot(alternate, other.alternate);
    imageChoice = other.imageChoice;
    pending = other.pending;
    button = other.button;
    return *this;
}

void cIKWWinDragAndDropManager::DragData::Clear() {
    type = 0;
    JNHoldInSlot(source, nullptr);
    JNHoldInSlot(destination, nullptr);
    JNHoldInSlot(image, nullptr);
    JNHoldInSlot(alternate, nullptr);
}

// ---- The service ----

cKWWinDragAndDropManager::cKWWinDragAndDropManager()
    : cJNSystemService(kKWWinDragAndDropManagerServiceID, 1249999, 1249999) {}

cKWWinDragAndDropManager::~cKWWinDragAndDropManager() {
    Shutdown();
    // Proxies added while the manager was shut down. None holds the manager as its filter any more
    // (a filter's reference would have kept it), except one letting go of its filters right now.
    for (cIKWWin* proxy : mProxies)
        proxy->Release();
}

bool cKWWinDragAndDropManager::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kIKWWinDragAndDropManagerIID:
        *out = static_cast<cIKWWinDragAndDropManager*>(this);
        break;
    case kIKWWinMessageFilterIID:
        *out = static_cast<cIKWWinMessageFilter*>(this);
        break;
    case kIKWWinIID:
        *out = static_cast<cIKWWin*>(this);
        break;
    case kIKWMessageTargetIID:
        *out = static_cast<cIKWMessageTarget*>(this);
        break;
    case kIKWSystemServiceIID:
        *out = static_cast<cIKWSystemService*>(this);
        break;
    case kIKWUnknownIID:
        *out = static_cast<cIKWSystemService*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

bool cKWWinDragAndDropManager::Init() {
    if (!mInitialised) {
        mInitialised = true;
        mpDrag = new DragData;
        mFlags |= kWinFlagPBuffErase | kWinFlagPBuffTrans | kWinFlagAlphaBlend;
        // A shutdown hid the window part: started again, the drag shows and takes the keyboard
        // (for Escape) as it did the first time.
        ShowWindow();
    }
    return cKWWin::Init();
}

bool cKWWinDragAndDropManager::Shutdown() {
    if (!mInitialised)
        return false;
    mInitialised = false;
    GiveBackSourcePBuff();
    delete mpDrag;
    mpDrag = nullptr;
    std::vector<cIKWWin*> proxies;
    proxies.swap(mProxies);
    for (cIKWWin* proxy : proxies) {
        if (IsWindowValid(proxy))
            proxy->RemoveMessageFilter(this);
        proxy->Release();
    }
    return cKWWin::Shutdown();
}

// ---- Starting and ending ----

bool cKWWinDragAndDropManager::CreateDragData(DragData* drag, uint32 type, cJNVariant& value, cIKWWin* source,
                                              uint32 button, int32 gripX, int32 gripY, cIKWBuffer* image,
                                              cIKWBuffer* alternate) {
    if (drag == nullptr)
        return false;
    drag->Clear();
    drag->type = type;
    drag->value = value;
    JNHoldInSlot(drag->source, source);
    drag->button = button;
    drag->gripX = gripX;
    drag->gripY = gripY;
    JNHoldInSlot(drag->image, image);
    JNHoldInSlot(drag->alternate, alternate);
    drag->lastX = drag->lastY = 0;
    drag->imageChoice = 0;
    drag->pending = false;
    return true;
}

bool cKWWinDragAndDropManager::SetDragData(DragData* drag) {
    if (mpDrag == nullptr || drag == nullptr)
        return false;
    *mpDrag = *drag;
    return true;
}

bool cKWWinDragAndDropManager::InService() {
    // The drag window closed with the screen it floated over (the main window's children all
    // closed) shuts the manager down with it; while the framework keeps it in service, it starts
    // again when it is next used.
    if (!mInitialised && IsServiceRunning())
        Init();
    return mInitialised;
}

bool cKWWinDragAndDropManager::StartDrag(DragData* drag, bool pending) {
    if (!InService())
        return false;
    // The drag asked for may be the manager's own record, which cancelling the running drag clears.
    DragData wanted;
    if (drag != nullptr)
        wanted = *drag;
    if (IsDragging())
        CancelDrag();
    if (drag == nullptr || wanted.type == 0)
        return true;
    // A window that shut the manager down as it heard of the cancel leaves nothing to start.
    if (mpDrag == nullptr)
        return false;
    *mpDrag = wanted;
    ++mDragSerial;
    mpDrag->pending = pending;
    if (!pending)
        AddWindow();
    return true;
}

bool cKWWinDragAndDropManager::CancelDrag() {
    if (!mInitialised)
        return false;
    if (IsDragging())
        EndDrag(mpDrag->pending ? 0 : nKWDragMsg::kCancel);
    if (KWAmCapturing())
        KWReleaseCapture();
    return true;
}

bool cKWWinDragAndDropManager::Drop() {
    if (!mInitialised)
        return false;
    EndDrag(nKWDragMsg::kDrop);
    return true;
}

// The drag's windows hear its end (`kind`, none for 0) while the record still describes it, and then
// it is cleared. A window that ends the drag again as it hears the end (cancelling what was just
// dropped, or cancelling it once more) changes nothing, and a drag that a window starts meanwhile
// is the one left running.
void cKWWinDragAndDropManager::EndDrag(uint32 kind) {
    if (mEndingSerial == mDragSerial)
        return;
    GiveBackSourcePBuff();
    const uint32 serial = mDragSerial;
    if (kind != 0) {
        const uint32 outer = mEndingSerial;
        mEndingSerial = serial;
        Announce(kind);
        mEndingSerial = outer;
    }
    if (mDragSerial == serial && mpDrag != nullptr)
        mpDrag->Clear();
}

void cKWWinDragAndDropManager::GiveBackSourcePBuff() {
    // A drag that ends before its picture was taken leaves the source's flag as it found it.
    if (mSourcePBuffLent && mpDrag != nullptr && mpDrag->source != nullptr)
        mpDrag->source->SetFlag(kWinFlagPBuff, mSourceHadPBuff);
    mSourcePBuffLent = false;
}

void cKWWinDragAndDropManager::Announce(uint32 kind) {
    // The record may change while the messages go out: they carry a pointer to the manager's own.
    cIKWWin* targets[2] = {mpDrag->destination, mpDrag->source};
    cJNAutoRefCount<cIKWWin> held[2] = {targets[0], targets[1]};
    const uint32 serial = mDragSerial;
    const bool end = kind == nKWDragMsg::kDrop || kind == nKWDragMsg::kCancel;
    for (cIKWWin* target : targets) {
        // A drag that the first window ended (or replaced) as it heard of it is over: the second
        // hears of its end instead. Its end itself goes to both.
        if (!end && !StillDragging(serial))
            break;
        // A window that shut the manager down as it heard of the drag took the record with it.
        if (mpDrag == nullptr)
            break;
        if (target == nullptr || !IsWindowValid(target))
            continue;
        // A window destroyed during the drag is still held by it, but it left the tree: it hears
        // nothing more.
        if (target->GetParentWin() == nullptr && target != GetMainWindow())
            continue;
        cJNAutoRefCount<cIKWMessageTarget> face;
        if (!target->QueryInterface(kIKWMessageTargetIID, face.AsPPVoidParam()))
            continue;
        cKWMessage message{kind, nKWWinMsg::Word(mpDrag), nKWWinMsg::Word(mpDrag->lastX),
                           nKWWinMsg::Word(mpDrag->lastY)};
        face->DoMessage(message);
    }
}

// ---- Proxies ----

bool cKWWinDragAndDropManager::AddDropSourceProxy(cIKWWin* window, bool add) {
    if (window == nullptr)
        return false;
    auto it = std::find(mProxies.begin(), mProxies.end(), window);
    if (add) {
        InService();
        if (it != mProxies.end())
            return true;
        window->AddMessageFilter(this);
        window->AddRef();
        mProxies.push_back(window);
        return false;
    }
    if (it == mProxies.end())
        return true;
    mProxies.erase(it);
    window->RemoveMessageFilter(this);
    window->Release();
    return true;
}

bool cKWWinDragAndDropManager::AddDropSourceProxy(uint32 id, cIKWWin* root, bool add) {
    if (root == nullptr)
        root = GetMainWindow();
    cIKWWin* window = root != nullptr ? root->GetChildWindowFromIDRecursive(id) : nullptr;
    return window != nullptr && AddDropSourceProxy(window, add);
}

bool cKWWinDragAndDropManager::DoMessage(cIKWWin* window, cKWMessage& message) {
    if (std::find(mProxies.begin(), mProxies.end(), window) == mProxies.end())
        return false;
    switch (message.type) {
    case nKWWinMsg::kMouseDownL: {
        // The drag's value names its source window.
        cJNVariant value(static_cast<cIKWUnknown*>(window));
        DragData drag;
        CreateDragData(&drag, nKWDragMsg::kProxyDrag, value, window, nKWDragMsg::kLeftButton,
                       nKWWinMsg::MouseX(message), nKWWinMsg::MouseY(message), nullptr, nullptr);
        StartDrag(&drag, true);
        break;
    }
    case nKWWinMsg::kMouseMove:
        if (!IsDragging())
            break;
        // A move with the drag's button up: the release that ends the press went to another window
        // (the pointer left the proxy in one move, or the game lost the focus meanwhile), and a
        // drag started now would follow the pointer with no button held.
        if (mpDrag->pending && (nKWWinMsg::MouseFlags(message) & DragButtonFlag(mpDrag->button)) == 0)
            CancelDrag();
        else
            KWSetCapture();
        break;
    case nKWWinMsg::kMouseUpL:
        CancelDrag();
        break;
    case nKWWinMsg::kKeyDown:
        if (IsDragging())
            CancelDrag();
        break;
    default:
        break;
    }
    return false;
}

// ---- The drag window ----

void cKWWinDragAndDropManager::AddWindow() {
    cIKWWin* main = GetMainWindow();
    if (main == nullptr || mpParent == main)
        return;
    int32 x = mpDrag->gripX;
    int32 y = mpDrag->gripY;
    if (mpDrag->source != nullptr)
        mpDrag->source->WindowToWindowCoordinates(main, x, y);
    const int32 width = mpDrag->image != nullptr ? int32(mpDrag->image->Width()) : 16;
    const int32 height = mpDrag->image != nullptr ? int32(mpDrag->image->Height()) : 16;
    SetArea(x, y, x + width, y + height);
    main->ChildAdd(this);
}

void cKWWinDragAndDropManager::CaptureDragImage() {
    cIKWWin* source = mpDrag->source;
    if (source == nullptr || (mpDrag->image != nullptr && mpDrag->alternate != nullptr))
        return;
    cIKWBuffer* picture = source->GetPrivateBuffer();
    if (picture != nullptr) {
        cJNAutoRefCount<cIKWBuffer> copy;
        cIKWCOM* com = KWCOM();
        if (com != nullptr && com->GetClassObject(kBufferClassID, kIKWBufferIID, copy.AsPPVoidParam()) && copy &&
            copy->Init(picture->Width(), picture->Height(), MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
            uint32 transparent = 0;
            copy->GetTransparentColor(transparent);
            copy->Fill(transparent, nullptr);
            cJNRect area;
            picture->GetBufferArea(area);
            copy->Blt(picture, area, area, nullptr);
            JNHoldInSlot(mpDrag->image, copy);
            JNHoldInSlot(mpDrag->alternate, copy);
            SetSize(int32(copy->Width()), int32(copy->Height()));
        }
    }
    // Only a buffer the drag lent is taken back: a drag started in code lent the source nothing.
    GiveBackSourcePBuff();
}

bool cKWWinDragAndDropManager::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (!IsDragging()) {
        CancelDrag();
        return true;
    }
    if (mpDrag->pending) {
        cIKWWin* source = mpDrag->source;
        if (source == nullptr) {
            mpDrag->pending = false;
            return true;
        }
        int32 sx = x;
        int32 sy = y;
        WindowToWindowCoordinates(source, sx, sy);
        // The drag shows once the pointer is more than 3 pixels from where the source was pressed.
        if (std::abs(sx - mpDrag->gripX) <= kDragThreshold && std::abs(sy - mpDrag->gripY) <= kDragThreshold)
            return true;
        mpDrag->pending = false;
        const uint32 serial = mDragSerial;
        Announce(nKWDragMsg::kShown);
        // A drag that a window ended, or started again (from the same source too), as it heard of
        // it shows nothing: the one running now lends the source its buffer when it shows itself.
        if (!StillDragging(serial))
            return true;
        mSourceHadPBuff = source->GetFlag(kWinFlagPBuff);
        source->SetFlag(kWinFlagPBuff, true);
        mSourcePBuffLent = true;
        AddWindow();
        SetFocus();
        return true;
    }

    CaptureDragImage();
    const int32 dx = x - mpDrag->gripX;
    const int32 dy = y - mpDrag->gripY;
    if (dx != 0 || dy != 0)
        KWWinOffset(dx, dy);
    mpDrag->lastX = x;
    mpDrag->lastY = y;
    cIKWWin* old = mpDrag->destination;
    cJNAutoRefCount<cIKWWin> oldHeld(old);
    JNHoldInSlot(mpDrag->destination, nullptr);
    for (cIKWWin* p = mpDrag->source != nullptr ? mpDrag->source->GetParentWin() : nullptr;
         p != nullptr && mpDrag->destination == nullptr; p = p->GetParentWin())
        p->EnumChildren(kIKWWinIID, &SetDestWinForDragAndDropManager, this);
    cIKWWin* now = mpDrag->destination;
    // A window may end the drag, or start another, as it hears of the move: nothing more is then
    // announced for this one, and the ended drag keeps no destination.
    const uint32 serial = mDragSerial;
    if (old != nullptr && old != now) {
        // The leave message goes to the window left, whatever the destination is now.
        cJNAutoRefCount<cIKWWin> current(now);
        JNHoldInSlot(mpDrag->destination, old);
        Announce(nKWDragMsg::kLeave);
        if (!StillDragging(serial))
            return true;
        JNHoldInSlot(mpDrag->destination, current.get());
    }
    if (now != old && now != nullptr) {
        Announce(nKWDragMsg::kEnter);
        if (!StillDragging(serial))
            return true;
    }
    if (mpDrag->source != nullptr)
        Announce(nKWDragMsg::kMove);
    return true;
}

bool cKWWinDragAndDropManager::SetDestWinForDragAndDropManager(cIKWWin*, uint32, void* child, void* data) {
    auto* self = static_cast<cKWWinDragAndDropManager*>(data);
    auto* window = static_cast<cIKWWin*>(child);
    int32 x = 0;
    int32 y = 0;
    if (self->mpWinMgr != nullptr)
        self->mpWinMgr->GetCursorScreenPosition(x, y);
    if (window == self->mpDrag->source || window == static_cast<cIKWWin*>(self) || !window->IsVisible() ||
        !window->GetFlag(kWinFlagAcceptFocus) || window->GetFlag(kWinFlagIgnoreMouse) ||
        !window->IsPointInWindowScreenCoordinates(x, y))
        return true;
    JNHoldInSlot(self->mpDrag->destination, window);
    window->EnumChildren(kIKWWinIID, &SetDestWinForDragAndDropManager, data);
    return true;
}

bool cKWWinDragAndDropManager::KWPaint() {
    if (!IsDragging()) {
        if (mpParent != nullptr)
            mpParent->ChildRemove(this);
        return true;
    }
    cIKWBuffer* image = mpDrag->imageChoice == 1 ? mpDrag->alternate : mpDrag->image;
    cIKWDrawContext* context = GetDrawContext();
    if (image != nullptr && context != nullptr) {
        cJNRect area;
        image->GetBufferArea(area);
        context->Blt(image, area, cJNRect(0, 0, area.Width(), area.Height()));
    }
    return true;
}

bool cKWWinDragAndDropManager::KWOnMouseUpL(int32, int32, uint32) {
    if (IsDragging() && mpDrag->button == nKWDragMsg::kLeftButton) {
        if (mpDrag->pending)
            CancelDrag();
        else
            Drop();
    }
    return true;
}

bool cKWWinDragAndDropManager::KWOnMouseUpR(int32, int32, uint32) {
    if (IsDragging() && mpDrag->button == nKWDragMsg::kRightButton) {
        if (mpDrag->pending)
            CancelDrag();
        else
            Drop();
    }
    return true;
}

bool cKWWinDragAndDropManager::KWOnMouseDownL(int32, int32, uint32) {
    if (IsDragging())
        CancelDrag();
    return true;
}

bool cKWWinDragAndDropManager::KWOnMouseDownR(int32, int32, uint32) {
    if (IsDragging())
        CancelDrag();
    return true;
}

bool cKWWinDragAndDropManager::KWOnKeyDown(uint32 key, uint32) {
    if (key == kEscapeKey && IsDragging())
        CancelDrag();
    return true;
}

bool cKWWinDragAndDropManager::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (IsDragging() && next != static_cast<cIKWWin*>(this))
        CancelDrag();
    return true;
}

cIKWUnknown* KWCOM_CreatecKWWinDragAndDropManager() {
    return static_cast<cIKWSystemService*>(new cKWWinDragAndDropManager);
}
