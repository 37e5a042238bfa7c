// Walks the exemplars of one group that the resource manager offers (type 0x6534284a), in the
// manager's search order, handing each one's key and property holder to the caller. The texture
// infos and the brush descriptions are read this way.
#pragma once

#include <functional>

#include "persist/interfaces/kw_persist_resource_key.h"

class cIVXPropertyHolder;

void LNDForEachExemplar(uint32 group,
                        const std::function<void(const cKWPersistResourceKey&, const cIVXPropertyHolder&)>& visit);
