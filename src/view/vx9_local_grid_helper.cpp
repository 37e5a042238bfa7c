#include "view/vx9_local_grid_helper.h"

#include <cmath>

#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr float kGridCells = 16.0f;
constexpr float kDefaultCellWidth = 16.0f;

} // namespace

cVX9LocalGridHelper::~cVX9LocalGridHelper() {
    if (mEffect != nullptr)
        mEffect->Release();
}

bool cVX9LocalGridHelper::Init() {
    if (mEffect == nullptr && QP::spEffectsManager != nullptr) {
        cIVX9VisualEffect* effect = nullptr;
        if (QP::spEffectsManager->CreateVisualEffect("local_grid", &effect))
            mEffect = effect;
    }
    return mEffect != nullptr;
}

void cVX9LocalGridHelper::Shutdown() {
    if (mEffect == nullptr)
        return;
    if (mEffect->IsStarted())
        mEffect->Stop(0);
    cIVX9VisualEffect* effect = mEffect;
    mEffect = nullptr;
    effect->Release();
}

cY3DTransform cVX9LocalGridHelper::GridTransform(const cY3DVector3& p, float w) {
    cY3DTransform transform;
    transform.SetTranslation(cY3DVector3(w * std::floor(p.x / w) + w * 0.0625f, p.y,
                                         w * std::floor(p.z / w) + w * 0.0625f));
    transform.SetScale(kGridCells * w);
    return transform;
}

void cVX9LocalGridHelper::SetPosition(const cY3DVector3& position) {
    if (mEffect == nullptr)
        return;
    const float width = QP::spTerrain != nullptr ? QP::spTerrain->CellWidth() : kDefaultCellWidth;
    // A terrain that gives no width of its own is read as the standard one.
    mEffect->SetSourceTransform(GridTransform(position, width > 0.0f ? width : kDefaultCellWidth));
}

void cVX9LocalGridHelper::ShowEffect(bool show) {
    if (mEffect == nullptr)
        return;
    if (show && !mEffect->IsStarted())
        mEffect->Start(0);
    else if (!show && mEffect->IsStarted())
        mEffect->Stop(0);
}
