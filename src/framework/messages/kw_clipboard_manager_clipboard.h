// One numbered clipboard: at most one piece of data per data type, a change count, and change
// messages on the legacy message server once change notification is switched on.
//
// Clipboard 0 is bound to the desktop's clipboard for text while it is initialised: text set on it
// is also put on the desktop, and text another program put on the desktop replaces its contents
// when it is next read, as a desktop clipboard that came to hold no text (another program copied
// something else, or it was emptied) empties it. Other formats and other clipboards stay inside the program. Without a
// desktop clipboard (no display) clipboard 0 behaves as every other one.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "framework/messages/kw_clipboard_manager_clipboard_data.h"
#include "platform/desktop/desktop_clipboard.h"
#include "util/system/threads/jn_critical_section.h"

class cIKWString;

inline constexpr uint32 kIKWClipboardIID = 0x87ec000b;
// Word 0 of the change messages; word 1 is the clipboard (cIKWClipboard*), word 2 its id, word 3
// the flag 1 (initialised) / 0 (shutting down) or the changed data type (kKWClipboardDataTypeAll
// for all).
inline constexpr uint32 kKWClipboardChangeMessage = 0x87ec0025;
// The id of a clipboard not yet numbered.
inline constexpr uint32 kKWClipboardIDNone = 0xFFFFFFFD;
// The longest text, in bytes, a clipboard takes.
inline constexpr uint32 kKWClipboardMaxTextLength = 0x4000000;

class cIKWClipboard : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32 GetID() = 0;
    virtual bool SetID(uint32 id) = 0;
    virtual bool GetChangeNotificationEnabled() = 0;
    virtual bool SetChangeNotificationEnabled(uint8 enabled) = 0;
    virtual uint32 GetChangeCount() = 0;
    virtual bool IsClipboardDataTypeAvailable(uint32 type) = 0;
    // With no array sets `count` to the number of types held; otherwise copies at most `count`
    // types, ascending, and lowers `count` to the number copied. Returns `count`.
    virtual uint32 GetAvailableClipboardDataTypes(uint32* types, uint32& count) = 0;
    // The data of that type without an added reference, or null.
    virtual cIKWClipboardData* GetClipboardData(uint32 type) = 0;
    // The clipboard-data object's own QueryInterface answer; false when no data of that type.
    virtual bool GetClipboardData(uint32 type, uint32 iid, void** out) = 0;
    // Stores the data under its type, replacing data of that type; with `clear` everything held
    // goes first. Null data with `clear` empties the clipboard. Data of the type "all" is refused.
    virtual bool SetClipboardData(cIKWClipboardData* data, bool clear) = 0;
    virtual bool Clear(uint32 type) = 0;
    virtual bool GetClipboardText(cIKWString& out) = 0;
    // False, changing nothing, for a text longer than kKWClipboardMaxTextLength.
    virtual bool SetClipboardText(const cIKWString& text, bool clear) = 0;
    // Raw UTF-8 forms; the option word must be 0. Get: `length` is the buffer's size in bytes on
    // entry. With no buffer it receives the room the text needs (its bytes and a NUL) and the call
    // succeeds; when the text and its NUL fit they are copied and `length` receives the text's
    // bytes; a buffer too small gets nothing and `length` receives the room needed (false).
    virtual bool GetClipboardText(char* buffer, uint32& length, uint32 option) = 0;
    virtual bool SetClipboardText(const char* buffer, uint32 length, uint32 option, bool clear) = 0;

protected:
    ~cIKWClipboard() = default;
};

// The desktop's text clipboard as the binding of clipboard 0 reaches it; replaceable for tests.
struct sKWDesktopClipboard {
    platform::DesktopClipboardRead (*getText)(std::string& out, std::size_t maxBytes);
    bool (*setText)(const std::string& text);
};

// The desktop clipboard of the platform layer.
const sKWDesktopClipboard& KWPlatformDesktopClipboard();

class cKWClipboardManagerClipboard : public cIKWClipboard {
public:
    cKWClipboardManagerClipboard();
    virtual ~cKWClipboardManagerClipboard();
    cKWClipboardManagerClipboard(const cKWClipboardManagerClipboard&) = delete;
    cKWClipboardManagerClipboard& operator=(const cKWClipboardManagerClipboard&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32 GetID() override;
    bool SetID(uint32 id) override;
    bool GetChangeNotificationEnabled() override;
    bool SetChangeNotificationEnabled(uint8 enabled) override;
    uint32 GetChangeCount() override;
    bool IsClipboardDataTypeAvailable(uint32 type) override;
    uint32 GetAvailableClipboardDataTypes(uint32* types, uint32& count) override;
    cIKWClipboardData* GetClipboardData(uint32 type) override;
    bool GetClipboardData(uint32 type, uint32 iid, void** out) override;
    bool SetClipboardData(cIKWClipboardData* data, bool clear) override;
    bool Clear(uint32 type) override;
    bool GetClipboardText(cIKWString& out) override;
    bool SetClipboardText(const cIKWString& text, bool clear) override;
    bool GetClipboardText(char* buffer, uint32& length, uint32 option) override;
    bool SetClipboardText(const char* buffer, uint32 length, uint32 option, bool clear) override;

    // The desktop clipboard for the binding of clipboard 0; null for none. Set before Init.
    void SetDesktopClipboard(const sKWDesktopClipboard* desktop);

protected:
    // The platform binding: clipboard 0 reaches the desktop between these two.
    virtual bool InitOSSpecificClipboardInfo();
    virtual void ShutdownOSSpecificClipboardInfo();

private:
    // Sends (now) or posts (for the next tick) a change message with the fourth word.
    void SendChangeMessage(uint32 word3, bool post);
    // Takes text another program put on the desktop clipboard, when clipboard 0 is bound.
    void PullDesktopText();
    // The text of the text data, if any; false otherwise. Under the lock.
    bool HeldText(cIKWString& out);
    // SetClipboardData; `fromDesktop` for the text just read from the desktop, which is not written
    // back to it.
    bool StoreData(cIKWClipboardData* data, bool clear, bool fromDesktop);

    bool mInitialised = false;
    bool mNotify = false;
    uint32 mRefCount = 0;
    uint32 mID = kKWClipboardIDNone;
    uint32 mSetDepth = 0;
    uint32 mChangeCount = 0;
    std::map<uint32, cIKWClipboardData*> mContents;
    cJNCriticalSection mCS;

    const sKWDesktopClipboard* mpDesktop;
    bool mBoundToDesktop = false;
    // The text last exchanged with the desktop, to tell another program's copy from our own, and
    // whether the desktop was last seen holding no text.
    std::string mDesktopText;
    bool mDesktopHadNoText = false;
};
