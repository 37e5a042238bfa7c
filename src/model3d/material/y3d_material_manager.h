// The material manager: a built-in system service with no state of its own that makes a material
// from a model file's material record. Depth writes and colour writes are always switched on; the
// alpha reference keeps the high byte of the record's 16-bit value; stages beyond the record's
// stage count are marked unused. The application creates it by class id (0x9AC0E23D) among its
// system services.
#pragma once

#include "framework/core/jn_system_service.h"
#include "model3d/material/y3d_material_manager_interface.h"

class cY3DMaterialManager final : public cIY3DMaterialManager, public cJNSystemService {
public:
    static constexpr int32 kPriority = 1249000;

    cY3DMaterialManager();

    // 0xFAC0E21A itself, the rest as a system service.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool CreateMaterial(const cY3DResMaterial& record, cY3DMaterial** out) override;
    bool CreateMaterialVariant(cY3DMaterial* material, uint32 variant, cY3DMaterial** out) override;
    // "Nothing to report".
    bool GetStatsString(cIKWString& text) override;
    bool CreateMaterialInstance(uint32 id, cY3DMaterialInstance** out) override;
    bool CreateMaterialInstance(const char* name, cY3DMaterialInstance** out) override;
};

cIKWUnknown* KWCOM_CreatecY3DMaterialManager();
uint32 KWCOM_cY3DMaterialManagerCLSID();
