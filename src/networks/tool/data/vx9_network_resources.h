// The network tool's reads of the game's resources: a text resource's bytes, an exemplar, and an
// ini file made over a text resource.
#pragma once

#include <memory>
#include <string>

#include "ground/auto_ref_count.h"
#include "ground/types.h"

class cIVXResExemplar;
class cJNIniFile;

// Texts larger than this are refused as damaged.
inline constexpr uint32 kVX9NetworkMaxTextBytes = 4u << 20;

// False when the resource manager, the resource or its bytes are missing, or it is too large.
bool VX9ReadNetworkTextResource(uint32 type, uint32 group, uint32 instance, std::string& out);
// Null when missing.
cJNAutoRefCount<cIVXResExemplar> VX9GetNetworkExemplar(uint32 type, uint32 group, uint32 instance);
// An ini file over the text (kept by the ini's file object).
std::unique_ptr<cJNIniFile> VX9MakeIniFromText(const std::string& text);
