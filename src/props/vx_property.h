// A property: a 32-bit id paired with a typed value. The property object is its own value (it is a
// variant), so a holder's lookup hands out the value without another indirection, and one property
// object may be shared by several holders: a value set through any of them is seen by all.
#pragma once

#include "util/data/jn_variant.h"

class cIKWOStream;
class cIKWIStream;

inline constexpr uint32 kIVXPropertyIID = 0x452160EC;

class cIVXProperty : public cIKWUnknown {
public:
    virtual uint32 GetPropertyID() const = 0;
    // Changing the id of a property that sits in a holder does not re-sort that holder.
    virtual bool SetPropertyID(uint32 id) = 0;
    // The property's own value; no reference is added.
    virtual const cIKWVariant* GetPropertyValue() const = 0;
    virtual cIKWVariant* GetPropertyValue() = 0;
    // Copies type, count and elements of the value.
    virtual bool SetPropertyValue(const cIKWVariant& value) = 0;
    // The id, then the value through the saved-city stream's variant field (see Write below).
    virtual bool Write(cIKWOStream& stream) const = 0;
    virtual bool Read(cIKWIStream& stream) = 0;

protected:
    ~cIVXProperty() = default;
};

class cVXProperty : public cIVXProperty, public cJNVariant {
public:
    cVXProperty() = default;
    explicit cVXProperty(uint32 id) : mID(id) {}
    cVXProperty(uint32 id, const cIKWVariant& value);
    ~cVXProperty() override = default;

    // kIVXPropertyIID and 1 answer the property; any other id goes to the variant.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNVariant::AddRef(); }
    uint32 Release() override { return cJNVariant::Release(); }

    uint32 GetPropertyID() const override { return mID; }
    bool SetPropertyID(uint32 id) override;
    const cIKWVariant* GetPropertyValue() const override { return this; }
    cIKWVariant* GetPropertyValue() override { return this; }
    bool SetPropertyValue(const cIKWVariant& value) override;

    // Values travel only on the saved-city streams. On any other stream an empty value writes the
    // id alone; a property with a value fails the write, since no reader could get the value back.
    bool Write(cIKWOStream& stream) const override;
    // On a stream without values the value is left empty.
    bool Read(cIKWIStream& stream) override;

protected:
    uint32 mID = 0;
};
