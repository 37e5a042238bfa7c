// The older value messages: a message of four words copied as a whole, its target, its server and
// its queue.
#pragma once

#include <cstdint>

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWMessageTargetIID = 0xe98b2f57;
inline constexpr uint32 kIKWMessageServerIID = 0xc1085722;
inline constexpr uint32 kIKWMessageQueueIID = 0x298b2f5e;

// Word 0 is the message type; words 1 to 3 are data whose meaning the type fixes: numbers, or
// pointers to objects the message does not own (so they are pointer-sized). Two messages are
// equal when all four words are equal. Never written to a file.
struct cKWMessage {
    uint32 type;
    uintptr_t data1;
    uintptr_t data2;
    uintptr_t data3;

    friend bool operator==(const cKWMessage& a, const cKWMessage& b) = default;
};

class cIKWMessageTarget : public cIKWUnknown {
public:
    // The server ignores the result.
    virtual bool DoMessage(cKWMessage& message) = 0;

protected:
    ~cIKWMessageTarget() = default;
};

class cIKWMessageServer : public cIKWUnknown {
public:
    // Delivers the message now to the targets registered for its type; type 0 reaches nobody.
    virtual bool MessageSend(const cKWMessage& message) = 0;
    virtual bool MessagePost(const cKWMessage& message, bool atFront) = 0;
    virtual bool AddNotification(cIKWMessageTarget* target, uint32 type) = 0;
    virtual bool RemoveNotification(cIKWMessageTarget* target, uint32 type) = 0;
    virtual bool GeneralMessagePostToTarget(const cKWMessage& message, cIKWMessageTarget* target) = 0;
    virtual bool CancelGeneralMessagePostsToTarget(cIKWMessageTarget* target) = 0;
    virtual bool OnTick(uint32 tick) = 0;
    virtual uint32 GetMessageQueueSize() = 0;
    virtual bool SetAlwaysClearQueueOnTick(bool alwaysClear) = 0;
    // Sends a question: delivered now as MessageSend delivers, but every target is handed the
    // caller's own message, so the words a target writes into it (its answer) reach the targets
    // after it and come back to the caller.
    virtual bool MessageSendForAnswer(cKWMessage& message) = 0;

protected:
    ~cIKWMessageServer() = default;
};

// A thread-safe queue of message values, front to back. A message matches a given message when
// all four words are equal, and a given type when its word 0 equals it.
class cIKWMessageQueue : public cIKWUnknown {
public:
    virtual void PushBack(const cKWMessage& message) = 0;
    virtual void PushFront(const cKWMessage& message) = 0;
    virtual bool RemoveFirstFound(const cKWMessage& message) = 0;
    virtual bool RemoveLastFound(const cKWMessage& message) = 0;
    virtual uint32 RemoveAllFound(const cKWMessage& message) = 0;
    virtual bool RemoveFirstFound(uint32 type) = 0;
    virtual bool RemoveLastFound(uint32 type) = 0;
    virtual uint32 RemoveAllFound(uint32 type) = 0;
    virtual uint32 RemoveAll() = 0;
    // 0 when the queue is empty.
    virtual uint32 PeekFrontType() = 0;
    virtual uint32 PeekBackType() = 0;
    virtual bool PeekAnywhereType(uint32 type) = 0;
    // The message where it lies in the queue, valid until the queue changes; null when empty.
    virtual const cKWMessage* PeekFrontMessage() = 0;
    virtual const cKWMessage* PeekBackMessage() = 0;
    virtual bool PeekAnywhereMessage(const cKWMessage& message) = 0;
    // Remove the front / back message and return its type; 0 when empty.
    virtual uint32 GetFrontType() = 0;
    virtual uint32 GetBackType() = 0;
    virtual bool GetAnywhereType(uint32 type) = 0;
    virtual bool GetFrontMessage(cKWMessage& out) = 0;
    virtual bool GetBackMessage(cKWMessage& out) = 0;
    virtual bool GetAnywhereMessage(const cKWMessage& message) = 0;
    // Wait until a message of a non-zero type can be taken (type-0 messages are taken and passed
    // over) / until any message can be taken.
    virtual uint32 GetFrontTypeBlock() = 0;
    virtual uint32 GetBackTypeBlock() = 0;
    virtual bool GetFrontMessageBlock(cKWMessage& out) = 0;
    virtual bool GetBackMessageBlock(cKWMessage& out) = 0;
    virtual uint32 GetMessageCount() = 0;
    virtual ~cIKWMessageQueue() = default;
};
