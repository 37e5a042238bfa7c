// The sound system as the network tools post to it: events of kind 1 (play a sound by id). The
// sound system installs itself here when it exists and removes itself (null) before it goes; main
// thread only. While no sound system is installed no sound is posted and the tools work as before.
#pragma once

#include "ground/types.h"

class cIVX9NetworkSoundEvents {
public:
    virtual ~cIVX9NetworkSoundEvents() = default;
    virtual void PostEvent(uint32 event, uint32 data1, uint32 data2, uint32 data3, uint32 data4) = 0;
};

void VX9SetNetworkSoundEvents(cIVX9NetworkSoundEvents* sound);
cIVX9NetworkSoundEvents* VX9GetNetworkSoundEvents();

// Plays sound `id` through the installed sound system; nothing without one.
void VX9PostNetworkSound(uint32 id);

// The sounds of a drag: every press and every good preview, a preview that cannot be built, the
// release of a drag that cannot be built, and the sound of a built drag by network type (0 for a
// type outside 0-12).
inline constexpr uint32 kVX9NetworkDragSound = 0x495A6C6E;
inline constexpr uint32 kVX9NetworkDragErrorSound = 0x495A6D86;
inline constexpr uint32 kVX9NetworkRefusedReleaseSound = 0xAA62C9D5;
uint32 VX9NetworkPlopSound(uint32 networkType);
