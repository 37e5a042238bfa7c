// Model shadows as the terrain overlays draw them (textured decals): the shadow parameters, an
// occupant's decal parameters with its own overrides, and the texture projection that lays a
// shadow texture onto the ground along the light.
//
// The projection is a least-squares fit: the model-space points are taken into plane coordinates
// across the light, and u and v are each fitted as a plane over them; composed after the inverse
// model transform, it maps a world position to its shadow-texture coordinates.
#include <cmath>

#include "model3d/math/y3d_directions.h"
#include "props/vx_property_help.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"

void cVX9LightingManager::GetShadowParams(float* strength, float* threshold, cY3DVector3* colour) {
    const sVX9LightingTuning& t = VX9LightingTuning();
    *strength = t.shadowStrength;
    *threshold = t.shadowThreshold;
    *colour = t.shadowColor;
}

void cVX9LightingManager::GetDecalShadowParams(cIVXPropertyHolder* holder, uint32* textureId, float* strength,
                                               float* threshold, float* size, cY3DVector2* offset,
                                               cY3DVector3* colour) {
    const sVX9LightingTuning& t = VX9LightingTuning();
    *textureId = t.shadowTextureId;
    *strength = t.shadowStrength;
    *threshold = t.shadowThreshold;
    *size = t.shadowSize;
    *offset = t.shadowOffset;
    *colour = t.shadowColor;
    if (holder == nullptr)
        return;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowTextureID, *textureId);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowStrength, *strength);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowThreshold, *threshold);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowSize, *size);
    float v[3];
    if (VX9GetFloatsProperty(holder, kVX9PropShadowOffset, 2, v))
        *offset = cY3DVector2(v[0], v[1]);
    if (VX9GetFloatsProperty(holder, kVX9PropShadowColor, 3, v))
        *colour = cY3DVector3(v[0], v[1], v[2]);
}

bool cVX9LightingManager::CalcShadowProjection(int32 count, const cY3DVector3* points, const cY3DVector2* uvs,
                                               const cY3DTransform& model, cY3DMatrix4* out) {
    // The inverse of the model transform.
    cY3DVector3 translation = -model.GetTranslation();
    cY3DMatrix3 rotation = model.GetRotation();
    cY3DTransform inverse;
    if (model.GetFlags() & cY3DTransform::kRotation) {
        rotation.Transpose();
        translation = rotation * translation;
        inverse.SetOrientation(rotation);
    }
    if (model.GetFlags() & cY3DTransform::kScale) {
        const float s = 1.0f / model.GetScale();
        translation = translation * s;
        inverse.SetScale(s);
    }
    if (model.GetFlags() & (cY3DTransform::kTranslation | cY3DTransform::kRotation | cY3DTransform::kScale))
        inverse.SetTranslation(translation);

    // The light in model space, and plane coordinates across it.
    const cY3DVector3 light = rotation * (-GetShadowDirection());
    cY3DMatrix3 align;
    nY3D::AlignDirToZWithYUp(light, align);
    const cY3DVector3 r0 = align[0], r1 = align[1];

    cY3DVector3 a[3];
    cY3DVector3 bu, bv;
    for (int32 i = 0; i < count; ++i) {
        const float x = dot(r0, points[i]), y = dot(r1, points[i]);
        const float u = uvs[i].x, v = uvs[i].y;
        a[0] += cY3DVector3(x * x, x * y, x);
        a[1] += cY3DVector3(x * y, y * y, y);
        a[2] += cY3DVector3(x, y, 1.0f);
        bu += cY3DVector3(x * u, y * u, u);
        bv += cY3DVector3(x * v, y * v, v);
    }
    const cY3DVector3 c0 = ortho(a[1], a[2]), c1 = ortho(a[2], a[0]), c2 = ortho(a[0], a[1]);
    const float det = dot(c0, a[0]);
    if (!(det >= 0.01f))
        return false;
    const float k = 1.0f / det;
    const cY3DVector3 i0 = c0 * k, i1 = c1 * k, i2 = c2 * k;
    const cY3DVector3 cu(dot(i0, bu), dot(i1, bu), dot(i2, bu));
    const cY3DVector3 cv(dot(i0, bv), dot(i1, bv), dot(i2, bv));

    cY3DTransform fit;
    fit.SetOrientation(cY3DMatrix3(r0 * cu.x + r1 * cu.y, r0 * cv.x + r1 * cv.y, cY3DVector3(0, 0, 1)));
    fit.SetTranslation(cY3DVector3(cu.z, cv.z, 0.0f));
    const cY3DTransform projection = fit * inverse;

    const cY3DMatrix3& pr = projection.GetRotation();
    const float s = (projection.GetFlags() & cY3DTransform::kScale) ? projection.GetScale() : 1.0f;
    for (int j = 0; j < 3; ++j)
        (*out)[j] = cY3DVector4(pr[0][j] * s, pr[1][j] * s, pr[2][j] * s, 0.0f);
    const cY3DVector3& pt = projection.GetTranslation();
    (*out)[3] = cY3DVector4(pt.x, pt.y, pt.z, 1.0f);
    return true;
}
