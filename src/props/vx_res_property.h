// A property whose value refers to another resource by key. The key is kept as the key of the
// property's own persistent-resource part; the referenced object is fetched from the resource
// manager the first time the value is asked for.
#pragma once

#include "persist/resources/kw_persist_resource_base.h"
#include "props/vx_property.h"

inline constexpr uint32 kIVXResPropertyIID = 0xE52184AB;

class cIVXResProperty : public cIKWUnknown {
public:
    virtual uint32 GetPropertyID() const = 0;
    virtual bool SetPropertyID(uint32 id) = 0;
    virtual cIKWVariant* GetPropertyValue() = 0;
    virtual cKWPersistResourceKey GetPropertyKey() const = 0;
    virtual bool SetPropertyValue(cIKWPersistResource* resource) = 0;
    virtual bool SetPropertyKey(const cKWPersistResourceKey& key) = 0;

protected:
    ~cIVXResProperty() = default;
};

class cVXResProperty : public cIVXResProperty, public cVXProperty, public cKWPersistResource {
public:
    cVXResProperty() = default;
    cVXResProperty(uint32 id, const cKWPersistResourceKey& key);
    ~cVXResProperty() override = default;

    // kIVXPropertyIID answers the property part, kIVXResPropertyIID the object; any other id is
    // asked of the property part, then of the persistent-resource part.
    bool QueryInterface(uint32 iid, void** out) override;
    // The whole object counts with the persistent-resource count.
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    uint32 GetPropertyID() const override { return mID; }
    bool SetPropertyID(uint32 id) override { return cVXProperty::SetPropertyID(id); }
    const cIKWVariant* GetPropertyValue() const override { return cVXProperty::GetPropertyValue(); }
    // Fetches the referenced resource when the value holds none yet; a missing resource leaves the
    // value empty.
    cIKWVariant* GetPropertyValue() override;
    cKWPersistResourceKey GetPropertyKey() const override { return mKey; }
    bool SetPropertyKey(const cKWPersistResourceKey& key) override;
    // Null is refused; otherwise the value holds the resource and the key becomes its key.
    bool SetPropertyValue(cIKWPersistResource* resource) override;
    // Accepts only a value holding an object that answers the persistent-resource interface.
    bool SetPropertyValue(const cIKWVariant& value) override;
};
