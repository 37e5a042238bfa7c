// Reads the lava tuning exemplar; see lnd_lava_tuning.h for what is refused.
#include "terrain/view/lava/lnd_lava_tuning.h"

#include <cmath>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

void LavaRefuse(uint32 property) {
    MacDebug::MessageToConsole("cLNDVolcanoLava: tuning property 0x%08X refused; the built-in value stays",
                               property);
}

void LavaFloat(const cIVXPropertyHolder* h, uint32 id, float& value, bool positive = false) {
    float read = 0.0f;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    if (!std::isfinite(read) || (positive && !(read > 0.0f)))
        return LavaRefuse(id);
    value = read;
}

void LavaUint(const cIVXPropertyHolder* h, uint32 id, uint32& value, bool positive = false) {
    uint32 read = 0;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    if (positive && read == 0)
        return LavaRefuse(id);
    value = read;
}

} // namespace

void LNDReadLavaTuning(const cIVXPropertyHolder* h, tLNDLavaTuning& t) {
    if (h == nullptr)
        return;
    LavaFloat(h, 0x69987e60, t.colorGradientMapFactor);
    float rate = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x69987e61, rate)) {
        if (std::isfinite(rate) && rate >= 0.0f)
            t.maxFlowRate = rate / 1000000.0f;
        else
            LavaRefuse(0x69987e61);
    }
    LavaFloat(h, 0x69987e62, t.htDiffForMaxFlowRate, true);
    LavaFloat(h, 0x69987e63, t.liquidToSolid);
    uint8 alpha = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x69987e64, alpha))
        t.minAlpha = alpha;
    LavaFloat(h, 0x69987e65, t.minAlphaDepth);
    LavaFloat(h, 0x69987e66, t.maxAlphaDepth);
    LavaFloat(h, 0x69987e67, t.scorchDecalSize, true);
    LavaFloat(h, 0x69987e68, t.underWaterSolidificationMultiple);
    LavaFloat(h, 0x69987e69, t.burnThreshold);
    LavaFloat(h, 0x69987e6a, t.deepFryThreshold);
    LavaUint(h, 0x69987e6b, t.animationFrameDuration, true);
    LavaFloat(h, 0x69987e6c, t.minAmountForDeposit);
    LavaUint(h, 0x69987e6d, t.scorchDecalLifeTime);
    LavaFloat(h, 0x69987e6e, t.scorchDecalFadeInTime);
    LavaFloat(h, 0x69987e6f, t.scorchDecalFadeOutTime);
}

tLNDLavaTuning LNDLoadLavaTuning() {
    tLNDLavaTuning t;
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(0x6534284A, 0x88CD66E9, kLNDLavaTuningInstance);
    if (rm != nullptr && rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) &&
        exemplar)
        LNDReadLavaTuning(exemplar->AsIVXPropertyHolder(), t);
    return t;
}
