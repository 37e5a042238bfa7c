// The cheat-code manager: the cheat codes the game's components register, matched against what
// the player types, announced to the subscribed components, with per-code on/off states and a
// dated history that the city saves with itself, and the two command words that switch every code
// off (optionally locked with a password) and on again.
//
// Main thread only.
#pragma once

#include <list>
#include <set>
#include <vector>

#include "framework/commands/cheats/cheat_code_save_data.h"
#include "framework/core/jn_system_service.h"
#include "util/text/jn_string.h"

class cIKWMessageTarget;
class cIKWMessageTarget2;

inline constexpr uint32 kIKWCheatCodeManagerIID = 0xA1085722;
inline constexpr uint32 kKWCheatCodeManagerServiceID = 0x69D9E74B;
inline constexpr int32 kKWCheatCodeManagerPriority = 1250000;
// The message type of a cheat notification.
inline constexpr uint32 kKWCheatCodeMessageType = 0x230E27AC;
// The cheat ids announced when all codes are switched on and off.
inline constexpr uint32 kKWCheatCodesEnabledID = 0x030E27B7;
inline constexpr uint32 kKWCheatCodesDisabledID = 0x69D9A743;

class cIKWCheatCodeManager : public cIKWUnknown {
public:
    // False when a code with exactly this text (case-sensitive) is registered. Ids may repeat.
    virtual bool RegisterCheatCode(uint32 id, const cIKWString& text) = 0;
    // Removes the first code with the id.
    virtual bool UnregisterCheatCode(uint32 id) = 0;
    // Subscribes the target (one reference held) for the id; id 0 means every code.
    virtual bool AddNotification(cIKWMessageTarget* target, uint32 id) = 0;
    virtual bool RemoveNotification(cIKWMessageTarget* target, uint32 id) = 0;
    virtual bool AddNotification2(cIKWMessageTarget2* target, uint32 id) = 0;
    virtual bool RemoveNotification2(cIKWMessageTarget2* target, uint32 id) = 0;
    virtual bool EnableCheatCodeHistory(bool on) = 0;
    virtual bool ClearCheatCodeHistory() = 0;
    // Sets `size` to the size of the save data; with a buffer also writes it there. `size` holds
    // the buffer's capacity on entry: a buffer too small gets nothing and the result is false.
    virtual bool GetCheatCodeSaveData(char* buffer, uint32& size) = 0;
    // Replaces the lock, the history and the enabled states with those of the save data. A block
    // that does not hold together is refused (false) and nothing changes.
    virtual bool SetCheatCodeSaveData(const char* data, uint32 size) = 0;
    // With count 0 returns the number of codes; otherwise stores up to `count` pointers to the
    // codes' texts (owned by the manager) in registration order and sets `count` to the number.
    // Each pointer stays valid until its own code is unregistered or the manager goes.
    virtual uint32 GetListOfAllCheatStrings(cIKWString** out, uint32& count) = 0;
    // The number of times the code with the id was entered since the history was last cleared.
    virtual uint32 HasUserUsedCheat(uint32 id) = 0;
    virtual bool GetCheatState(uint32 id) = 0;
    // With null ids sets `count` to the number of enabled states; otherwise copies the lowest ids,
    // at most `count`, ascending. Returns the count.
    virtual uint32 GetCheatsWithEnabledStates(uint32* ids, uint32& count) = 0;
    virtual bool SetCheatState(uint32 id, bool on) = 0;
    virtual bool SetStateShouldBeSaved(uint32 id, bool saved) = 0;
    virtual bool ClearAllEnabledCheatStates() = 0;
    // Announces the text as the code with the id to the subscribers. Returns false.
    virtual bool SendCheatNotifications(const cIKWString& text, uint32 id) = 0;
    // 0 no match, 1 the text begins with a code and goes on, 2 the text is a code (ignoring case).
    virtual uint32 DoesCheatCodeMatch(const cIKWString& text, uint32& id) = 0;
    // Handles typed text: a code, or one of the two command words followed by a password.
    virtual bool DoDefaultCheatCodeProcessing(const cIKWString& text, uint32& id) = 0;
    virtual bool EnableCheatCodes(bool on, const cIKWString& password) = 0;
    virtual bool GetCheatCodesEnabled() = 0;
    // The lock blob (a salted digest, never the password), sized as for GetCheatCodeSaveData.
    virtual bool GetCheatCodePassword(char* buffer, uint32& size) = 0;
    // Sets the lock blob from bytes that GetCheatCodePassword gave; null drops the lock.
    virtual bool SetCheatCodePassword(const char* bytes, uint32 size) = 0;
    virtual bool SetEnableDisableStrings(const cIKWString& enable, const cIKWString& disable) = 0;

protected:
    ~cIKWCheatCodeManager() = default;
};

