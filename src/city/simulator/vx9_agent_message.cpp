#include "city/simulator/vx9_agent_message.h"

uint32 cVX9AgentMessage::AddRef() {
    mTouched = true;
    return cJNMessage2Standard::AddRef();
}

bool cVX9AgentMessage::SetType(uint32 type) {
    mTouched = true;
    return cJNMessage2Standard::SetType(type);
}

bool cVX9AgentMessage::SetData1(uint32 value) {
    mTouched = true;
    return cJNMessage2Standard::SetData1(value);
}

bool cVX9AgentMessage::SetVoid1(void* value) {
    mTouched = true;
    return cJNMessage2Standard::SetVoid1(value);
}

bool cVX9AgentMessage::SetData2(uint32 value) {
    mTouched = true;
    return cJNMessage2Standard::SetData2(value);
}

bool cVX9AgentMessage::SetVoid2(void* value) {
    mTouched = true;
    return cJNMessage2Standard::SetVoid2(value);
}

bool cVX9AgentMessage::SetData3(uint32 value) {
    mTouched = true;
    return cJNMessage2Standard::SetData3(value);
}

bool cVX9AgentMessage::SetVoid3(void* value) {
    mTouched = true;
    return cJNMessage2Standard::SetVoid3(value);
}

bool cVX9AgentMessage::SetData4(uint32 value) {
    mTouched = mLeftOver = true;
    return cJNMessage2Standard::SetData4(value);
}

bool cVX9AgentMessage::SetVoid4(void* value) {
    mTouched = mLeftOver = true;
    return cJNMessage2Standard::SetVoid4(value);
}

bool cVX9AgentMessage::SetString(cIKWString* string) {
    mTouched = mLeftOver = true;
    return cJNMessage2Standard::SetString(string);
}

bool cVX9AgentMessage::SetIKWUnknown(cIKWUnknown* object) {
    mTouched = mLeftOver = true;
    return cJNMessage2Standard::SetIKWUnknown(object);
}

bool cVX9AgentMessage::SetExtra(cIKWSerializable* extra) {
    mTouched = mLeftOver = true;
    return cJNMessage2Standard::SetExtra(extra);
}
