#include "persist/resources/jn_string_resource.h"

bool cJNStringResource::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceIID)
        return cKWPersistResource::QueryInterface(iid, out);
    return cJNString::QueryInterface(iid, out);
}
