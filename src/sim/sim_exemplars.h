// The exemplars of the game data that the simulators build their content from.
#pragma once

#include <functional>

#include "ground/types.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIVXPropertyHolder;

inline constexpr uint32 kVX9PropertyExemplarKind = 0x10;

// Calls `visit` for every exemplar the resource manager (QP::spRM) knows whose kind (property
// 0x10) is `kind`, in the order the manager lists them; nothing without a manager.
void VX9ForEachExemplarOfKind(uint32 kind,
                              const std::function<void(const cKWPersistResourceKey&, const cIVXPropertyHolder*)>& visit);
