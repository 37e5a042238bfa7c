// The resource factory of models (resource type 0x5AD0E817): makes empty models and fills them from
// their records. Models are read-only, so writing one always fails.
#pragma once

#include "persist/resources/kw_persist_resource_factory_base.h"

class cY3DResModelFactory final : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // An empty model as the asked interface; false (nothing made) for another type or interface.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // False unless the resource is a model of the model type and the record reads whole.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};

cIKWUnknown* KWCOM_CreatecY3DResModelFactory();
uint32 KWCOM_cY3DResModelFactoryCLSID();
