// The common base of the command sets, and the argument conversions they share.
//
// A command set registers its commands with the command server when it starts and subscribes on
// message server 2 to message types equal to their ids; every execution of one of its commands then
// reaches its DoMessage as the dispatcher's command message, whose pointer words carry the input and
// output parameter sets.
#pragma once

#include <vector>

#include "framework/messages/jn_auto_msg2_notification.h"
#include "framework/messages/kw_message2.h"
#include "util/text/jn_string.h"

class cIKWCommandParameterSet;
class cIKWCommandServer;

// One row of a command set's table.
struct cKWCommandSetEntry {
    uint32 id;
    const char* name;
};

class cKWCommandSystemSupport : public cIKWMessageTarget2 {
public:
    cKWCommandSystemSupport() = default;
    cKWCommandSystemSupport(const cKWCommandSystemSupport&) = delete;
    cKWCommandSystemSupport& operator=(const cKWCommandSystemSupport&) = delete;

    // Answers only the message-target interface.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the set at a count of 0 or 1.
    uint32 Release() override;
    // Handles the command whose id is the message type; true in every case.
    bool DoMessage(cIKWMessage2* message) override = 0;
    virtual ~cKWCommandSystemSupport();
    virtual void FinalRelease();

    // Once: subscribes and registers the commands. A second call returns true at once.
    virtual bool Init() = 0;
    // Only when initialised: unregisters and unsubscribes.
    virtual bool Shutdown() = 0;

    bool IsInitialised() const { return mInitialised; }
    const cJNAutoMsg2Notification& Subscriptions() const { return mSubscriptions; }

    // The input and output sets of a command message. Only messages made by the command dispatcher
    // qualify: a message of the same type made elsewhere (by a script's "SendMessage", say) carries
    // plain numbers in its words, and those are never taken for parameter sets.
    static bool GetCommandParameterSets(cIKWMessage2* message, cIKWCommandParameterSet*& input,
                                        cIKWCommandParameterSet*& output);
    // The framework's command server with one reference for the caller; null when absent.
    static cIKWCommandServer* FetchCommandServer();

protected:
    void AddCommandSubscriptions(const cKWCommandSetEntry* table, uint32 count);
    // Registers the table's commands and remembers the ones the server took; an id another set
    // (a second instance of this one) holds already stays that set's.
    void RegisterCommandTable(cIKWCommandServer* server, const cKWCommandSetEntry* table, uint32 count);
    // Unregisters the table's commands that this set registered.
    void UnregisterCommandTable(cIKWCommandServer* server, const cKWCommandSetEntry* table, uint32 count);
    // Init and Shutdown of a set whose commands are all in its table: once, subscribes and registers
    // the table with the command server (when there is one); only when initialised, unregisters and
    // unsubscribes. True in every case.
    bool InitCommandTable(const cKWCommandSetEntry* table, uint32 count);
    bool ShutdownCommandTable(const cKWCommandSetEntry* table, uint32 count);
    // The name of the command with the id in the table, "" when not there.
    static const char* CommandName(const cKWCommandSetEntry* table, uint32 count, uint32 id);

    uint32 mRefCount = 0;
    bool mInitialised = false;
    cJNAutoMsg2Notification mSubscriptions;
    std::vector<uint32> mRegisteredIds;
};

// Appends the text of every parameter whose id is at least `firstId`, in ascending id order. The
// status entry is a result, not an argument, and is left out.
void ConvertCommandParametersToStringArray(cIKWCommandParameterSet& parameters, uint32 firstId,
                                           std::vector<cJNString>& out);

// Appends the elements to `out` as one argument text that the command text splitter turns back into
// the same elements: elements are separated by one blank; an element holding a blank, tab or line
// feed is put between double quotes; an empty element is written as "" so that the elements after
// it keep their positions; an element that already begins and ends with a double quote is taken as
// quoted by its caller and written unchanged. The splitter has no escape character, so an element
// whose double quotes would make it split differently (an odd number of them, or a blank after an
// odd number of them) cannot be written: the result is then false, `failedIndex` is that element's
// position and `out` is unchanged.
bool ConvertStringArrayToArgumentString(const std::vector<cJNString>& elements, cJNString& out,
                                        uint32* failedIndex = nullptr);
