// The interfaces of message server 2: the message object, the standard message with its four
// data words, string, object and extra object, the message target, the server itself, the queue
// of messages and the manager of named queues.
//
// A message carries no addressee: who receives it is decided by its type alone. The meaning of
// the data words and objects is fixed by the component that defines the type.
#pragma once

#include "ground/kw_unknown.h"

class cIKWSerializable;
class cIKWString;

inline constexpr uint32 kIKWMessage2IID = 0xa52294b4;
inline constexpr uint32 kIKWMessage2StandardIID = 0x65297976;
inline constexpr uint32 kIKWMessageTarget2IID = 0x452294aa;
inline constexpr uint32 kIKWMessageServer2IID = 0x652294c7;
inline constexpr uint32 kIKWMessageQueue2IID = 0xa52294cd;
inline constexpr uint32 kIKWMessageQueueManager2IID = 0x652294bc;

class cIKWMessage2 : public cIKWUnknown {
public:
    // Makes a new message of the same class holding only this message's type, asked for `iid`.
    virtual bool Create(uint32 iid, void** out) const = 0;
    virtual uint32 GetType() const = 0;
    virtual bool SetType(uint32 type) = 0;
    // Messages compare by type alone (unsigned), never by their data.
    virtual bool operator==(const cIKWMessage2& other) const = 0;
    virtual bool operator<(const cIKWMessage2& other) const = 0;

protected:
    ~cIKWMessage2() = default;
};

// Each data word is one pointer-sized storage word that is both data word N and pointer N: the
// 32-bit getter reads its low 32 bits, the pointer getter the whole word. Setting a word marks it
// as present; nothing clears that mark again.
class cIKWMessage2Standard : public cIKWMessage2 {
public:
    virtual bool GetHasData1() const = 0;
    virtual uint32 GetData1() const = 0;
    virtual void* GetVoid1() const = 0;
    virtual bool SetData1(uint32 value) = 0;
    virtual bool SetVoid1(void* value) = 0;
    virtual bool GetHasData2() const = 0;
    virtual uint32 GetData2() const = 0;
    virtual void* GetVoid2() const = 0;
    virtual bool SetData2(uint32 value) = 0;
    virtual bool SetVoid2(void* value) = 0;
    virtual bool GetHasData3() const = 0;
    virtual uint32 GetData3() const = 0;
    virtual void* GetVoid3() const = 0;
    virtual bool SetData3(uint32 value) = 0;
    virtual bool SetVoid3(void* value) = 0;
    virtual bool GetHasData4() const = 0;
    virtual uint32 GetData4() const = 0;
    virtual void* GetVoid4() const = 0;
    virtual bool SetData4(uint32 value) = 0;
    virtual bool SetVoid4(void* value) = 0;

    // The string: the getter queries the held string, so the caller receives its own reference.
    virtual bool GetHasString() const = 0;
    virtual bool GetString(uint32 iid, void** out) const = 0;
    virtual bool SetString(cIKWString* string) = 0;
    // The object: the getter returns the held pointer without a reference.
    virtual bool GetHasIKWUnknown() const = 0;
    virtual cIKWUnknown* GetIKWUnknown() const = 0;
    virtual bool SetIKWUnknown(cIKWUnknown* object) = 0;
    // The extra object, queried like the string.
    virtual bool GetHasExtra() const = 0;
    virtual bool GetExtra(uint32 iid, void** out) const = 0;
    virtual bool SetExtra(cIKWSerializable* extra) = 0;

protected:
    ~cIKWMessage2Standard() = default;
};

// A receiver of messages. The server ignores the result of DoMessage.
class cIKWMessageTarget2 : public cIKWUnknown {
public:
    virtual bool DoMessage(cIKWMessage2* message) = 0;

protected:
    ~cIKWMessageTarget2() = default;
};

// The type of a message that carries others and sends them on as it is delivered (a run of
// occupant notices, say): it goes to the targets of its type only, not to those of every message,
// who hear what it carries as each is sent. A tick from inside its delivery (a target pumping the
// queue) sends it to its targets again before anything else, and they send on what it still
// carries: what was posted after it is heard after all of it, as with a message each.
inline constexpr uint32 kKWMessage2CarrierType = 0x3C5E17A9;

