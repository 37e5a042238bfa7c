// The clipboard manager: the system service that keeps the numbered clipboards of the process.
// Clipboard 0, made by Init, is the default one that text editing copies to and pastes from.
#pragma once

#include <map>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_clipboard_manager_clipboard.h"
#include "util/system/threads/jn_critical_section.h"

inline constexpr uint32 kIKWClipboardManagerIID = 0x07ec0010;
inline constexpr uint32 kKWClipboardManagerCLSID = 0xc7ec0014;
inline constexpr uint32 kKWClipboardManagerServiceID = 0x27ebfffd;
inline constexpr int32 kKWClipboardManagerPriority = 1250100;
// Clipboard ids with a meaning of their own; no clipboard is stored under them.
inline constexpr uint32 kKWClipboardIDAll = 0xFFFFFFFF;
inline constexpr uint32 kKWClipboardIDAny = 0xFFFFFFFE;

class cIKWClipboardManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32 GetClipboardCount() = 0;
    // Without an added reference; null when there is no clipboard of that id.
    virtual cIKWClipboard* GetClipboard(uint32 id) = 0;
    // As cIKWClipboard::GetAvailableClipboardDataTypes, with clipboards in id order; each one
    // copied gets a reference for the caller.
    virtual uint32 GetClipboards(cIKWClipboard** clipboards, uint32& count) = 0;
    // Stores the clipboard under its id, replacing (shutting down and letting go of) the one there.
    // False for a null clipboard or one whose id is one of the reserved ids.
    virtual bool AddClipboard(cIKWClipboard* clipboard) = 0;
    virtual bool RemoveClipboard(cIKWClipboard* clipboard) = 0;
    // kKWClipboardIDAll removes every clipboard (and is always true).
    virtual bool RemoveClipboard(uint32 id) = 0;

    // The reading operations take a clipboard id or kKWClipboardIDAny (the first clipboard, in id
    // order, that answers true); the writing ones a clipboard id or kKWClipboardIDAll (every
    // clipboard is written, and the answer is false). A missing clipboard gives false.
    virtual bool IsClipboardDataTypeAvailable(uint32 type, uint32 id) = 0;
    // For one clipboard its answer; for kKWClipboardIDAll (which needs an array) the types of
    // every clipboard in id order, as many as fit. `count` is the room on entry and the number
    // written on return (0 for a missing clipboard).
    virtual uint32 GetAvailableClipboardDataTypes(uint32* types, uint32& count, uint32 id) = 0;
    // The first clipboard, in id order, that holds the type; kKWClipboardIDNone when none does.
    virtual uint32 GetClipboardWithDataTypeAvailable(uint32 type) = 0;
    virtual bool GetClipboardData(uint32 type, uint32 iid, void** out, uint32 id) = 0;
    virtual bool SetClipboardData(cIKWClipboardData* data, bool clear, uint32 id) = 0;
    virtual bool ClearClipboard(uint32 type, uint32 id) = 0;
    virtual bool GetClipboardText(cIKWString& out, uint32 id) = 0;
    virtual bool SetClipboardText(const cIKWString& text, bool clear, uint32 id) = 0;
    // kKWClipboardIDAny reads the first clipboard, in id order, that holds text.
    virtual bool GetClipboardText(char* buffer, uint32& length, uint32 option, uint32 id) = 0;
    virtual bool SetClipboardText(const char* buffer, uint32 length, uint32 option, bool clear,
                                  uint32 id) = 0;

protected:
    ~cIKWClipboardManager() = default;
};

class cKWClipboardManager : public cIKWClipboardManager, public cJNSystemService {
public:
    cKWClipboardManager();
    ~cKWClipboardManager() override;
    cKWClipboardManager(const cKWClipboardManager&) = delete;
    cKWClipboardManager& operator=(const cKWClipboardManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // The final Release shuts the manager down before destroying it.
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32 GetClipboardCount() override;
    cIKWClipboard* GetClipboard(uint32 id) override;
    uint32 GetClipboards(cIKWClipboard** clipboards, uint32& count) override;
    bool AddClipboard(cIKWClipboard* clipboard) override;
    bool RemoveClipboard(cIKWClipboard* clipboard) override;
    bool RemoveClipboard(uint32 id) override;
    bool IsClipboardDataTypeAvailable(uint32 type, uint32 id) override;
    uint32 GetAvailableClipboardDataTypes(uint32* types, uint32& count, uint32 id) override;
    uint32 GetClipboardWithDataTypeAvailable(uint32 type) override;
    bool GetClipboardData(uint32 type, uint32 iid, void** out, uint32 id) override;
    bool SetClipboardData(cIKWClipboardData* data, bool clear, uint32 id) override;
    bool ClearClipboard(uint32 type, uint32 id) override;
    bool GetClipboardText(cIKWString& out, uint32 id) override;
    bool SetClipboardText(const cIKWString& text, bool clear, uint32 id) override;
    bool GetClipboardText(char* buffer, uint32& length, uint32 option, uint32 id) override;
    bool SetClipboardText(const char* buffer, uint32 length, uint32 option, bool clear, uint32 id) override;

private:
    template <typename Op> bool ReadOne(uint32 id, Op op);
    template <typename Op> bool WriteOne(uint32 id, Op op);

    bool mInitialised = false;
    std::map<uint32, cIKWClipboard*> mClipboards;
    cJNCriticalSection mCS;
};
