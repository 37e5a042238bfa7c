// The renderer's side of the prebuilt network pieces' models (networks/interfaces/
// vx9_network_model_source.h): each request becomes a cVX9NetworkOccupantModelInstance of the
// model the piece's key names, fetched through the resource manager (QP::spRM). Installed by the
// renderer's class registration.
#pragma once

#include "model3d/math/y3d_transform.h"
#include "networks/interfaces/vx9_network_model_source.h"

class cIY3DResModel;

class cVX9NetworkModelSource final : public cIVX9NetworkModelSource {
public:
    cIY3DModelInstance* MakeModel(const tVX9NetworkModelRequest& request) override;
    bool MeasureModel(const tVX9NetworkModelRequest& request, float min[3], float max[3]) override;

private:
    // The model the request's key names, one reference; null when none.
    cIY3DResModel* FindModel(const tVX9NetworkModelRequest& request) const;
    static cY3DTransform Placement(const tVX9NetworkModelRequest& request);
};

// The one the renderer installs.
cVX9NetworkModelSource& VX9RendererNetworkModelSource();
