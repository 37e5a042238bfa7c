// The command interfaces: the command server through which named commands are registered and run,
// the parameter sets that carry a command's arguments and results, the generators that turn an
// outside form (text, a script call) into commands, and the dispatcher that carries executions out.
//
// A command runs as a message on message server 2 whose type is the command id: pointer 1 is the
// input parameter set, pointer 2 the output set. The command set that registered the command
// handles the message and writes its status into the output set with SetStatusParameterValue; the
// execution returns that status. Status values: 0 done (or yes), 1 not yet done (or no), 2 failed.
// A command that nobody handles fails with status 2.
//
// Main thread only; executions may nest (a handler may execute further commands).
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_containers.h"

class cIKWString;
class cIKWVariant;

// Service id of the command server and its interface ids.
inline constexpr uint32 kKWCommandServerServiceID = 0xEB903A32;
inline constexpr int32 kKWCommandServerPriority = -1000000;
inline constexpr uint32 kIKWCommandServerIID = 0xCB90253A;
inline constexpr uint32 kIKWCommandServerIID2 = 0xCB90253B;
inline constexpr uint32 kIKWCommandParameterSetIID = 0x4B8C39E4;
inline constexpr uint32 kKWCommandParameterSetIID2 = 0x4B8C39E5;
inline constexpr uint32 kIKWCommandGeneratorIID = 0x0B90251F;
inline constexpr uint32 kIKWCommandDispatcherIID = 0x0B903CC3;
inline constexpr uint32 kIKWCommandDispatcherObjectIID = 0x4B99446A;

// Reserved parameter ids.
inline constexpr uint32 kKWCommandStatusParameterID = 0x2B999D2B;
// Stands for "any parameter" in CompareParameterString.
inline constexpr uint32 kKWCommandAnyParameterID = 0xFFFFFFFE;
// Result of GetFirstParameterID / GetNextParameterID when there is no such parameter.
inline constexpr uint32 kKWCommandNoParameterID = 0xFFFFFFFF;
// The only type code that ValidateParameter accepts.
inline constexpr uint32 kKWCommandAnyParameterType = 0xFF;
// A text length meaning "up to the terminating NUL".
inline constexpr uint32 kKWCommandTextToNul = 0xFFFFFFFF;

// Command statuses.
inline constexpr int32 kKWCommandStatusDone = 0;    // done, or the answer is yes
inline constexpr int32 kKWCommandStatusNotYet = 1;  // not yet done (repeat it), or the answer is no
inline constexpr int32 kKWCommandStatusFailed = 2;  // failed: not carried out (also: nobody handled it)

// A map from parameter id to variant value, in ascending id order. Arguments are numbered 0, 1, 2 …;
// the status has the reserved id kKWCommandStatusParameterID and counts as a parameter like any other.
class cIKWCommandParameterSet : public cIKWUnknown {
public:
    // Number of entries, the status included.
    virtual uint32 GetParameterCount() const = 0;
    // Appends empty values or removes the highest ids until there are `count` entries.
    virtual bool SetParameterCount(uint32 count) = 0;
    // The value of `id`; for an absent id an empty spare value (writing to it changes nothing).
    virtual cIKWVariant& operator[](uint32 id) = 0;
    // The value of `id`, or null when absent.
    virtual cIKWVariant* GetParameter(uint32 id) = 0;
    // Inserts or replaces `id` with a copy of `value`.
    virtual bool SetParameter(uint32 id, const cIKWVariant& value) = 0;
    // Stores a copy of `value` under the id one above the highest present (0 in an empty set).
    virtual bool AppendParameter(const cIKWVariant& value) = 0;
    virtual bool RemoveParameter(uint32 id) = 0;
    // Sets the status entry to a signed 32-bit value.
    virtual bool SetStatusParameterValue(int32 status) = 0;
    // True when the value of `id` as text equals `text` (the whole text); with
    // kKWCommandAnyParameterID, when any entry's does.
    virtual bool CompareParameterString(uint32 id, const char* text, bool caseSensitive) const = 0;
    // True when `id` is present and `type` is kKWCommandAnyParameterType.
    virtual bool ValidateParameter(uint32 id, uint32 type) const = 0;
    // The lowest id, or kKWCommandNoParameterID for an empty set.
    virtual uint32 GetFirstParameterID() const = 0;
    // The next higher id after `id`, or kKWCommandNoParameterID when `id` is the highest or absent.
    virtual uint32 GetNextParameterID(uint32 id) const = 0;

protected:
    ~cIKWCommandParameterSet() = default;
};

