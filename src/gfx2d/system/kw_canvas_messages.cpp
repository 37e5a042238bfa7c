#include "gfx2d/system/kw_canvas_messages.h"

namespace {

template <class T> bool MakeFresh(uint32 iid, void** out) {
    auto* made = new T;
    made->AddRef();
    const bool answered = made->QueryInterface(iid, out);
    made->Release(); // the query's reference keeps it, or it is gone
    return answered;
}

} // namespace

bool cKWCanvasMessage::Create(uint32 iid, void** out) const {
    return MakeFresh<cKWCanvasMessage>(iid, out);
}

bool cKWMouseMessage::Create(uint32 iid, void** out) const {
    return MakeFresh<cKWMouseMessage>(iid, out);
}

bool cKWKeyMessage::Create(uint32 iid, void** out) const {
    return MakeFresh<cKWKeyMessage>(iid, out);
}

void cKWMouseMessage::Initialize(MouseEvent event, const cJNPoint& point, uint32 keyFlags, int32 wheelDelta) {
    mEvent = event;
    mX = point.x;
    mY = point.y;
    mKeyFlags = keyFlags;
    mWheelDelta = wheelDelta;
}

void cKWKeyMessage::Initialize(KeyEvent event, uint32 key, uint32 keyFlags, uint32 repeatCount) {
    mEvent = event;
    mKey = key;
    mKeyFlags = keyFlags;
    mRepeat = repeatCount;
}
