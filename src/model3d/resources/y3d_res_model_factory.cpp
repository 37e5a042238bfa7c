#include "model3d/resources/y3d_res_model_factory.h"

#include "framework/object/game_class_ids.h"
#include "model3d/resources/y3d_res_model.h"

bool cY3DResModelFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    if (type != kY3DResModelType)
        return false;
    auto* model = new cY3DResModel();
    model->AddRef();
    const bool ok = model->QueryInterface(iid, out);
    model->Release();
    if (!ok)
        *out = nullptr;
    return ok;
}

bool cY3DResModelFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    if (resource.GetType() != kY3DResModelType)
        return false;
    void* face = nullptr;
    if (!resource.QueryInterface(kIY3DResModelIID, &face) || !face)
        return false;
    // Only models of this library are read here.
    auto* model = dynamic_cast<cY3DResModel*>(static_cast<cIY3DResModel*>(face));
    if (!model) {
        static_cast<cIY3DResModel*>(face)->Release();
        return false;
    }
    const bool ok = model->Read(record);
    model->Release();
    return ok;
}

bool cY3DResModelFactory::SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) {
    return false;
}

cIKWUnknown* KWCOM_CreatecY3DResModelFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cY3DResModelFactory());
}

uint32 KWCOM_cY3DResModelFactoryCLSID() {
    return kY3DResModelFactoryCLSID;
}
