// Where building sites get their crane's model: one instance of a packed model, made by the
// renderer's side, which installs its maker at start (VX9SetSiteModelMaker). While none is
// installed no crane model is made: no crane is chosen (its arms cannot be measured) and a site read
// with a crane shows only its tower.
#pragma once

#include "ground/types.h"

class cIY3DModelInstance;

// One instance (frame 0) of the model resource with one reference for the caller; null when the
// resource cannot be had.
using tVX9SiteModelMaker = cIY3DModelInstance* (*)(uint32 type, uint32 group, uint32 instance);

void VX9SetSiteModelMaker(tVX9SiteModelMaker maker);
// The installed maker's instance; null without one.
cIY3DModelInstance* VX9MakeSiteModel(uint32 type, uint32 group, uint32 instance);
