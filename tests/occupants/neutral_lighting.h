// A lighting manager for the occupants' tests: every answer neutral (day, white light, no shadows),
// each one overridable by a test's own fake.
#pragma once

#include "render/interfaces/vx9_lighting_manager_interface.h"

namespace occtest {

class NeutralLighting : public cIVX9LightingManager {
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    float GetTimeOfDay() const override { return 12.0f; }
    bool SetTimeOfDay(float) override { return false; }
    void SetLightingTint(const cY3DVector3&, float) override {}
    void ResetLightingTint() override {}
    bool IsNight() const override { return false; }
    void GetGlobalLight(cY3DVector3* out) override { *out = cY3DVector3(1, 1, 1); }
    bool GetModelLight(cIY3DModelInstance*, cY3DVector3* out) override {
        *out = cY3DVector3(1, 1, 1);
        return true;
    }
    void GetTerrainLighting(const cY3DVector3&, uint8& r, uint8& g, uint8& b) override { r = g = b = 255; }
    cY3DVector3 GetShadowDirection() override { return cY3DVector3(0, -1, 0); }
    void GetShadowParams(float* strength, float* threshold, cY3DVector3* colour) override {
        *strength = 0.0f;
        *threshold = 0.0f;
        *colour = cY3DVector3();
    }
    float GetShadowStrengthFromLocation(const cY3DVector2&) override { return 0.0f; }
    void GetDecalShadowParams(cIVXPropertyHolder*, uint32*, float*, float*, float*, cY3DVector2*,
                              cY3DVector3*) override {}
    bool CalcShadowProjection(int32, const cY3DVector3*, const cY3DVector2*, const cY3DTransform&,
                              cY3DMatrix4*) override {
        return false;
    }
    bool CalcShadowTerrainRect(int32, const cY3DVector3*, const cY3DBoundingBox&, cJNRect*) override { return false; }
    cY3DVector3 GetColor() override { return cY3DVector3(1, 1, 1); }
    cY3DVector3 GetColor(const cY3DVector3&) override { return cY3DVector3(1, 1, 1); }
    cY3DVector3 GetColor(const cY3DVector3&, const cY3DVector3&) override { return cY3DVector3(1, 1, 1); }
    void GetColor(uint8& r, uint8& g, uint8& b) override { r = g = b = 255; }
    void GetColor(const cY3DVector3&, uint8& r, uint8& g, uint8& b) override { r = g = b = 255; }
    void GetColor(const cY3DVector3&, const cY3DVector3&, uint8& r, uint8& g, uint8& b) override { r = g = b = 255; }
    void GetTerrainColor(const cY3DVector3&, const cY3DVector3&, uint8& r, uint8& g, uint8& b) override {
        r = g = b = 255;
    }
    void GetTerrainColorFloor(const cY3DVector3&, const cY3DVector3&, uint8& r, uint8& g, uint8& b) override {
        r = g = b = 0;
    }
    void GetVertexColors(int32, const cY3DVector3*, int32, cY3DColorARGB8*, int32, const cY3DMatrix3&) override {}
    void GetTerrainVertexColors(int32, int32, int32, const cY3DVector3*, int32, uint8*, int32) override {}
};

} // namespace occtest
