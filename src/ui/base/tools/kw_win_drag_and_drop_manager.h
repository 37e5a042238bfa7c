// Drag and drop: cKWWinDragAndDropManager lets the player drag an item from one window (the source)
// to another (the destination). It is at once a system service, a message filter and a window. As
// a filter of the "drop source proxy" windows it arms a drag when one is pressed with the left
// button; as a window it holds the mouse capture during the drag, floats under the pointer showing
// the drag image, and ends the drag on button release, Escape or the loss of the capture. Every
// step is a message sent to the destination and then to the source (data 1 the drag data, data 2
// and data 3 the last position).
//
// States: idle (type 0) -> armed (pending) -> visible (the pointer moved more than 3 pixels from
// where it was pressed, or at once) -> idle through Drop or CancelDrag. The drag window leaves the
// tree at its first paint after the drag ends.
#pragma once

#include <vector>

#include "framework/core/jn_system_service.h"
#include "ui/base/win/kw_win.h"
#include "util/data/jn_variant.h"

class cIKWBuffer;

inline constexpr uint32 kIKWWinDragAndDropManagerIID = 0x4c0874d7;
inline constexpr uint32 kKWWinDragAndDropManagerClassID = 0xac0874d8;
inline constexpr uint32 kKWWinDragAndDropManagerServiceID = 0x0c0874c6;

namespace nKWDragMsg {
inline constexpr uint32 kShown = 0xac0fe76d;
inline constexpr uint32 kEnter = 0xac085f43;
inline constexpr uint32 kLeave = 0x6c085f45;
inline constexpr uint32 kMove = 0xac085f47;
inline constexpr uint32 kDrop = 0x8c085f48;
inline constexpr uint32 kCancel = 0x8c0a1fcc;
// Drag types and buttons.
inline constexpr uint32 kProxyDrag = 0xcc0cae33;
inline constexpr uint32 kLeftButton = 0xac0c7f4a;
inline constexpr uint32 kRightButton = 0x0c0c7f51;
} // namespace nKWDragMsg

class cIKWWinDragAndDropManager : public cIKWUnknown {
public:
    // One drag. It holds a reference to each window and image it names; copies hold their own.
    struct DragData {
        uint32 type = 0; // 0: no drag
        cJNVariant value;
        cIKWWin* source = nullptr;
        int32 gripX = 0; // where the source was picked up, in its coordinates
        int32 gripY = 0;
        cIKWWin* destination = nullptr;
        int32 lastX = 0; // the last position, in the drag window's coordinates
        int32 lastY = 0;
        cIKWBuffer* image = nullptr;
        cIKWBuffer* alternate = nullptr;
        uint32 imageChoice = 0; // 1 shows the alternate image
        bool pending = false;
        uint32 button = nKWDragMsg::kLeftButton;

        DragData() = default;
        DragData(const DragData& other);
        DragData& operator=(const DragData& other);
        ~DragData() { Clear(); }
        // Type 0, and every reference let go.
        void Clear();
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool StartDrag(DragData* drag, bool pending) = 0;
    virtual bool CancelDrag() = 0;
    virtual bool Drop() = 0;
    virtual bool IsDragging() = 0;
    virtual DragData* GetDragData() = 0;
    virtual bool SetDragData(DragData* drag) = 0;
    virtual bool CreateDragData(DragData* drag, uint32 type, cJNVariant& value, cIKWWin* source, uint32 button,
                                int32 gripX, int32 gripY, cIKWBuffer* image, cIKWBuffer* alternate) = 0;
    // Adding answers false for a window new to the list and true for one already there.
    virtual bool AddDropSourceProxy(cIKWWin* window, bool add) = 0;
    // The window with the id in `root`'s subtree (root null: the main window).
    virtual bool AddDropSourceProxy(uint32 id, cIKWWin* root, bool add) = 0;

protected:
    ~cIKWWinDragAndDropManager() = default;
};

class cKWWinDragAndDropManager : public cKWWin,
                                 public cIKWWinDragAndDropManager,
                                 public cIKWWinMessageFilter,
                                 public cJNSystemService {
public:
    cKWWinDragAndDropManager();
    ~cKWWinDragAndDropManager() override;

    // The manager, filter, window, system-service faces and 1; one count for all.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool StartDrag(DragData* drag, bool pending) override;
    bool CancelDrag() override;
    bool Drop() override;
    bool IsDragging() override { return mpDrag != nullptr && mpDrag->type != 0; }
    DragData* GetDragData() override { return mpDrag; }
    bool SetDragData(DragData* drag) override;
    bool CreateDragData(DragData* drag, uint32 type, cJNVariant& value, cIKWWin* source, uint32 button,
                        int32 gripX, int32 gripY, cIKWBuffer* image, cIKWBuffer* alternate) override;
    bool AddDropSourceProxy(cIKWWin* window, bool add) override;
    bool AddDropSourceProxy(uint32 id, cIKWWin* root, bool add) override;

    // As a filter of the proxy windows; always false, so the proxy handles the message too.
    bool DoMessage(cIKWWin* window, cKWMessage& message) override;
    // As a window.
    bool DoMessage(cKWMessage& message) override { return cKWWin::DoMessage(message); }
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpR(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWPaint() override;

    cIKWWin* AsIKWWin() { return this; }

private:
    void Announce(uint32 kind);
    void EndDrag(uint32 kind);
    // The drag counted `serial` is still the one running.
    bool StillDragging(uint32 serial) { return IsDragging() && mDragSerial == serial; }
    void GiveBackSourcePBuff();
    // Whether the manager is started, starting it again first when it was shut down by its window
    // while the framework keeps it in service.
    bool InService();
    void AddWindow();
    void CaptureDragImage();
    static bool SetDestWinForDragAndDropManager(cIKWWin* parent, uint32 id, void* child, void* manager);

    bool mInitialised = false;
    bool mSourceHadPBuff = false;
    // The source's private-buffer flag is set for the drag's picture and not yet put back.
    bool mSourcePBuffLent = false;
    DragData* mpDrag = nullptr;
    // Counts the drags started; the drag whose end is being announced, 0 while none is.
    uint32 mDragSerial = 1;
    uint32 mEndingSerial = 0;
    std::vector<cIKWWin*> mProxies;
};

cIKWUnknown* KWCOM_CreatecKWWinDragAndDropManager();
