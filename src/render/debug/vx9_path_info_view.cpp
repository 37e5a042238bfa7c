#include "render/debug/vx9_path_info_view.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_matrix.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "os/alerts.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "traffic/vx9_traffic_network_map_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

uint8 gBadEdgeColour = 0;

uint32 PathColour(uint8 r, uint8 g, uint8 b, uint8 a) {
    const uint8 bytes[4] = {r, g, b, a};
    uint32 word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The height a path point is drawn at: its own with elevation, else the piece's surface (or the
// terrain where the piece cannot tell), half a unit up.
float PointHeight(const cIVX9PathInfo& info, cIVX9NetworkOccupant* piece, float x, float y, float z) {
    if (info.UseElevation())
        return y + 0.5f;
    float h = 0.0f;
    if (!piece->GetAltitude(x, z, h) && QP::spTerrain)
        h = QP::spTerrain->GetAltitude(x, z);
    return h + 0.5f;
}

void Line(VX9DrawContext* dc, const sVF_V3F_C4UB* vertices, uint32 count) {
    dc->DrawPrims(kGDPrimLineStrip, kGDVertexFormatV3F_C4UB, count, vertices);
}

void DrawPath(VX9DrawContext* dc, const cIVX9PathInfo& info, cIVX9NetworkOccupant* piece, uint32 key,
              const cIVX9PathInfo::tPath& path) {
    const auto& points = path.points;
    if (points.empty())
        return;
    const uint32 type = (key >> 24) & 0xFF;
    const uint32 red = PathColour(255, 0, 0, 255);
    sVF_V3F_C4UB v[VX9PathInfoView::kMaxPathPoints];

    if ((type & 0xF0) != 0) { // a stop point: a red cross at its first point
        const auto& p = points[0];
        const float ends[2][2][2] = {{{p[0] - 2, p[2]}, {p[0] + 2, p[2]}}, {{p[0], p[2] - 2}, {p[0], p[2] + 2}}};
        for (const auto& arm : ends) {
            for (int i = 0; i < 2; ++i)
                v[i] = {arm[i][0], PointHeight(info, piece, arm[i][0], p[1], arm[i][1]), arm[i][1], red};
            Line(dc, v, 2);
        }
        return;
    }

    uint32 colour;
    if (path.flags & 2) {
        colour = PathColour(255, gBadEdgeColour, gBadEdgeColour, 200);
    } else {
        switch (type & 0x0F) {
        case 2: colour = PathColour(0, 0, 255, 200); break;
        case 1: colour = PathColour(128, 255, 128, 200); break;
        case 6:
        case 7: colour = PathColour(255, 0, 255, 200); break;
        case 4: colour = PathColour(255, 255, 0, 200); break;
        default: colour = PathColour(255, 128, 128, 200); break;
        }
    }

    const uint32 n = static_cast<uint32>(std::min<size_t>(points.size(), VX9PathInfoView::kMaxPathPoints));
    for (uint32 i = 0; i < n; ++i)
        v[i] = {points[i][0], PointHeight(info, piece, points[i][0], points[i][1], points[i][2]), points[i][2], colour};
    Line(dc, v, n);

    if (points.size() >= 2) {
        // An arrowhead at the end, pointing along the last leg that has a length.
        const auto& last = points.back();
        const cY3DVector3 l(last[0], last[1], last[2]);
        for (size_t i = points.size() - 1; i-- > 0;) {
            const cY3DVector3 q(points[i][0], points[i][1], points[i][2]);
            const cY3DVector3 d = q - l;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length < 0.001f)
                continue;
            const cY3DVector3 u = d * (3.0f / length);
            cY3DMatrix3 left(nY3D::kIdentity), right(nY3D::kIdentity);
            left.RotateY(0.7853982f);
            right.RotateY(-0.7853982f);
            const cY3DVector3 a = left * u, b = right * u;
            const float y = l.y + 0.5f;
            v[0] = {l.x + a.x, y, l.z + a.z, colour};
            v[1] = {l.x, y, l.z, colour};
            v[2] = {l.x + b.x, y, l.z + b.z, colour};
            Line(dc, v, 3);
            break;
        }
    }

    if (points.size() > 1) {
        // A red mark across an end that lies on no tile edge: the entry end, else the exit end.
        const uint32 entry = (key >> 8) & 0xFF, exit = key & 0xFF;
        const std::array<float, 3>* at = nullptr;
        const std::array<float, 3>* toward = nullptr;
        if (entry == 0xFF) {
            at = &points[0];
            toward = &points[1];
        } else if (exit == 0xFF) {
            at = &points[points.size() - 1];
            toward = &points[points.size() - 2];
        }
        if (at) {
            float ex = (*toward)[0] - (*at)[0], ez = (*toward)[2] - (*at)[2];
            if (at != &points[0]) {
                ex = -ex;
                ez = -ez;
            }
            const float ey = (*toward)[1] - (*at)[1];
            const float length = std::sqrt(ex * ex + ey * ey + ez * ez);
            if (length > 0.0f) {
                ex /= length;
                ez /= length;
            }
            const uint32 mark = PathColour(255, 0, 0, 200);
            const float y = (*at)[1];
            v[0] = {(*at)[0] + 3 * ez, y, (*at)[2] - 3 * ex, mark};
            v[1] = {(*at)[0] - 3 * ez, y, (*at)[2] + 3 * ex, mark};
            Line(dc, v, 2);
        }
    }
}

} // namespace