class cIKWMessageServer2 : public cIKWUnknown {
public:
    // Delivers the message now, on the calling thread, to every target registered for its type
    // and (but for a carrier) to every target registered for type 0.
    virtual bool MessageSend(cIKWMessage2* message) = 0;
    // Queues the message for delivery by a later tick, at the back or at the front.
    virtual bool MessagePost(cIKWMessage2* message, bool atFront) = 0;
    // Registers the target for the type; type 0 registers it for every message.
    virtual bool AddNotification(cIKWMessageTarget2* target, uint32 type) = 0;
    virtual bool RemoveNotification(cIKWMessageTarget2* target, uint32 type) = 0;
    // Delivers the message to this one target at the next tick, whatever it registered for.
    virtual bool GeneralMessagePostToTarget(cIKWMessage2* message, cIKWMessageTarget2* target) = 0;
    virtual bool CancelGeneralMessagePostsToTarget(cIKWMessageTarget2* target) = 0;
    virtual bool OnTick(uint32 tick) = 0;
    virtual uint32 GetMessageQueueSize() = 0;
    // True: a tick keeps delivering until the queue is empty. False: a tick delivers only as many
    // messages as were queued when it began.
    virtual bool SetAlwaysClearQueueOnTick(bool alwaysClear) = 0;
    virtual uint32 GetRefCount() = 0;
    virtual bool CreateMessage(uint32 clsid, uint32 iid, void** out) = 0;

protected:
    ~cIKWMessageServer2() = default;
};

// A thread-safe queue of messages, front to back. Matching by message uses the queued message's
// operator== (the type, for standard messages); matching by type uses GetType.
class cIKWMessageQueue2 : public cIKWUnknown {
public:
    virtual void PushBack(cIKWMessage2* message) = 0;
    virtual void PushFront(cIKWMessage2* message) = 0;
    virtual bool RemoveFirstFound(const cIKWMessage2& message) = 0;
    virtual bool RemoveLastFound(const cIKWMessage2& message) = 0;
    virtual uint32 RemoveAllFound(const cIKWMessage2& message) = 0;
    virtual bool RemoveFirstFound(uint32 type) = 0;
    virtual bool RemoveLastFound(uint32 type) = 0;
    virtual uint32 RemoveAllFound(uint32 type) = 0;
    // Returns the number of messages held before.
    virtual uint32 RemoveAll() = 0;
    // 0 when the queue is empty.
    virtual uint32 PeekFrontType() = 0;
    virtual uint32 PeekBackType() = 0;
    virtual bool PeekAnywhereType(uint32 type) = 0;
    // The Peek and Get operations hand out the message with a reference for the caller; when
    // there is none they store null and return false.
    virtual bool PeekFrontMessage(cIKWMessage2** out) = 0;
    virtual bool PeekBackMessage(cIKWMessage2** out) = 0;
    virtual bool PeekAnywhereMessage(const cIKWMessage2& message, cIKWMessage2** out) = 0;
    virtual bool GetFrontMessage(cIKWMessage2** out) = 0;
    virtual bool GetBackMessage(cIKWMessage2** out) = 0;
    // Wait until a message can be taken.
    virtual bool GetFrontMessageBlock(cIKWMessage2** out) = 0;
    virtual bool GetBackMessageBlock(cIKWMessage2** out) = 0;
    virtual uint32 GetMessageCount() = 0;

protected:
    ~cIKWMessageQueue2() = default;
};

class cIKWMessageQueueManager2 : public cIKWUnknown {
public:
    virtual bool GetQueue(uint32 id, cIKWMessageQueue2** out) = 0;
    virtual bool AddQueue(uint32 id) = 0;
    virtual bool AddQueue(uint32 id, cIKWMessageQueue2* queue) = 0;
    virtual bool RemoveQueue(uint32 id) = 0;
    virtual bool RemoveQueue(cIKWMessageQueue2* queue) = 0;
    virtual bool RemoveAllQueues() = 0;
    virtual uint32 GetQueueCount() = 0;

protected:
    ~cIKWMessageQueueManager2() = default;
};
