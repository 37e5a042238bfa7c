// The engine that draws through the device, carried out by a small rasteriser of its triangles and
// quads (pixel centres, top-left rule, nearest texels, the viewport and projection as a device
// applies them), against the software engine: the same draw calls must give the same pixels.
// A failing case writes both pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/gfx2d_pictures.h"
#include "gfx2d/hardware/draw_context_render_to_hardware.h"
#include "ground/auto_ref_count.h"

namespace hwsoft {

using Held = cJNAutoRefCount<cKWBuffer>;
using cVertex = cKWDrawContextRenderToHardware::cVertex;

Held Make(uint32 w, uint32 h) {
    Held b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(9)));
    return b;
}

// Texels outside a fragment's piece hold this, so a sample that strays from its piece shows.
constexpr uint32 kStray = 0xFFFF00FF;

class RasterDevice : public cKWDrawContextRenderToHardware {
public:
    explicit RasterDevice(cKWBuffer* out) : mOut(out) {}

    void SetAlphaBlend(int32 a) override {
        mBlendOn = a > 0;
        cKWDrawContextRenderToHardware::SetAlphaBlend(a);
    }
    void SetBltModulate(bool m) override {
        mModulateOn = m;
        cKWDrawContextRenderToHardware::SetBltModulate(m);
    }

protected:
    bool HWInit() override { return true; }
    void HWShutdown() override {}
    void HWUpdateState() override {}
    void HWSetViewport(const cJNRect& r) override { mViewport = r; }
    void HWSetTransform(const float* m) override { std::memcpy(mMatrix, m, sizeof mMatrix); }
    bool HWSetImage(cIKWBuffer* image) override {
        mTextures.clear();
        mImage = image;
        if (image == nullptr)
            return false;
        // The image cut into pieces of 5 x 3 pixels, each in its own texture at texel (2, 1).
        const int32 w = int32(image->Width()), h = int32(image->Height());
        for (int32 y = 0; y < h; y += 3)
            for (int32 x = 0; x < w; x += 5) {
                Texture t;
                t.piece = cJNRect(x, y, std::min(x + 5, w), std::min(y + 3, h));
                t.texels.assign(size_t(t.w) * t.h, kStray);
                for (int32 j = t.piece.top; j < t.piece.bottom; ++j)
                    for (int32 i = t.piece.left; i < t.piece.right; ++i)
                        t.texels[size_t(j - t.piece.top + 1) * t.w + size_t(i - t.piece.left + 2)] =
                            image->GetPixel(i, j);
                mTextures.push_back(t);
            }
        return true;
    }
    void HWGetImageFragments(std::vector<cImageTexture>& textures,
                             std::vector<cImageFragment>& fragments) override {
        for (size_t k = 0; k < mTextures.size(); ++k) {
            const Texture& t = mTextures[k];
            textures.push_back({uint32(k), 1, t.w, t.h});
            const cJNRect& p = t.piece;
            fragments.push_back({p, cJNRect(2, 1, 2 + p.Width(), 1 + p.Height())});
        }
    }
    void HWSetTexture(uint32 handle, bool, bool tiled) override {
        mBound = handle;
        mRepeat = tiled;
    }
    void HWDrawTriangleList(cVertex* v, int32 n) override {
        for (int32 i = 0; i + 2 < n; i += 3)
            Triangle(v[i], v[i + 1], v[i + 2]);
    }
    void HWDrawQuadList(cVertex* v, int32 n) override {
        for (int32 i = 0; i + 3 < n; i += 4) {
            Triangle(v[i], v[i + 1], v[i + 2]);
            Triangle(v[i], v[i + 2], v[i + 3]);
        }
    }

private:
    struct Texture {
        cJNRect piece;
        int32 w = 8, h = 4;
        std::vector<uint32> texels; // 0xAARRGGBB
    };

