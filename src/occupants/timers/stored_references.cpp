#include "occupants/timers/stored_references.h"

#include "ground/auto_ref_count.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "util/io/kw_stream.h"

bool VX9ReadStoredReference(cIKWIStream& stream, uint32 iid, void** out) {
    *out = nullptr;
    cJNAutoRefCount<cIVX9DBSegmentIStream> city;
    if (!stream.QueryInterface(kIVX9DBSegmentIStreamIID, city.AsPPVoidParam()) || !city)
        return false;
    cJNAutoRefCount<cIKWSerializable> object;
    if (!city->ReadKWSerializable(object.AsPPTypeParam(), false) || city->GetError())
        return false;
    if (object && !object->QueryInterface(iid, out))
        *out = nullptr;
    return true;
}
