// The message the scheduler sends its agents, one object reused from agent to agent. It is a
// standard message that notes when it may no longer hold what the scheduler last filled in (its
// type and data words 1 to 3): a setter of those and every reference taken to it (AddRef, as
// QueryInterface does) mark it touched. While it is untouched the scheduler sends it on as it is,
// instead of storing its type and data again before every agent's call; once touched, the
// scheduler fills it anew, or takes a fresh one when an agent still holds it. An agent that sets
// what the scheduler never fills (data word 4, the string, the object or the extra) leaves it
// touched and left over: that message is not sent again, so no later agent finds what another put
// there.
#pragma once

#include "framework/messages/jn_message2_standard.h"

class cVX9AgentMessage final : public cJNMessage2Standard {
public:
    // Whether the type or words 1 to 3 may have changed, or a reference been taken, since Fill.
    bool Touched() const { return mTouched; }
    // Whether an agent set data word 4, the string, the object or the extra (Fill clears none).
    bool LeftOver() const { return mLeftOver; }
    // Sets the type and data words 1 to 3 (as the standard setters do) and clears the mark.
    void Fill(uint32 type, uint32 data1, uint32 data2, uint32 data3) {
        cJNMessage2Standard::SetType(type);
        cJNMessage2Standard::SetData1(data1);
        cJNMessage2Standard::SetData2(data2);
        cJNMessage2Standard::SetData3(data3);
        mTouched = false;
    }

    uint32 AddRef() override;
    bool SetType(uint32 type) override;
    bool SetData1(uint32 value) override;
    bool SetVoid1(void* value) override;
    bool SetData2(uint32 value) override;
    bool SetVoid2(void* value) override;
    bool SetData3(uint32 value) override;
    bool SetVoid3(void* value) override;
    bool SetData4(uint32 value) override;
    bool SetVoid4(void* value) override;
    bool SetString(cIKWString* string) override;
    bool SetIKWUnknown(cIKWUnknown* object) override;
    bool SetExtra(cIKWSerializable* extra) override;

private:
    bool mTouched = true;
    bool mLeftOver = false;
};
