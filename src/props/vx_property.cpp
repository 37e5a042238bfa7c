#include "props/vx_property.h"

#include <new>

#include "persist/records/stream_variants.h"
#include "util/io/kw_stream.h"

cVXProperty::cVXProperty(uint32 id, const cIKWVariant& value) : mID(id) {
    // A copy that found no memory would leave the property without its value, and a record read
    // with it would load as another exemplar: it fails as an allocation does.
    if (!CopyFrom(value))
        throw std::bad_alloc();
}

bool cVXProperty::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXPropertyIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVXProperty*>(this);
        AddRef();
        return true;
    }
    return cJNVariant::QueryInterface(iid, out);
}

bool cVXProperty::SetPropertyID(uint32 id) {
    mID = id;
    return true;
}

bool cVXProperty::SetPropertyValue(const cIKWVariant& value) {
    if (&value == static_cast<const cIKWVariant*>(this))
        return true;
    return CopyFrom(value);
}

bool cVXProperty::Write(cIKWOStream& stream) const {
    stream.SetUint32(mID);
    if (VX9StreamCarriesVariants(stream)) {
        if (!VX9WriteStreamVariant(stream, *this))
            return false;
    } else if (GetType() != tagJNVariant::Empty) {
        return false;
    }
    return !stream.GetError();
}

bool cVXProperty::Read(cIKWIStream& stream) {
    uint32 id = 0;
    if (!stream.GetUint32(id))
        return false;
    mID = id;
    Erase();
    if (VX9StreamCarriesVariants(stream) && !VX9ReadStreamVariant(stream, *this))
        return false;
    return !stream.GetError();
}