class cKWCheatCodeManager : public cIKWCheatCodeManager, public cJNSystemService {
public:
    struct CheatCodeStringAssociation {
        cJNString text;
        uint32 id = 0;
        bool stateShouldBeSaved = true;
    };
    struct CheatCodeNotificationAssociation {
        cIKWMessageTarget* target = nullptr;
        uint32 id = 0;
    };
    struct CheatCodeNotificationAssociation2 {
        cIKWMessageTarget2* target = nullptr;
        uint32 id = 0;
    };
    using CheatCodeHistoryRecord = cCheatCodeSaveData::HistoryRecord;

    cKWCheatCodeManager();
    ~cKWCheatCodeManager() override;
    cKWCheatCodeManager(const cKWCheatCodeManager&) = delete;
    cKWCheatCodeManager& operator=(const cKWCheatCodeManager&) = delete;

    // Answers kIKWCheatCodeManagerIID and 1 with the manager face; other ids as the service base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool RegisterCheatCode(uint32 id, const cIKWString& text) override;
    bool UnregisterCheatCode(uint32 id) override;
    bool AddNotification(cIKWMessageTarget* target, uint32 id) override;
    bool RemoveNotification(cIKWMessageTarget* target, uint32 id) override;
    bool AddNotification2(cIKWMessageTarget2* target, uint32 id) override;
    bool RemoveNotification2(cIKWMessageTarget2* target, uint32 id) override;
    bool EnableCheatCodeHistory(bool on) override;
    bool ClearCheatCodeHistory() override;
    bool GetCheatCodeSaveData(char* buffer, uint32& size) override;
    bool SetCheatCodeSaveData(const char* data, uint32 size) override;
    uint32 GetListOfAllCheatStrings(cIKWString** out, uint32& count) override;
    uint32 HasUserUsedCheat(uint32 id) override;
    bool GetCheatState(uint32 id) override;
    uint32 GetCheatsWithEnabledStates(uint32* ids, uint32& count) override;
    bool SetCheatState(uint32 id, bool on) override;
    bool SetStateShouldBeSaved(uint32 id, bool saved) override;
    bool ClearAllEnabledCheatStates() override;
    bool SendCheatNotifications(const cIKWString& text, uint32 id) override;
    uint32 DoesCheatCodeMatch(const cIKWString& text, uint32& id) override;
    bool DoDefaultCheatCodeProcessing(const cIKWString& text, uint32& id) override;
    bool EnableCheatCodes(bool on, const cIKWString& password) override;
    bool GetCheatCodesEnabled() override { return mCodesEnabled; }
    bool GetCheatCodePassword(char* buffer, uint32& size) override;
    bool SetCheatCodePassword(const char* bytes, uint32 size) override;
    bool SetEnableDisableStrings(const cIKWString& enable, const cIKWString& disable) override;

    // The history as recorded, oldest first.
    const std::vector<CheatCodeHistoryRecord>& GetHistory() const { return mHistory; }
    bool IsLocked() const { return !mLockBlob.empty(); }

private:
    void Record(uint32 id, uint32 kind);

    bool mHistoryOn = true;
    // A list: the texts that GetListOfAllCheatStrings hands out keep their place while other codes
    // are registered or unregistered.
    std::list<CheatCodeStringAssociation> mCodes;
    std::vector<CheatCodeNotificationAssociation> mSubscribers;
    std::vector<CheatCodeNotificationAssociation2> mSubscribers2;
    std::set<uint32> mEnabledStates;
    std::vector<CheatCodeHistoryRecord> mHistory;
    // Empty without a lock; otherwise always a well-formed digest blob.
    std::vector<uint8> mLockBlob;
    bool mCodesEnabled = true;
    cJNString mEnableWord{"enable"};
    cJNString mDisableWord{"disable"};
};
