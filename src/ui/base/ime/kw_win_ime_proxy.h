// The input-method proxy: shows the composition window and the candidate-list window when the
// input-method server says a composition or a candidate list starts, and destroys them when it
// ends; and, ticked every frame while an input method is available, watches the keyboard focus to
// learn whether text is being entered and where the caret stands (the text-entry query).
//
// The two windows are made through the object model (class ids below); while their classes are
// not registered (they are built on the text edit and the grid of the standard controls) a start
// message shows nothing.
#pragma once

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message.h"

class cIKWFont;
class cIKWMessageServer;
class cIKWWin;
class cIKWWinIMEServer;
class cIKWWinMgr;

inline constexpr uint32 kIKWWinIMEProxyIID = 0x2ac44ae9;
inline constexpr uint32 kKWWinIMEProxyClassID = 0x2ac4516d;
inline constexpr uint32 kKWWinIMEProxyServiceID = 0x2ac45449;
inline constexpr uint32 kKWWinIMECompositionClassID = 0x2ac45170;
inline constexpr uint32 kIKWWinIMECompositionIID = 0x2ac44a90;
inline constexpr uint32 kKWWinIMECandidateListClassID = 0x2ac45173;
inline constexpr uint32 kIKWWinIMECandidateListIID = 0x2ac44a93;

class cIKWWinIMEProxy : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool GetCompositionWinEnabled() = 0;
    virtual bool SetCompositionWinEnabled(bool enabled) = 0;
    virtual cIKWWin* GetCompositionWin() = 0;
    virtual cIKWFont* GetCompositionFont() = 0;
    virtual bool SetCompositionFont(cIKWFont* font) = 0;
    virtual bool GetCandidateListWinEnabled() = 0;
    virtual bool SetCandidateListWinEnabled(bool enabled) = 0;
    virtual cIKWWin* GetCandidateListWin() = 0;
    virtual cIKWFont* GetCandidateListFont() = 0;
    virtual bool SetCandidateListFont(cIKWFont* font) = 0;

protected:
    ~cIKWWinIMEProxy() = default;
};

class cKWWinIMEProxy : public cIKWWinIMEProxy, public cIKWMessageTarget, public cJNSystemService {
public:
    static constexpr int32 kNoCaret = 0x7fffffff;

    cKWWinIMEProxy();
    ~cKWWinIMEProxy() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    // Below a count of 2: deletes; the destructor shuts the service down first.
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32 tick) override;
    // The start and end messages of the server.
    bool DoMessage(cKWMessage& message) override;

    bool GetCompositionWinEnabled() override { return mCompositionEnabled; }
    bool SetCompositionWinEnabled(bool enabled) override;
    cIKWWin* GetCompositionWin() override { return mpCompositionWin; }
    cIKWFont* GetCompositionFont() override { return mpCompositionFont; }
    bool SetCompositionFont(cIKWFont* font) override;
    bool GetCandidateListWinEnabled() override { return mCandidateEnabled; }
    bool SetCandidateListWinEnabled(bool enabled) override;
    cIKWWin* GetCandidateListWin() override { return mpCandidateWin; }
    cIKWFont* GetCandidateListFont() override { return mpCandidateFont; }
    bool SetCandidateListFont(cIKWFont* font) override;

    // Whether the last focus check found text being entered, and where its caret stands.
    bool IsTextEntryActive() const { return mTextEntry; }
    int32 GetCaretX() const { return mCaretX; }
    int32 GetCaretY() const { return mCaretY; }
    void SetTextEntryPreset(bool preset) { mTextEntryPreset = preset; }

private:
    void StartWindow(bool composition);
    void EndWindow(cIKWWin*& window);
    void FillInFonts();
    void CheckFocus();

    bool mInitialised = false;
    uint32 mTicks = 0;
    cIKWMessageServer* mpMessages = nullptr;
    int32 mCaretX = kNoCaret;
    int32 mCaretY = kNoCaret;
    bool mTextEntryPreset = false;
    bool mTextEntry = false;
    cIKWWinIMEServer* mpServer = nullptr;
    cIKWWinMgr* mpWinMgr = nullptr;
    cIKWWin* mpLastFocus = nullptr; // compared only, never used
    bool mCompositionEnabled = true;
    cIKWWin* mpCompositionWin = nullptr;
    cIKWFont* mpCompositionFont = nullptr;
    bool mCandidateEnabled = true;
    cIKWWin* mpCandidateWin = nullptr;
    cIKWFont* mpCandidateFont = nullptr;
    bool mTicked = false;
};
