// The key accelerator, `cIKWWinKeyAccelerator`: a table from a key (code, modifiers, press or
// release) to a toolkit message. A window holds one (cIKWWin::SetKeyboardAccelerator) and passes it
// the key messages its own key handlers leave unhandled; windows that handle keys themselves ask it
// with TestForAccelerator.
//
// An accelerator key: bits 0..15 the key code of the toolkit's key messages, 0x00010000 shift,
// 0x00020000 control, 0x00040000 alt, 0x10000000 the key-release flag (clear: the entry fires on the
// key press). The slot order is the interface's contract.
#pragma once

#include "framework/messages/kw_message.h"
#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWWinKeyAcceleratorIID = 0xe2c1b3c4;
inline constexpr uint32 kJNWinKeyAcceleratorClassID = 0x42e967be;

namespace nKWAccelKey {
inline constexpr uint32 kCodeMask = 0x0000ffff;
inline constexpr uint32 kShift = 0x00010000;
inline constexpr uint32 kControl = 0x00020000;
inline constexpr uint32 kAlt = 0x00040000;
inline constexpr uint32 kModifiers = kShift | kControl | kAlt;
inline constexpr uint32 kRelease = 0x10000000;
} // namespace nKWAccelKey

class cIKWWinKeyAccelerator : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Keeps an earlier entry for the same key.
    virtual bool RegisterAccelerator(uint32 key, uint32 id) = 0;
    virtual bool RegisterAccelerator(uint32 key, const cKWMessage& message) = 0;
    virtual bool UnregisterAccelerator(uint32 key) = 0;
    // Whether an entry's key, with its modifiers cleared unless `withModifiers` and its release flag
    // cleared unless `withRelease`, equals `key`.
    virtual bool IsAcceleratorPresent(uint32 key, bool withModifiers, bool withRelease) = 0;
    // Key-down (kind 5) and key-up (kind 6) messages only.
    virtual bool TestForAccelerator(const cKWMessage& keyMessage, uint32& id) = 0;
    virtual bool TestForAccelerator(const cKWMessage& keyMessage, cKWMessage& mapped) = 0;
    // `modifiers` is the key flags word of a key message (0x1 shift, 0x2 control, 0x4 alt).
    virtual bool TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, uint32& id) = 0;
    virtual bool TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, cKWMessage& mapped) = 0;
    // The number of entries mapped to message kind `id`; their keys, ascending, fill `keys` up to the
    // capacity given in `count`, which comes back as the number stored.
    virtual uint32 GetKeysForAccelerator(uint32 id, uint32* keys, uint32& count) = 0;
    // Sends the mapped message of a key message to the legacy message server; false when the key
    // has no entry or the message could not be sent.
    virtual bool ProcessAccelerator(const cKWMessage& keyMessage) = 0;

protected:
    ~cIKWWinKeyAccelerator() = default;
};
