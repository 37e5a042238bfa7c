#include "occupants/occupant_list_stream.h"

#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/io/kw_stream.h"

cIKWOStream& operator<<(cIKWOStream& stream, const ilist<cIVX9Occupant*>& list) {
    stream.SetUint32(static_cast<uint32>(list.size()));
    for (const cIVX9Occupant* occupant : list)
        VX9WriteKWSerializable(stream, occupant);
    return stream;
}

cIKWIStream& operator>>(cIKWIStream& stream, ilist<cIVX9Occupant*>& list) {
    list.clear();
    uint32 count = 0;
    if (!stream.GetUint32(count) || count >= kVX9MaxStoredOccupantCount || !stream.CheckCount(count, 4))
        return stream;
    for (uint32 i = 0; i < count; ++i) {
        void* occupant = nullptr;
        VX9ReadKWSerializable(stream, kIVX9OccupantIID, &occupant, false);
        list.push_back(static_cast<cIVX9Occupant*>(occupant));
    }
    return stream;
}
