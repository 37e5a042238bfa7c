// The bridge types and support structures of each network type, loaded with the network rules.
#pragma once

#include <vector>

#include "networks/bridges/vx9_network_bridge_type_info.h"
#include "networks/supports/vx9_network_support_struct_info.h"

namespace nVX9NetworkStructures {

// The bridge types of a network type (an unknown type gives Road's).
std::vector<cVX9NetworkBridgeTypeInfo>& BridgeTypes(uint32 type);
const cVX9NetworkBridgeTypeInfo* FindBridgeType(uint32 type, uint32 bridgeId);
tVX9SupportStructMap& Supports(uint32 type);
// Null when the type has no support of that id.
const cVX9NetworkSupportStructInfo* FindSupport(uint32 type, uint32 id);
// Whether the type stands on support structures at all.
bool UsesSupports(uint32 type);

// Reads every type's bridge section of the network ini, its specializations (instance 0x1000 +
// type) and, for the types that use them, the support exemplars.
void Reload();
void Clear();

} // namespace nVX9NetworkStructures
