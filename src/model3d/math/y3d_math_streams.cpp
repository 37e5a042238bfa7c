#include "model3d/math/y3d_math_streams.h"

namespace {

bool WriteFloats(cIKWOStream& s, const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!s.SetFloat32(v[i]))
            return false;
    return true;
}

bool ReadFloats(cIKWIStream& s, float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!s.GetFloat32(v[i]))
            return false;
    return true;
}

bool WriteRotation(cIKWOStream& s, const cY3DMatrix3& m) {
    for (int r = 0; r < 3; ++r)
        if (!WriteFloats(s, &m[r].x, 3))
            return false;
    return true;
}

bool ReadRotation(cIKWIStream& s, cY3DMatrix3& m) {
    for (int r = 0; r < 3; ++r)
        if (!ReadFloats(s, &m[r].x, 3))
            return false;
    return true;
}

// The parts read from a stream, set on the target only once all of them came through.
struct StoredTransform {
    uint8 flags = 0;
    cY3DMatrix3 rotation{nY3D::kIdentity};
    cY3DVector3 translation;
    float scale = 1.0f;

    void ApplyTo(cY3DTransform& t) const {
        t.MakeIdentity();
        if (flags & cY3DTransform::kRotation)
            t.SetOrientation(rotation);
        if (flags & cY3DTransform::kTranslation)
            t.SetTranslation(translation);
        if (flags & cY3DTransform::kScale)
            t.SetScale(scale);
    }
};

} // namespace

bool Y3DWrite(cIKWOStream& s, const cY3DVector2& v) {
    return WriteFloats(s, &v.x, 2);
}
bool Y3DWrite(cIKWOStream& s, const cY3DVector3& v) {
    return WriteFloats(s, &v.x, 3);
}
bool Y3DWrite(cIKWOStream& s, const cY3DBoundingBox& b) {
    return Y3DWrite(s, b.min) && Y3DWrite(s, b.max);
}
bool Y3DWrite(cIKWOStream& s, const cY3DMatrix3& m) {
    return WriteRotation(s, m);
}
bool Y3DWrite(cIKWOStream& s, const cY3DMatrix4& m) {
    for (int r = 0; r < 4; ++r)
        if (!WriteFloats(s, &m[r].x, 4))
            return false;
    return true;
}

bool Y3DRead(cIKWIStream& s, cY3DVector2& v) {
    float f[2];
    if (!ReadFloats(s, f, 2))
        return false;
    v = {f[0], f[1]};
    return true;
}
bool Y3DRead(cIKWIStream& s, cY3DVector3& v) {
    float f[3];
    if (!ReadFloats(s, f, 3))
        return false;
    v = {f[0], f[1], f[2]};
    return true;
}
bool Y3DRead(cIKWIStream& s, cY3DBoundingBox& b) {
    cY3DBoundingBox r;
    if (!Y3DRead(s, r.min) || !Y3DRead(s, r.max))
        return false;
    b = r;
    return true;
}
bool Y3DRead(cIKWIStream& s, cY3DMatrix3& m) {
    cY3DMatrix3 r;
    if (!ReadRotation(s, r))
        return false;
    m = r;
    return true;
}
bool Y3DRead(cIKWIStream& s, std::vector<cY3DVector3>& list) {
    uint32 count = 0;
    if (!s.GetUint32(count) || !s.CheckCount(count, 12))
        return false;
    std::vector<cY3DVector3> read(count);
    for (cY3DVector3& v : read)
        if (!Y3DRead(s, v))
            return false;
    list.swap(read);
    return true;
}
bool Y3DRead(cIKWIStream& s, cY3DMatrix4& m) {
    cY3DMatrix4 r;
    for (int i = 0; i < 4; ++i)
        if (!ReadFloats(s, &r[i].x, 4))
            return false;
    m = r;
    return true;
}

bool Y3DWrite(cIKWOStream& s, const cY3DTransform& t) {
    const uint8 flags = t.GetFlags();
    if (!s.SetUint8(flags))
        return false;
    if ((flags & cY3DTransform::kRotation) && !WriteRotation(s, t.GetRotation()))
        return false;
    if ((flags & cY3DTransform::kTranslation) && !Y3DWrite(s, t.GetTranslation()))
        return false;
    if ((flags & cY3DTransform::kScale) && !s.SetFloat32(t.GetScale()))
        return false;
    return true;
}

bool Y3DRead(cIKWIStream& s, cY3DTransform& t) {
    StoredTransform stored;
    if (!s.GetUint8(stored.flags))
        return false;
    if ((stored.flags & cY3DTransform::kRotation) && !ReadRotation(s, stored.rotation))
        return false;
    if ((stored.flags & cY3DTransform::kTranslation) && !Y3DRead(s, stored.translation))
        return false;
    if ((stored.flags & cY3DTransform::kScale) && !s.GetFloat32(stored.scale))
        return false;
    stored.ApplyTo(t);
    return true;
}

bool Y3DTransformLegacySave(cIKWOStream& s, const cY3DTransform& t) {
    return WriteRotation(s, t.GetRotation()) && Y3DWrite(s, t.GetTranslation()) && s.SetFloat32(t.GetScale()) &&
           s.SetUint32(t.GetCounter());
}

bool Y3DTransformLegacyLoad(cIKWIStream& s, cY3DTransform& t) {
    StoredTransform stored;
    stored.flags = cY3DTransform::kRotation | cY3DTransform::kTranslation | cY3DTransform::kScale;
    // The stored change counter is read past, not taken: the counter of the transform read moves
    // as for every change, so that nothing that remembered an earlier count misses it.
    uint32 storedCounter = 0;
    if (!ReadRotation(s, stored.rotation) || !Y3DRead(s, stored.translation) || !s.GetFloat32(stored.scale) ||
        !s.GetUint32(storedCounter))
        return false;
    stored.ApplyTo(t);
    return true;
}
