// The store of the render properties (cIVX9RenderProperties): three vectors of records, booleans,
// integers and reals, each indexed by its id.
//
// A record is registered with the name as the key is written ("kRenderShadows"). When an instance
// is built every record's leading "k" is removed, its shortcut is made from the upper-case letters
// of what is left ("RS") and its name is turned to upper case ("RENDERSHADOWS"); lookups upper-case
// the query and take the first id, in ascending order, whose name or shortcut equals it. Where two
// properties of one kind share their initials the lower id therefore wins (RS names RenderShadows,
// not RenderSnapshot).
//
// The range travels with a record but nothing enforces it: a value outside it is stored as given,
// and every reader that indexes or allocates by a property keeps the value in bounds itself.
//
// The application makes one instance for the run (QP::spRenderProperties); the city view window
// keeps a second one as a saved copy of the values (CopyValuesFrom).
#pragma once

#include <string>
#include <vector>

#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"

template <class T> struct cVX9RenderProperty {
    uint32 id = 0;
    std::string name;
    std::string shortcut;
    T value{};
    T minimum{};
    T maximum{}; // a range of 0 to 0 means none
};

class cVX9RenderProperties final : public cIVX9RenderProperties, public cJNUnknown {
public:
    // Registers the 77 properties with their defaults.
    cVX9RenderProperties();

    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    uint32 NumBoolProperties() const override { return static_cast<uint32>(mBools.size()); }
    uint32 NumIntProperties() const override { return static_cast<uint32>(mInts.size()); }
    uint32 NumFloatProperties() const override { return static_cast<uint32>(mFloats.size()); }

    bool BoolValue(uint32 id) const override { return id < mBools.size() ? mBools[id].value : false; }
    int32 IntValue(uint32 id) const override { return id < mInts.size() ? mInts[id].value : 0; }
    float FloatValue(uint32 id) const override { return id < mFloats.size() ? mFloats[id].value : 0.0f; }
    void SetBoolValue(uint32 id, bool value) override;
    void SetIntValue(uint32 id, int32 value) override;
    void SetFloatValue(uint32 id, float value) override;

    int BoolPropertyIDFromName(const char* name) override { return Find(mBools, name); }
    int IntPropertyIDFromName(const char* name) override { return Find(mInts, name); }
    int FloatPropertyIDFromName(const char* name) override { return Find(mFloats, name); }

    const char* NameFromBoolPropertyID(uint32 id) const override { return Name(mBools, id); }
    const char* NameFromIntPropertyID(uint32 id) const override { return Name(mInts, id); }
    const char* NameFromFloatPropertyID(uint32 id) const override { return Name(mFloats, id); }

    const cVX9RenderProperty<bool>& BoolRecord(uint32 id) const { return mBools.at(id); }
    const cVX9RenderProperty<int32>& IntRecord(uint32 id) const { return mInts.at(id); }
    const cVX9RenderProperty<float>& FloatRecord(uint32 id) const { return mFloats.at(id); }

    // Copies every value of the other set (its names and ranges are the same).
    void CopyValuesFrom(const cVX9RenderProperties& other);

private:
    ~cVX9RenderProperties() override = default;

    template <class T> static int Find(const std::vector<cVX9RenderProperty<T>>& records, const char* name);
    template <class T> static const char* Name(const std::vector<cVX9RenderProperty<T>>& records, uint32 id) {
        return id < records.size() ? records[id].name.c_str() : "";
    }

    std::vector<cVX9RenderProperty<bool>> mBools;
    std::vector<cVX9RenderProperty<int32>> mInts;
    std::vector<cVX9RenderProperty<float>> mFloats;
};
