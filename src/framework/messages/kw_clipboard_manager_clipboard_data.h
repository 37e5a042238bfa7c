// One piece of clipboard data: a data type and the object that holds the data (for text, a
// cIKWString).
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWClipboardDataIID = 0x07ec0006;
// The data type of text; the held object answers the string interface.
inline constexpr uint32 kKWClipboardDataTypeText = 0x67ec001d;
// Every data type, in Clear and in change messages. Never the type of stored data.
inline constexpr uint32 kKWClipboardDataTypeAll = 0xFFFFFFFF;

class cIKWClipboardData : public cIKWUnknown {
public:
    virtual uint32 GetDataType() = 0;
    // The held object without an added reference; null when none is held.
    virtual cIKWUnknown* GetData() = 0;
    // The held object's answer to QueryInterface; false when no object is held.
    virtual bool GetData(uint32 iid, void** out) = 0;

protected:
    ~cIKWClipboardData() = default;
};

class cKWClipboardManagerClipboardData : public cIKWClipboardData {
public:
    // Holds a reference to a non-null object.
    cKWClipboardManagerClipboardData(uint32 type, cIKWUnknown* object);
    virtual ~cKWClipboardManagerClipboardData();
    cKWClipboardManagerClipboardData(const cKWClipboardManagerClipboardData&) = delete;
    cKWClipboardManagerClipboardData& operator=(const cKWClipboardManagerClipboardData&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 GetDataType() override { return mType; }
    cIKWUnknown* GetData() override { return mpObject; }
    bool GetData(uint32 iid, void** out) override;

private:
    uint32 mRefCount = 0;
    uint32 mType;
    cIKWUnknown* mpObject;
};