    // Target position of a vertex after the projection and the viewport.
    void Place(const cVertex& v, double& x, double& y) const {
        const double nx = mMatrix[0] * v.x + mMatrix[4] * v.y + mMatrix[12];
        const double ny = mMatrix[1] * v.x + mMatrix[5] * v.y + mMatrix[13];
        x = mViewport.left + (nx + 1) * 0.5 * mViewport.Width();
        y = mViewport.top + (1 - ny) * 0.5 * mViewport.Height();
    }

    static uint32 Argb(uint32 vertexColor) {
        uint8 b[4];
        std::memcpy(b, &vertexColor, 4);
        return uint32(b[3]) << 24 | uint32(b[0]) << 16 | uint32(b[1]) << 8 | b[2];
    }

    uint32 Sample(double u, double v) const {
        const Texture& t = mTextures[mBound];
        int32 tx = int32(std::floor(u * t.w)), ty = int32(std::floor(v * t.h));
        if (mRepeat) {
            tx = ((tx % t.w) + t.w) % t.w;
            ty = ((ty % t.h) + t.h) % t.h;
        } else {
            tx = std::clamp(tx, 0, t.w - 1);
            ty = std::clamp(ty, 0, t.h - 1);
        }
        return t.texels[size_t(ty) * t.w + size_t(tx)];
    }

    void Triangle(const cVertex& a, const cVertex& b, const cVertex& c) {
        double p[3][2];
        Place(a, p[0][0], p[0][1]);
        Place(b, p[1][0], p[1][1]);
        Place(c, p[2][0], p[2][1]);
        const double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (area == 0 || !std::isfinite(area))
            return;
        const cVertex* vs[3] = {&a, &b, &c};
        const cJNRect limit(std::max(0, mViewport.left), std::max(0, mViewport.top),
                            std::min(int32(mOut->Width()), mViewport.right),
                            std::min(int32(mOut->Height()), mViewport.bottom));
        for (int32 y = limit.top; y < limit.bottom; ++y)
            for (int32 x = limit.left; x < limit.right; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                double w[3];
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e) {
                    const double* s = p[(e + 1) % 3];
                    const double* t = p[(e + 2) % 3];
                    double ex = t[0] - s[0], ey = t[1] - s[1];
                    if (area < 0) {
                        ex = -ex;
                        ey = -ey;
                    }
                    w[e] = ex * (cy - s[1]) - ey * (cx - s[0]);
                    // On an edge: only a top or a left edge owns the pixel.
                    const bool topLeft = (ey == 0 && ex > 0) || ey < 0;
                    inside = w[e] > 0 || (w[e] == 0 && topLeft);
                }
                if (!inside)
                    continue;
                const double sum = w[0] + w[1] + w[2];
                double u = 0, v = 0, ch[4] = {};
                for (int k = 0; k < 3; ++k) {
                    const double f = w[k] / sum;
                    u += f * vs[k]->u;
                    v += f * vs[k]->v;
                    const uint32 col = Argb(vs[k]->color);
                    for (int q = 0; q < 4; ++q)
                        ch[q] += f * double((col >> (8 * q)) & 0xFF);
                }
                uint32 color = 0;
                for (int q = 0; q < 4; ++q)
                    color |= uint32(std::clamp(std::lround(ch[q]), 0L, 255L)) << (8 * q);
                if (mImage) {
                    const uint32 texel = Sample(u, v);
                    if (mModulateOn) {
                        uint32 m = 0;
                        for (int q = 0; q < 4; ++q)
                            m |= (((texel >> (8 * q)) & 0xFF) * ((color >> (8 * q)) & 0xFF) / 255) << (8 * q);
                        color = m;
                    } else {
                        color = texel;
                    }
                }
                if (mBlendOn) {
                    const uint32 dst = mOut->GetPixel(x, y);
                    const uint32 sa = color >> 24;
                    uint32 out = 0xFF000000u;
                    for (int q = 0; q < 3; ++q) {
                        const uint32 s = (color >> (8 * q)) & 0xFF, d = (dst >> (8 * q)) & 0xFF;
                        out |= ((s * sa + d * (255 - sa) + 127) / 255) << (8 * q);
                    }
                    color = out;
                }
                mOut->SetPixel(x, y, color);
            }
    }

    cKWBuffer* mOut;
    cJNRect mViewport;
    float mMatrix[16] = {};
    cIKWBuffer* mImage = nullptr;
    std::vector<Texture> mTextures;
    uint32 mBound = 0;
    bool mRepeat = false;
    bool mBlendOn = false;
    bool mModulateOn = false;
};

