// The renderer's side of the prebuilt network pieces' models (networks/interfaces/
// vx9_network_model_source.h): each request becomes a cVX9NetworkOccupantModelInstance of the
// model the piece's key names, fetched through the resource manager (QP::spRM). Installed by the
// renderer's class registration.
#pragma once

#include "networks/interfaces/vx9_network_model_source.h"

class cVX9NetworkModelSource final : public cIVX9NetworkModelSource {
public:
    cIY3DModelInstance* MakeModel(const tVX9NetworkModelRequest& request) override;
};

// The one the renderer installs.
cVX9NetworkModelSource& VX9RendererNetworkModelSource();
