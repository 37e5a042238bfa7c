// An overlay manager on the small land: a surface that writes down which mesh it was asked to draw
// under which vertex rectangle (and the texture matrix then loaded), draw-frustum rows the test
// sets, and a lighting manager whose shadow answers the test chooses.
#pragma once

#include <string>
#include <vector>

#include "occupants/neutral_lighting.h"
#include "terrain/view/land_world.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"

namespace landtest {

class Surface final : public cILNDOverlaySurface {
public:
    explicit Surface(int32 rows) : start(size_t(rows), 0), end(size_t(rows), rows) {}
    bool GetCullingInfo(tLNDCullingRows& out) const override {
        out.firstRow = first;
        out.rowBound = bound;
        out.columnStart = start.data();
        out.columnEnd = end.data();
        return true;
    }
    void DrawTerrainMeshSubset(const cJNRect& r, bool inView, VX9DrawContext*) override {
        Note("land", r, inView);
    }
    void DrawWaterSurfaceSubset(const cJNRect& r, bool inView, VX9DrawContext*) override {
        Note("water", r, inView);
    }
    void DrawMixedMeshSubset(const cJNRect& r, bool inView, VX9DrawContext*) override {
        Note("mixed", r, inView);
    }

    int32 first = 0, bound = 0;
    std::vector<int32> start, end;
    std::vector<std::string> draws;

private:
    void Note(const char* what, const cJNRect& r, bool inView) {
        char text[80];
        std::snprintf(text, sizeof text, "%s%s(%d,%d,%d,%d)", what, inView ? "+view" : "", r.left, r.top,
                      r.right, r.bottom);
        draws.push_back(text);
    }
};

class ShadowLighting final : public occtest::NeutralLighting {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cY3DVector3 GetShadowDirection() override { return direction; }
    void GetShadowParams(float* s, float* t, cY3DVector3* c) override {
        *s = strength;
        *t = threshold;
        *c = cY3DVector3(0.1f, 0.2f, 0.3f);
    }
    float GetShadowStrengthFromLocation(const cY3DVector2& p) override { return placeStrength(p); }
    bool CalcShadowProjection(int32, const cY3DVector3*, const cY3DVector2*, const cY3DTransform&,
                              cY3DMatrix4* out) override {
        *out = cY3DMatrix4::Identity();
        return projects;
    }

    cY3DVector3 direction{1, -1, -1};
    float strength = 0.8f, threshold = 0.0f;
    bool projects = true;
    std::function<float(const cY3DVector2&)> placeStrength = [](const cY3DVector2&) { return 1.0f; };
};

class OverlayWorld : public LandWorld {
protected:
    OverlayWorld() : LandWorld(16), surface(16) {
        factory.Add(100, 64, 64);
        factory.Add(200, 64, 128); // twice as long as wide
        factory.Add(kLNDShadowMaskTexture, 32, 32);
        QP::spLightingManager = &lighting;
    }
    ~OverlayWorld() override {
        for (cLNDOverlayManager* m : managers) {
            m->Shutdown();
            m->Release();
        }
        QP::spLightingManager = nullptr;
    }
    cLNDOverlayManager& Manager(bool dynamic, bool water = false) {
        auto* m = new cLNDOverlayManager;
        m->AddRef();
        m->Init(&terrain, &surface, dynamic, water);
        managers.push_back(m);
        return *m;
    }
    // The whole terrain in the draw frustum.
    void SeeAll() {
        surface.first = 0;
        surface.bound = 17;
        std::fill(surface.start.begin(), surface.start.end(), 0);
        std::fill(surface.end.begin(), surface.end.end(), 17);
    }
    // The cell rectangle a decal's overlay holds.
    cJNRect RectOf(const cLNDOverlayManager& m, uint32 id) const {
        const cLNDOverlayManager::cOverlay* o = m.Overlay(m.DecalOverlayIndex(id));
        return o != nullptr ? o->rect : cJNRect(-1, -1, -1, -1);
    }

    Surface surface;
    ShadowLighting lighting;
    std::vector<cLNDOverlayManager*> managers;
};

// Texture coordinates of a world point under a row-vector matrix.
inline cY3DVector4 TexCoord(const cY3DMatrix4& m, float x, float y, float z) {
    cY3DVector4 r;
    for (int c = 0; c < 4; ++c)
        r[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
    return r;
}

} // namespace landtest