class RasterFactory : public cIKWDrawContextEngineFactory, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) override {
        if (target != static_cast<cIKWUnknown*>(static_cast<cIKWBuffer*>(deviceTarget)))
            return false;
        auto* made = new RasterDevice(deviceTarget);
        made->AddRef();
        *engine = made;
        return true;
    }
    cKWBuffer* deviceTarget = nullptr;
};

bool Near(uint32 a, uint32 b, int slack) {
    for (int q = 0; q < 32; q += 8)
        if (std::abs(int((a >> q) & 0xFF) - int((b >> q) & 0xFF)) > slack)
            return false;
    return true;
}

bool OnBorder(const gfx2dtest::Picture& p, uint32 x, uint32 y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int64 nx = int64(x) + dx, ny = int64(y) + dy;
            if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && p.At(uint32(nx), uint32(ny)) != p.At(x, y))
                return true;
        }
    return false;
}

class HardwareMatchesSoftware : public fwtest::FrameworkTest {
protected:
    HardwareMatchesSoftware() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
        factory->deviceTarget = device;
        system->AddEngine(factory);
        for (int32 y = 0; y < 40; ++y)
            for (int32 x = 0; x < 48; ++x)
                image->SetPixel(x, y, 0xFF000000u | uint32(x * 5) << 16 | uint32(y * 6) << 8 | 0x40u);
    }
    ~HardwareMatchesSoftware() override { system->Shutdown(); }

    // Draws with both engines on equal grey targets and compares every pixel.
    // A translucent case may differ by the rounding of the blend, up to `slack` in a channel. The
    // software engine rasterises shapes on a grid of 1/8 pixel, the device at pixel centres: with
    // `edges` a pixel on the border of a colour region of the software picture may differ, the
    // inside of every region may not.
    void Compare(const std::string& name, const std::function<void(cKWDrawContext&)>& draw, int slack = 0,
                 bool edges = false) {
        SCOPED_TRACE(name);
        for (cKWBuffer* b : {soft.get(), device.get()})
            b->Fill(0xFF808080u, nullptr);
        for (cKWBuffer* b : {soft.get(), device.get()}) {
            cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
            context->SetTarget(b);
            ASSERT_NE(context->GetEngine(), nullptr);
            const bool onDevice = b == device.get();
            ASSERT_EQ(dynamic_cast<RasterDevice*>(context->GetEngine()) != nullptr, onDevice);
            draw(*context);
            context->SetTarget(nullptr);
        }
        const gfx2dtest::Picture a = gfx2dtest::PictureOf(soft.get());
        const gfx2dtest::Picture b = gfx2dtest::PictureOf(device.get());
        int differ = 0;
        std::string first;
        for (uint32 y = 0; y < a.height; ++y)
            for (uint32 x = 0; x < a.width; ++x)
                if (!Near(a.At(x, y), b.At(x, y), slack) && !(edges && OnBorder(a, x, y)) && differ++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%u, %u): software %08X, device %08X", x, y, a.At(x, y),
                                  b.At(x, y));
                    first = text;
                }
        if (differ) {
            gfx2dtest::WritePng(gfx2dtest::OutputPath("hw-" + name + "-software.png"), a);
            gfx2dtest::WritePng(gfx2dtest::OutputPath("hw-" + name + "-device.png"), b);
        }
        EXPECT_EQ(differ, 0) << "first at " << first << "; pictures hw-" << name << "-*.png";
    }

    cKWDrawSystem* system; // held by the framework
    cJNAutoRefCount<RasterFactory> factory{new RasterFactory};
    Held soft = Make(64, 48), device = Make(64, 48);
    Held image = Make(48, 40);
};

