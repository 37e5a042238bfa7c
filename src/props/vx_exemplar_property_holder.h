// A property holder that answers the properties it lacks from a default exemplar: the base of
// occupants and other exemplar-driven objects. Its own table overrides the exemplar; adders and
// removers act on the own table only.
#pragma once

#include "props/vx_property_holder.h"

class cIVXResExemplar;

inline constexpr uint32 kIVXExemplarPropertyHolderIID = 0x0AC2B5F7;
// When the default exemplar holds a non-zero value here, the exemplar is saved with the holder on a
// saved-city stream.
inline constexpr uint32 kPropertySaveExemplarWithHolder = 0x6A871B82;

class cIVXExemplarPropertyHolder : public cIKWUnknown {
public:
    virtual bool SetDefaultExemplar(cIVXResExemplar* exemplar) = 0;
    // No reference added.
    virtual cIVXResExemplar* GetDefaultExemplar() const = 0;

protected:
    ~cIVXExemplarPropertyHolder() = default;
};

class cVXExemplarPropertyHolder : public cVXPropertyHolder, public cIVXExemplarPropertyHolder {
public:
    cVXExemplarPropertyHolder() = default;
    // Shares the other holder's own properties and its default exemplar, each with a reference of
    // its own.
    cVXExemplarPropertyHolder(const cVXExemplarPropertyHolder& other);
    cVXExemplarPropertyHolder& operator=(const cVXExemplarPropertyHolder&) = delete;
    ~cVXExemplarPropertyHolder() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVXPropertyHolder::AddRef(); }
    uint32 Release() override { return cVXPropertyHolder::Release(); }

    bool SetDefaultExemplar(cIVXResExemplar* exemplar) override;
    cIVXResExemplar* GetDefaultExemplar() const override { return mDefault; }

    bool HasProperty(uint32 id) const override;
    // The own list (descending ids), then the exemplar's properties that the own table lacks.
    bool GetPropertyList(cIKWUnknownList** out) const override;
    using cVXPropertyHolder::GetProperty;
    cIVXProperty* GetProperty(uint32 id) const override;
    bool EnumProperties(tEnumCallback callback, void* context) const override;
    bool EnumProperties(tEnumFilter filter, tEnumCallback action, void* context) const override;

    // u16 version 2, the plain holder's record, then the default exemplar's key in the order group,
    // type, instance (zeros for none).
    bool Write(cIKWOStream& stream) const override;
    // An all-zero key drops the default exemplar; a key the resource manager cannot find keeps the
    // one there was.
    bool Read(cIKWIStream& stream) override;

private:
    const cIVXPropertyHolder* DefaultHolder() const;
    void SaveDefaultExemplar(cIKWOStream& stream) const;

    cIVXResExemplar* mDefault = nullptr; // one reference
};