uint8 VX9PathInfoView::GetPulse() {
    return gBadEdgeColour;
}

void VX9PathInfoView::SetPulse(uint8 pulse) {
    gBadEdgeColour = pulse;
}

bool VX9PathInfoView::Init() {
    if (mInitialized)
        return true;
    const bool depthTest = !mIgnoreDepth;
    mState.PackRenderState(true, false, depthTest, false, true, 0, false, depthTest ? 3 : -1, 4, 5, 4, 0.0f, 1, -1);
    mInitialized = true;
    return true;
}

bool VX9PathInfoView::Update(VX9DrawContext* dc) {
    gBadEdgeColour = gBadEdgeColour >= 255 ? 0 : static_cast<uint8>(gBadEdgeColour + 5);
    const cIVX9TrafficNetworkMap* map = QP::spTrafficNetworkMap;
    if (!map || !dc)
        return true;
    dc->ResetModelViewTransform();
    dc->SetRenderState(mState);
    const int32* rect = map->GetVisibleCellRect();
    if (!rect)
        return true;
    for (int32 x = rect[0]; x <= rect[2]; ++x)
        for (int32 z = rect[1]; z <= rect[3]; ++z)
            for (const cVX9TrafficTileInfo* tile = map->GetTileInfoAtCell(x, z); tile; tile = tile->next) {
                cIVX9NetworkOccupant* piece = tile->occupant;
                const cIVX9PathInfo* info = piece ? piece->GetPathInfo() : nullptr;
                if (!info)
                    continue;
                for (const auto& [key, path] : info->GetPathMap()) {
                    if (mFilter != -1 && static_cast<int32>((key >> 16) & 0xFF) != mFilter)
                        continue;
                    DrawPath(dc, *info, piece, key, path);
                }
            }
    return true;
}

VX9PathInfoViewCheats::~VX9PathInfoViewCheats() {
    if (mView && mRenderer)
        mRenderer->RemoveViewObject(mView);
}

bool VX9PathInfoViewCheats::DoCheatCode(uint32 id, const cIKWString& text, cVX93DRender* renderer) {
    if (id == kVX9CheatDrawAutomataPaths) {
        if (!mView) {
            mView = new VX9PathInfoView; // the holder's reference
            // Before Init, which packs the depth settings as the flag stands then: set afterwards it
            // would be ignored and the paths hidden under whatever stands in front of them.
            mView->SetShouldIgnoreDepthBuffer(true);
            mView->Init();
            mRenderer = renderer;
            if (mRenderer)
                mRenderer->AddViewObject(mView, 5, 1000);
        }
        const cJNCmdLine line(cJNString(text.Data(), text.Strlen()).ToChar());
        if (line.argc() < 2) {
            mView->SetPathFilter(-1);
            return true;
        }
        // The leading number as atoi reads it; one past the int range names no path and is not
        // taken (cut to its low bits it would name another).
        errno = 0;
        const long number = std::strtol(line.argv(1), nullptr, 10);
        if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            MacDebug::MessageToConsole("The path filter \"%s\" is not a path number; the filter stays %d.",
                                       line.argv(1), mView->GetPathFilter());
        else
            mView->SetPathFilter(static_cast<int32>(number));
        return true;
    }
    if (id == kVX9CheatHideAutomataPaths) {
        if (mView) {
            if (mRenderer)
                mRenderer->RemoveViewObject(mView);
            mView->Shutdown();
            mView = nullptr;
            mRenderer = nullptr;
        }
        return true;
    }
    return false;
}
