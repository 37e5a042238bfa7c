// cJNWinKeyAccelerator: the key accelerator table (kw_win_key_accelerator_interface.h). Keys map to
// whole toolkit messages; ProcessAccelerator sends the mapped message through the legacy message
// server. Made by class id kJNWinKeyAcceleratorClassID; the owner calls Init before using
// ProcessAccelerator, tables are filled by code or from key accelerator resources.
#pragma once

#include <map>

#include "ui/base/keys/kw_win_key_accelerator_interface.h"

class cIKWMessageServer;

class cJNWinKeyAccelerator : public cIKWWinKeyAccelerator {
public:
    cJNWinKeyAccelerator() = default;
    virtual ~cJNWinKeyAccelerator();
    cJNWinKeyAccelerator(const cJNWinKeyAccelerator&) = delete;
    cJNWinKeyAccelerator& operator=(const cJNWinKeyAccelerator&) = delete;

    // kIKWWinKeyAcceleratorIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Below a count of 2: shuts down and deletes.
    uint32 Release() override;

    // Takes the legacy message server (none: ProcessAccelerator only tests).
    bool Init() override;
    bool Shutdown() override;
    bool RegisterAccelerator(uint32 key, uint32 id) override;
    bool RegisterAccelerator(uint32 key, const cKWMessage& message) override;
    bool UnregisterAccelerator(uint32 key) override;
    bool IsAcceleratorPresent(uint32 key, bool withModifiers, bool withRelease) override;
    bool TestForAccelerator(const cKWMessage& keyMessage, uint32& id) override;
    bool TestForAccelerator(const cKWMessage& keyMessage, cKWMessage& mapped) override;
    bool TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, uint32& id) override;
    bool TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, cKWMessage& mapped) override;
    uint32 GetKeysForAccelerator(uint32 id, uint32* keys, uint32& count) override;
    bool ProcessAccelerator(const cKWMessage& keyMessage) override;

    // The accelerator key a key of a key message looks up: the code (its low 16 bits) with the
    // shift, control and alt flags of the key flags word and, for a release, the release flag.
    static uint32 LookupKey(uint32 code, uint32 modifiers, bool keyDown);

private:
    uint32 mRefCount = 0;
    bool mInitialised = false;
    std::map<uint32, cKWMessage> mMap;
    cIKWMessageServer* mpServer = nullptr;
};

// The object model's factory of the class.
cIKWUnknown* KWCOM_CreatecJNWinKeyAccelerator();