TEST_F(HardwareMatchesSoftware, RectanglesClippedAtEveryEdge) {
    Compare("rects", [](cKWDrawContext& c) {
        c.SetColor(0xFF2040C0u);
        c.Fill(cJNRect(-10, -10, 8, 8));
        c.Fill(cJNRect(56, 40, 90, 90));
        c.Fill(cJNRect(20, -5, 30, 60));
        c.Clip(cJNRect(10, 10, 50, 30));
        c.SetColor(0xFFE0E000u);
        c.Fill(cJNRect(0, 0, 64, 48));
    });
}

TEST_F(HardwareMatchesSoftware, ImagesPlacedInsideAndPastTheEdges) {
    struct Case {
        const char* name;
        cJNRect source, destination;
    };
    const Case cases[] = {
        {"blt-inside", cJNRect(0, 0, 48, 40), cJNRect(4, 3, 52, 43)},
        {"blt-part", cJNRect(7, 4, 30, 21), cJNRect(20, 10, 43, 27)},
        {"blt-left-top", cJNRect(0, 0, 48, 40), cJNRect(-17, -9, 31, 31)},
        {"blt-right-bottom", cJNRect(0, 0, 48, 40), cJNRect(40, 30, 88, 70)},
    };
    for (const Case& k : cases)
        Compare(k.name, [&](cKWDrawContext& c) { c.Blt(image, k.source, k.destination); });
    Compare("blt-clipped", [&](cKWDrawContext& c) {
        c.Clip(cJNRect(9, 7, 33, 29));
        c.Offset(cJNPoint(-6, 5));
        c.Blt(image, cJNRect(0, 0, 48, 40), cJNRect(0, 0, 48, 40));
    });
}

TEST_F(HardwareMatchesSoftware, TiledImages) {
    struct Case {
        const char* name;
        cJNRect tile, destination;
        int32 dx, dy;
    };
    const Case cases[] = {
        {"tiled-origin", cJNRect(0, 0, 7, 6), cJNRect(0, 0, 64, 48), 0, 0},
        {"tiled-inner", cJNRect(11, 5, 20, 13), cJNRect(3, 2, 60, 45), 0, 0},
        {"tiled-offset", cJNRect(11, 5, 20, 13), cJNRect(3, 2, 60, 45), -4, 3},
        {"tiled-past-left", cJNRect(2, 3, 9, 8), cJNRect(-30, -20, 40, 30), 5, -7},
        // Far more repetitions than are on view (a window many screens tall).
        {"tiled-far-past", cJNRect(2, 3, 9, 8), cJNRect(-100000, -60000, 100000, 60000), 0, 0},
    };
    for (const Case& k : cases)
        Compare(k.name, [&](cKWDrawContext& c) { c.BltTiled(image, k.tile, k.destination, k.dx, k.dy); });
}

TEST_F(HardwareMatchesSoftware, TranslucentFillsAndImages) {
    Compare("alpha-fill", [](cKWDrawContext& c) {
        c.SetAlphaBlend(1);
        c.SetColor(0x80FF0000u);
        c.Fill(cJNRect(5, 5, 40, 30));
        c.SetColor(0x00FFFFFFu);
        c.Fill(cJNRect(20, 20, 60, 40));
        c.SetColor(0xFF00FF00u);
        c.Fill(cJNRect(30, 0, 34, 48));
    });
    // An opaque image tinted by a translucent colour.
    Compare("alpha-modulated", [&](cKWDrawContext& c) {
        c.SetAlphaBlend(1);
        c.SetBltModulate(true);
        c.SetColor(0x80FFC040u);
        c.Blt(image, cJNRect(0, 0, 48, 40), cJNRect(-3, 5, 45, 45));
    }, 2);
}

