// The colour value customizer of property editors: a colour property value is an array of exactly
// three unsigned 8-bit values, red, green and blue.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;
class cIKWVariant;

inline constexpr uint32 kIVXValueFormatterIID = 0x273B784C;
inline constexpr uint32 kIVXValueCheckerIID = 0x873B785A;

class cIVXValueFormatter : public cIKWUnknown {
public:
    virtual bool GetPropertyValueString(uint32 id, const cIKWVariant& value, cIKWString& out) = 0;

protected:
    ~cIVXValueFormatter() = default;
};

class cIVXValueChecker : public cIKWUnknown {
public:
    virtual bool ValueIsValid(uint32 id, const cIKWVariant& value) = 0;

protected:
    ~cIVXValueChecker() = default;
};

class cVX24BitRGBColorCustomizer : public cJNRefCount, public cIVXValueFormatter, public cIVXValueChecker {
public:
    static cIKWUnknown* Create();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // "Color: R:%d G:%d B:%d" from the first three elements; elements the value lacks count as 0.
    bool GetPropertyValueString(uint32 id, const cIKWVariant& value, cIKWString& out) override;
    // True exactly for an array of three unsigned 8-bit values.
    bool ValueIsValid(uint32 id, const cIKWVariant& value) override;
};
