// The input-method server: the toolkit's view of the platform's input method (composing East Asian
// text from several key strokes). It holds the composition string with its caret and the candidate
// list, and tells the toolkit through the legacy message server when a composition starts, changes
// and ends (the proxy, kw_win_ime_proxy.h, shows the composition windows on those messages).
//
// The platform's input method is SDL's text editing: while the server is enabled it receives every
// composition as it changes (the text and its cursor), and an empty composition ends it. SDL does
// not expose the input method's candidate list, so the candidate record stays empty and no
// candidate-list message is ever sent.
#pragma once

#include <string>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message.h"

class cIKWMessageServer;

inline constexpr uint32 kIKWWinIMEServerIID = 0x2ac44ae7;
inline constexpr uint32 kKWWinIMEServerClassID = 0x2ac4516b;
inline constexpr uint32 kKWWinIMEServerServiceID = 0x2ac45447;

namespace nKWIMEMsg {
inline constexpr uint32 kCompositionStart = 0x2ac44c0e;
inline constexpr uint32 kCompositionEnd = 0x2ac44c11;
inline constexpr uint32 kCompositionChanged = 0x2ac44c14; // data 1: the composition record
inline constexpr uint32 kCompositionCaret = 0x2ac44c1a;   // data 1: the composition record
inline constexpr uint32 kCompositionPlace = 0x2ac44c1b;
inline constexpr uint32 kCandidatesOpen = 0x2ac44ed1;
inline constexpr uint32 kCandidatesClose = 0x2ac44ed4;
inline constexpr uint32 kCandidatesChanged = 0x2ac44ed8; // data 1: the candidate record
inline constexpr uint32 kCandidateSelection = 0x2ac44ef0;
inline constexpr uint32 kTextEntryQuery = 0x0be10a20;
} // namespace nKWIMEMsg

// What windows read of a composition: UTF-16 text with one attribute byte a character (0 to 3),
// the caret in characters and the language it was made in. Null text: no composition.
struct cKWIMECompositionStringData {
    const char16_t* text = nullptr;
    const uint8* attributes = nullptr;
    uint32 length = 0;
    uint32 caret = 0;
    uint32 language = 0;
};

// The candidates: `count` zero-terminated UTF-16 strings, the selected one's index, the language.
struct cKWIMECandidateListData {
    const char16_t* const* candidates = nullptr;
    uint32 count = 0;
    uint32 selection = 0;
    uint32 language = 0;
};

class cIKWWinIMEServer : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsIMEAvailable() = 0;
    virtual bool GetEnabled() = 0;
    virtual bool SetEnabled(bool enabled) = 0;
    virtual bool GetCompositionEnabled() = 0;
    virtual bool SetCompositionEnabled(bool enabled) = 0;
    virtual bool GetCompositionActive() = 0;
    virtual bool SetCompositionActive(bool active) = 0;
    virtual cKWIMECompositionStringData* GetCompositionStringData() = 0;
    virtual bool SetCompositionString(const char16_t* text, uint32 length) = 0;
    virtual bool GetCandidateListActive() = 0;
    virtual bool SetCandidateListActive(bool active) = 0;
    virtual cKWIMECandidateListData* GetCandidateListData() = 0;
    virtual bool SetCandidateListSelection(uint32 index) = 0;

protected:
    ~cIKWWinIMEServer() = default;
};

class cKWWinIMEServer : public cIKWWinIMEServer, public cJNSystemService {
public:
    // The records with their storage.
    struct cKWIMECompositionStringDataEx : cKWIMECompositionStringData {
        std::u16string stored;
        std::vector<uint8> storedAttributes;
        bool active = false;
        // Points the record at the storage (null and 0 for an empty string).
        void Set();
    };
    struct cKWIMECandidateListDataEx : cKWIMECandidateListData {
        std::vector<std::u16string> strings;
        std::vector<const char16_t*> pointers;
        bool active = false;
        void Set();
    };

    cKWWinIMEServer();
    ~cKWWinIMEServer() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    // Below a count of 2: deletes; the destructor shuts the service down first.
    uint32 Release() override { return cJNSystemService::Release(); }

    // Takes the message servers and turns the input method on when enabled.
    bool Init() override;
    bool Shutdown() override;
    // SDL's text editing is this platform's input method.
    bool IsIMEAvailable() override { return true; }
    bool GetEnabled() override { return mEnabled; }
    // Enabled, the server receives the platform's compositions.
    bool SetEnabled(bool enabled) override;
    bool GetCompositionEnabled() override { return true; }
    bool SetCompositionEnabled(bool) override { return true; }
    bool GetCompositionActive() override { return mComposition.active; }
    bool SetCompositionActive(bool) override { return true; }
    cKWIMECompositionStringData* GetCompositionStringData() override { return &mComposition; }
    bool SetCompositionString(const char16_t* text, uint32 length) override;
    bool GetCandidateListActive() override { return mCandidates.active; }
    bool SetCandidateListActive(bool) override { return true; }
    cKWIMECandidateListData* GetCandidateListData() override { return &mCandidates; }
    bool SetCandidateListSelection(uint32 index) override { return index < mCandidates.strings.size(); }

    // A composition as the platform reports it: the UTF-8 text (empty: the composition ended) and
    // the cursor in characters. Starts, changes and ends the composition with its messages.
    void OnComposition(const std::string& utf8, int32 cursor);
    // The candidates an input-method layer hands over, with the selected one; an empty list closes
    // the candidate window. SDL's text editing hands none, so on SDL alone this is never called and
    // the candidate window stays hidden.
    void OnCandidates(const std::vector<std::u16string>& candidates, uint32 selection);

private:
    void Send(uint32 kind, uintptr_t d1);

    bool mInitialised = false;
    bool mEnabled = true;
    cIKWMessageServer* mpMessages = nullptr;
    cKWIMECompositionStringDataEx mComposition;
    cKWIMECandidateListDataEx mCandidates;
};