TEST_F(HardwareMatchesSoftware, ScaledImages) {
    struct Case {
        const char* name;
        cJNRect source, destination;
    };
    const Case cases[] = {
        {"scaled-up", cJNRect(3, 2, 19, 14), cJNRect(-5, -4, 59, 44)},
        {"scaled-odd", cJNRect(5, 3, 12, 10), cJNRect(7, 9, 30, 47)},
    };
    for (const Case& k : cases)
        Compare(k.name, [&](cKWDrawContext& c) { c.Blt(image, k.source, k.destination); });
}

TEST_F(HardwareMatchesSoftware, ShapesBrokenIntoTriangles) {
    Compare("ellipses", [](cKWDrawContext& c) {
        c.SetColor(0xFF30A0F0u);
        c.FillEllipse(4, 6, 37, 29);
        c.FillEllipse(-20, 30, 15, 70);
        c.SetColor(0xFFF03030u);
        c.Ellipse(30, 3, 61, 44);
    }, 0, true);
    Compare("lines", [](cKWDrawContext& c) {
        c.SetColor(0xFF000000u);
        for (float width : {1.0f, 2.0f, 3.0f, 6.0f}) {
            c.SetLineThickness(width);
            const int32 y = int32(width * 7);
            c.Line(-4, y, 70, y + 9);
            c.Line(int32(width * 9), -3, int32(width * 9) + 5, 52);
        }
    }, 0, true);
    Compare("polygons", [](cKWDrawContext& c) {
        c.SetColor(0xFF10C050u);
        const float convex[] = {5, 5, 30, 2, 40, 20, 22, 35, 3, 25};
        c.Draw(cIKWDrawContext::kFillPolygon, convex, 5);
        const float tri[] = {-10, 40, 50, 30, 70, 60};
        c.Draw(cIKWDrawContext::kFillTri, tri, 3);
        const float quad[] = {40, 2, 62, 8, 66, 26, 44, 20};
        c.Draw(cIKWDrawContext::kFillQuad, quad, 4);
    }, 0, true);
    Compare("image-ellipse", [&](cKWDrawContext& c) {
        c.SetBlt(static_cast<cIKWBuffer*>(image.get()), 3, -2, 1, 1);
        c.FillEllipse(-6, 2, 40, 46);
        c.SetBlt(static_cast<cIKWBuffer*>(image.get()), 30, 10, 1, 1);
        c.SetBltTiling(cJNRect(4, 2, 13, 9));
        c.FillEllipse(28, 4, 70, 44);
    }, 0, true);
    Compare("image-shapes-clipped", [&](cKWDrawContext& c) {
        c.Clip(cJNRect(6, 4, 58, 41));
        c.Offset(cJNPoint(-9, 7));
        c.SetBlt(static_cast<cIKWBuffer*>(image.get()), -20, -15, 1, 1);
        c.SetBltTiling(cJNRect(9, 6, 20, 15));
        const float convex[] = {0, -10, 50, 0, 70, 30, 20, 45, -5, 20};
        c.Draw(cIKWDrawContext::kFillPolygon, convex, 5);
        c.SetBlt(static_cast<cIKWBuffer*>(image.get()), 2.0f, 1.5f, 3.0f, 2.0f);
        c.SetBltTiling(cJNRect(1, 1, 4, 3));
        c.FillEllipse(40, -10, 75, 20);
    }, 0, true);
}

TEST_F(HardwareMatchesSoftware, Gradients) {
    // Blue rising to the right, red downwards, opaque.
    const float m[3][4] = {{0.1f, 0.2f, 0.0f, 1.0f}, {0.012f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.015f, 0.0f}};
    Compare("gradient", [&](cKWDrawContext& c) {
        c.SetGradientTransform(m, 4, 2);
        const float tri[] = {2, 2, 60, 6, 20, 46};
        c.Draw(cIKWDrawContext::kFillTri, tri, 3);
    }, 2, true);
}

} // namespace hwsoft
