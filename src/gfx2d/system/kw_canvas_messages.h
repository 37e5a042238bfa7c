// The messages the canvas sends through its message server 2 for every window, mouse and key
// event: `cIKWCanvasMessage` (type kKWCanvasMessageType), `cIKWMouseMessage` (kKWMouseMessageType)
// and `cIKWKeyMessage` (kKWKeyMessageType). Receivers register with the canvas's message server for
// these types; the messages are sent synchronously, on the main thread, and never queued.
//
// Mouse and key messages share one event numbering (4 to 14) and one set of key flags. Key codes of
// key-down and key-up are virtual-key numbers (Windows numbering); a character message carries one
// byte of the character in the framework code page (UTF-8), one message per byte.
#pragma once

#include "framework/messages/kw_message2.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIKWCanvasMessageIID = 0xda1062fa;
inline constexpr uint32 kIKWMouseMessageIID = 0x1a0c615f;
inline constexpr uint32 kIKWKeyMessageIID = 0x1a104742;
inline constexpr uint32 kKWCanvasMessageType = 0x1a10630a;
inline constexpr uint32 kKWMouseMessageType = 0xfa0c6390;
inline constexpr uint32 kKWKeyMessageType = 0x7a104750;

// Key flags of mouse and key messages: modifiers, and the mouse buttons held at the event.
inline constexpr uint32 kKeyFlagShift = 0x01;
inline constexpr uint32 kKeyFlagControl = 0x02;
inline constexpr uint32 kKeyFlagAlt = 0x04;
inline constexpr uint32 kKeyFlagLButton = 0x10;
inline constexpr uint32 kKeyFlagRButton = 0x20;
inline constexpr uint32 kKeyFlagMButton = 0x40;

class cIKWCanvasMessage : public cIKWMessage2 {
public:
    enum CanvasEvent : uint32 {
        kCanvasEventInit = 0,
        kCanvasEventShutdown = 1,
        kCanvasEventActivate = 2,
        kCanvasEventDeactivate = 3,
        kCanvasEventPaint = 4,
        kCanvasEventSized = 5, // the window changed size in its mode: the area is the new size
        kCanvasEventUninitialize = 6,
        kCanvasEventRestore = 7,
        kCanvasEventWindowCreated = 8,
        kCanvasEventWindowDestroyed = 9,
        kCanvasEventNone = 0xFFFFFFFF,
    };
    virtual void Initialize(CanvasEvent event) = 0;
    virtual CanvasEvent EventType() const = 0;

protected:
    ~cIKWCanvasMessage() = default;
};

class cIKWMouseMessage : public cIKWMessage2 {
public:
    enum MouseEvent : uint32 {
        kMouseEventLButtonDown = 7,
        kMouseEventRButtonDown = 8,
        kMouseEventLButtonUp = 10,
        kMouseEventRButtonUp = 11,
        kMouseEventMove = 13,
        kMouseEventWheel = 14,
        kMouseEventNone = 0xFFFFFFFF,
    };
    virtual void Initialize(MouseEvent event, const cJNPoint& point, uint32 keyFlags, int32 wheelDelta) = 0;
    virtual MouseEvent EventType() const = 0;
    virtual cJNPoint Position() const = 0;
    virtual int32 WheelDelta() const = 0;
    virtual uint32 KeyFlags() const = 0;

protected:
    ~cIKWMouseMessage() = default;
};

class cIKWKeyMessage : public cIKWMessage2 {
public:
    enum KeyEvent : uint32 {
        kKeyEventChar = 4,
        kKeyEventKeyDown = 5,
        kKeyEventKeyUp = 6,
        kKeyEventNone = 0xFFFFFFFF,
    };
    virtual void Initialize(KeyEvent event, uint32 key, uint32 keyFlags, uint32 repeatCount) = 0;
    virtual KeyEvent EventType() const = 0;
    virtual uint32 Key() const = 0;
    virtual uint32 KeyFlags() const = 0;
    virtual uint32 RepeatCount() const = 0;

protected:
    ~cIKWKeyMessage() = default;
};

// The three message classes. A new message holds its class's type and no event. Reference counts
// are ordinary: the last Release destroys the message, so a holder (the canvas keeps one of each
// and reuses it for every event) keeps its own reference for as long as it reuses the object.
template <class tInterface, uint32 kIID, uint32 kType> class tKWCanvasMessageBase : public tInterface {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWMessage2IID && iid != kIID))
            return false;
        *out = static_cast<tInterface*>(this);
        this->AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    uint32 GetType() const override { return mType; }
    bool SetType(uint32 type) override {
        mType = type;
        return true;
    }
    bool operator==(const cIKWMessage2& other) const override { return mType == other.GetType(); }
    bool operator<(const cIKWMessage2& other) const override { return mType < other.GetType(); }
    uint32 RefCount() const { return mRefCount; }

protected:
    virtual ~tKWCanvasMessageBase() = default;

    uint32 mRefCount = 0;
    uint32 mType = kType;
};

class cKWCanvasMessage final
    : public tKWCanvasMessageBase<cIKWCanvasMessage, kIKWCanvasMessageIID, kKWCanvasMessageType> {
public:
    bool Create(uint32 iid, void** out) const override;
    void Initialize(CanvasEvent event) override { mEvent = event; }
    CanvasEvent EventType() const override { return mEvent; }

private:
    CanvasEvent mEvent = kCanvasEventNone;
};

class cKWMouseMessage final
    : public tKWCanvasMessageBase<cIKWMouseMessage, kIKWMouseMessageIID, kKWMouseMessageType> {
public:
    bool Create(uint32 iid, void** out) const override;
    void Initialize(MouseEvent event, const cJNPoint& point, uint32 keyFlags, int32 wheelDelta) override;
    MouseEvent EventType() const override { return mEvent; }
    cJNPoint Position() const override { return cJNPoint(mX, mY); }
    int32 WheelDelta() const override { return mWheelDelta; }
    uint32 KeyFlags() const override { return mKeyFlags; }

private:
    MouseEvent mEvent = kMouseEventNone;
    int32 mX = 0, mY = 0;
    int32 mWheelDelta = 0;
    uint32 mKeyFlags = 0;
};

class cKWKeyMessage final
    : public tKWCanvasMessageBase<cIKWKeyMessage, kIKWKeyMessageIID, kKWKeyMessageType> {
public:
    bool Create(uint32 iid, void** out) const override;
    void Initialize(KeyEvent event, uint32 key, uint32 keyFlags, uint32 repeatCount) override;
    KeyEvent EventType() const override { return mEvent; }
    uint32 Key() const override { return mKey; }
    uint32 KeyFlags() const override { return mKeyFlags; }
    uint32 RepeatCount() const override { return mRepeat; }

private:
    KeyEvent mEvent = kKeyEventNone;
    uint32 mKey = 0, mKeyFlags = 0, mRepeat = 0;
};