// Implemented by every object that turns an outside form into commands; the server tells each
// registered generator when a command comes or goes.
class cIKWCommandGenerator : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool CommandRegistered(uint32 id, const cIKWString& name, const cIKWString& parameterInfo) = 0;
    virtual bool CommandUnregistered(uint32 id, const cIKWString& name, const cIKWString& parameterInfo) = 0;

protected:
    ~cIKWCommandGenerator() = default;
};

// Carries out executions by id. Either set may be null; the dispatcher then uses an empty set of its
// own for that execution. Returns the command's status.
class cIKWCommandDispatcher : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual int32 ExecuteCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output) = 0;

protected:
    ~cIKWCommandDispatcher() = default;
};

// A message that answers kIKWCommandDispatcherObjectIID is a command sent by the dispatcher: its
// type is the command id, GetVoid1 the input cIKWCommandParameterSet, GetVoid2 the output set.
class cIKWCommandDispatcherObject : public cIKWUnknown {
protected:
    ~cIKWCommandDispatcherObject() = default;
};

class cIKWCommandServer : public cIKWUnknown {
public:
    // One row of a command table: id, name, parameter info (may be null or empty).
    struct cKWCommandInfo {
        uint32 id;
        const char* name;
        const char* parameterInfo;
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // A new empty parameter set with one reference for the caller.
    virtual bool CreateCommandParameterSet(cIKWCommandParameterSet** out) = 0;

    // False for id 0, a null name, or an id already registered (the first registration stays).
    virtual bool RegisterCommand(uint32 id, const char* name, const char* parameterInfo) = 0;
    // Registers rows in order, at most `count`, up to the first row with id 0 or no name.
    virtual bool RegisterCommands(const cKWCommandInfo* rows, uint32 count) = 0;
    // Replaces a registered command's parameter info when `info` is not empty.
    virtual bool RegisterCommandParameterInfo(uint32 id, const char* info) = 0;
    virtual bool UnregisterCommand(uint32 id) = 0;
    // Unregisters the ids of the rows, at most `count`, up to the first row with id 0.
    virtual bool UnregisterCommands(const cKWCommandInfo* rows, uint32 count) = 0;
    virtual bool GetCommandInfo(uint32 id, cIKWString& name, cIKWString* parameterInfo) const = 0;
    // The lowest id whose name equals `name` ignoring case; 0 when none.
    virtual uint32 GetCommandID(const cIKWString& name) const = 0;
    // The id named by a text that holds the command name alone (blanks around it allowed); 0 otherwise.
    virtual uint32 GetCommandIDFromCommandString(const char* text, uint32 length) const = 0;
    // Appends every registered id in ascending order.
    virtual bool EnumerateCommands(ivector<uint32>& ids) const = 0;

    virtual bool RegisterCommandGenerator(cIKWCommandGenerator* generator) = 0;
    virtual bool UnregisterCommandGenerator(cIKWCommandGenerator* generator) = 0;
    // The current dispatcher, without a reference.
    virtual cIKWCommandDispatcher* GetCommandDispatcher() const = 0;
    virtual bool SetCommandDispatcher(cIKWCommandDispatcher* dispatcher) = 0;

    // Executions return the command's status; 2 when the command cannot be sent (no dispatcher, no
    // message server, text that names no command), and then nothing is written into `output`.
    virtual int32 ExecuteCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output) = 0;
    // Runs a line of command text ("Name arg1 "arg two" …"); `length` may be kKWCommandTextToNul.
    virtual int32 ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet* output) = 0;
    // Formats a command text with printf conventions and runs it. The format is always a literal of
    // the calling code; outside text goes in as an argument ("%s"), never as the format.
    virtual int32 ExecuteCommandFormatted(const char* format, cIKWCommandParameterSet* output, ...)
        __attribute__((format(printf, 2, 4))) = 0;

    // Text <-> command conversions (see cKWStringCommandGenerator).
    virtual bool ConvertStringToCommand(const char* text, uint32 length, uint32& id,
                                        cIKWCommandParameterSet** parameters) = 0;
    virtual bool ConvertCommandToString(uint32 id, cIKWCommandParameterSet* parameters, cIKWString& out) = 0;
    virtual bool ConvertCommandOutputToString(cIKWCommandParameterSet* parameters, cIKWString& out) = 0;

protected:
    ~cIKWCommandServer() = default;
};
