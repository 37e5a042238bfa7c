// Writing and reading references to other objects and to resources on a stream, for components that
// do not know whether their stream belongs to a saved city.
//
// An object reference has the serializer's form (u32 object id, u32 class id unless the id is 0) and
// exists only on saved-city streams; on any other stream the writers write nothing and the readers
// hand out null, both reporting failure. A resource reference is the resource's key (three u32,
// all 0 for none) and is fetched again through the resource manager on load.
#pragma once

#include "ground/types.h"

class cIKWIStream;
class cIKWOStream;
class cIKWUnknown;
class cIVX9DBSegmentIStream;
class cIVX9DBSegmentOStream;

bool VX9IsKWSerializable(cIKWUnknown* object);

bool VX9WriteKWSerializable(cIVX9DBSegmentOStream& stream, const cIKWUnknown* object);
bool VX9WriteKWSerializable(cIKWOStream& stream, const cIKWUnknown* object);
// On success *out holds the object under the interface with one reference (null for a null
// reference); on failure *out is null.
bool VX9ReadKWSerializable(cIVX9DBSegmentIStream& stream, uint32 iid, void** out, bool loadNow);
bool VX9ReadKWSerializable(cIKWIStream& stream, uint32 iid, void** out, bool loadNow);

bool VX9WriteKWPersistRef(cIVX9DBSegmentOStream& stream, const cIKWUnknown* object);
bool VX9WriteKWPersistRef(cIKWOStream& stream, const cIKWUnknown* object);
bool VX9ReadKWPersistRef(cIVX9DBSegmentIStream& stream, uint32 iid, void** out);
bool VX9ReadKWPersistRef(cIKWIStream& stream, uint32 iid, void** out);
