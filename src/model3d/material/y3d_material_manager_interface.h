// The material manager as its users reach it: the built-in system service (service 0x1AC0E11B,
// interface 0xFAC0E21A) that turns the material records of model files into materials.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWString;
class cY3DMaterial;
class cY3DMaterialInstance;
struct cY3DResMaterial;

inline constexpr uint32 kY3DMaterialManagerServiceID = 0x1AC0E11B;
inline constexpr uint32 kIY3DMaterialManagerIID = 0xFAC0E21A;

class cIY3DMaterialManager : public cIKWUnknown {
public:
    // A new material made from the record, with one reference for the caller.
    virtual bool CreateMaterial(const cY3DResMaterial& record, cY3DMaterial** out) = 0;
    // Variants and material instances are not offered: false, nothing handed out.
    virtual bool CreateMaterialVariant(cY3DMaterial* material, uint32 variant, cY3DMaterial** out) = 0;
    virtual bool GetStatsString(cIKWString& text) = 0;
    virtual bool CreateMaterialInstance(uint32 id, cY3DMaterialInstance** out) = 0;
    virtual bool CreateMaterialInstance(const char* name, cY3DMaterialInstance** out) = 0;

protected:
    ~cIY3DMaterialManager() = default;
};
