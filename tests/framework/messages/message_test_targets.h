// Targets for the message-server tests: each writes what it receives into a shared journal and
// can run a hook from DoMessage, AddRef or its destructor, which is how the tests re-enter the
// server while it delivers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"

namespace msgtest {

using Journal = std::vector<std::string>;

// A heap target with a real reference count: it is destroyed by its last Release.
class Target2 : public cIKWMessageTarget2 {
public:
    Target2(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
    virtual ~Target2() {
        if (onDestroy)
            onDestroy();
        if (deaths)
            ++*deaths;
    }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override {
        ++refs;
        if (onAddRef)
            onAddRef();
        return refs;
    }
    uint32 Release() override {
        if (refs <= 1) {
            delete this;
            return 0;
        }
        return --refs;
    }
    bool DoMessage(cIKWMessage2* message) override {
        journal.push_back(name + ":" + std::to_string(message->GetType()));
        if (onMessage)
            onMessage(message);
        return result;
    }

    std::string name;
    Journal& journal;
    uint32 refs = 0;
    bool result = true;
    int* deaths = nullptr;
    std::function<void(cIKWMessage2*)> onMessage;
    std::function<void()> onAddRef;
    std::function<void()> onDestroy;
};

// A target with a fixed lifetime (a member or a stack object): Release never destroys it.
class FixedTarget2 : public Target2 {
public:
    using Target2::Target2;
    uint32 Release() override { return refs > 0 ? --refs : 0; }
};

// Makes a standard message of the type with one reference held by the result.
inline cJNAutoRefCount<cIKWMessage2Standard> MakeMessage(uint32 type, uint32 data1 = 0) {
    cJNAutoRefCount<cIKWMessage2Standard> m(new cJNMessage2Standard);
    m->SetType(type);
    if (data1)
        m->SetData1(data1);
    return m;
}

class Target : public cIKWMessageTarget {
public:
    Target(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
    virtual ~Target() {
        if (deaths)
            ++*deaths;
    }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTargetIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (refs <= 1) {
            delete this;
            return 0;
        }
        return --refs;
    }
    bool DoMessage(cKWMessage& message) override {
        journal.push_back(name + ":" + std::to_string(message.type));
        received.push_back(message);
        if (onMessage)
            onMessage(message);
        return false;
    }

    std::string name;
    Journal& journal;
    uint32 refs = 0;
    int* deaths = nullptr;
    std::vector<cKWMessage> received;
    std::function<void(cKWMessage&)> onMessage;
};

} // namespace msgtest
