// cKWPersistBinaryResourceFactory: makes, reads and writes binary resources of the script record
// type (0xCA63E2A3) and no other. A record is read whole into the resource and written back as one
// raw block.
#pragma once

#include "persist/resources/kw_persist_resource_factory_base.h"

class cKWPersistBinaryResourceFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // An empty binary resource for the script type, as the asked interface; false for other types.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // False unless the resource is of the script type and has the binary face. An empty record
    // empties the resource; otherwise the whole record becomes its bytes.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    // The bytes as one raw block; the result is the write's. An empty resource writes nothing (true).
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};
