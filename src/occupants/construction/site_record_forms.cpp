#include "occupants/construction/site_record_forms.h"

namespace {

bool WriteSiteFloats(cIKWOStream& s, const float* f, int n) {
    bool ok = true;
    for (int i = 0; i < n; ++i)
        ok &= s.SetFloat32(f[i]);
    return ok;
}

bool ReadSiteFloats(cIKWIStream& s, float* f, int n) {
    for (int i = 0; i < n; ++i)
        if (!s.GetFloat32(f[i]))
            return false;
    return true;
}

bool WriteSiteRotation(cIKWOStream& s, const cY3DMatrix3& m) {
    bool ok = true;
    for (int r = 0; r < 3; ++r)
        ok &= VX9WriteSiteVector(s, m[r]);
    return ok;
}

bool ReadSiteRotation(cIKWIStream& s, cY3DMatrix3& m) {
    cY3DVector3 rows[3];
    for (cY3DVector3& row : rows)
        if (!VX9ReadSiteVector(s, row))
            return false;
    m = cY3DMatrix3(rows[0], rows[1], rows[2]);
    return true;
}

} // namespace

bool VX9WriteSiteVector(cIKWOStream& s, const cY3DVector3& v) {
    const float f[3] = {v.x, v.y, v.z};
    return WriteSiteFloats(s, f, 3);
}

bool VX9ReadSiteVector(cIKWIStream& s, cY3DVector3& v) {
    float f[3];
    if (!ReadSiteFloats(s, f, 3))
        return false;
    v = cY3DVector3(f[0], f[1], f[2]);
    return true;
}

bool VX9WriteSiteBox(cIKWOStream& s, const cY3DBoundingBox& b) {
    return VX9WriteSiteVector(s, b.min) && VX9WriteSiteVector(s, b.max);
}

bool VX9ReadSiteBox(cIKWIStream& s, cY3DBoundingBox& b) {
    cY3DVector3 min, max;
    if (!VX9ReadSiteVector(s, min) || !VX9ReadSiteVector(s, max))
        return false;
    b = cY3DBoundingBox(min, max);
    return true;
}

bool VX9WriteSiteTransform(cIKWOStream& s, const cY3DTransform& t) {
    const uint8 flags = t.GetFlags();
    bool ok = s.SetUint8(flags);
    if (flags & cY3DTransform::kRotation)
        ok &= WriteSiteRotation(s, t.GetRotation());
    if (flags & cY3DTransform::kTranslation)
        ok &= VX9WriteSiteVector(s, t.GetTranslation());
    if (flags & cY3DTransform::kScale)
        ok &= s.SetFloat32(t.GetScale());
    return ok;
}

bool VX9WriteSiteTransformLegacy(cIKWOStream& s, const cY3DTransform& t) {
    return WriteSiteRotation(s, t.GetRotation()) && VX9WriteSiteVector(s, t.GetTranslation()) &&
           s.SetFloat32(t.GetScale()) && s.SetUint32(t.GetCounter());
}

bool VX9ReadSiteTransform(cIKWIStream& s, cY3DTransform& t, bool legacy) {
    uint8 flags = cY3DTransform::kRotation | cY3DTransform::kTranslation | cY3DTransform::kScale;
    cY3DMatrix3 rotation(nY3D::kIdentity);
    cY3DVector3 translation(0.0f, 0.0f, 0.0f);
    float scale = 1.0f;
    uint32 counter = 0;
    if (!legacy && !s.GetUint8(flags))
        return false;
    if ((flags & cY3DTransform::kRotation) && !ReadSiteRotation(s, rotation))
        return false;
    if ((flags & cY3DTransform::kTranslation) && !VX9ReadSiteVector(s, translation))
        return false;
    if ((flags & cY3DTransform::kScale) && !s.GetFloat32(scale))
        return false;
    if (legacy && !s.GetUint32(counter))
        return false;
    t.MakeIdentity();
    if (flags & cY3DTransform::kRotation)
        t.SetOrientation(rotation);
    if (flags & cY3DTransform::kTranslation)
        t.SetTranslation(translation);
    if (flags & cY3DTransform::kScale)
        t.SetScale(scale);
    return true;
}
