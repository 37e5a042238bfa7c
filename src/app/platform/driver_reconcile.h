// Keeping the saved choice of 3D driver in step with the driver that really started, and switching
// to the software driver when the graphics rules ask for it. The application's init calls these
// while it picks the driver; the graphic system answers through cIVX9DriverList.
#pragma once

#include "ground/types.h"

// The drivers of the graphic system as these decisions see them.
class cIVX9DriverList {
public:
    virtual int32 GetDriverCount() = 0;
    // The driver in use, or -1 when none.
    virtual int32 GetCurrentDriver() = 0;
    // Whether the driver's current video mode runs with hardware acceleration.
    virtual bool IsHardwareAccelerated(int32 index) = 0;
    // Makes the driver current and hands it to the texture-binding factory and the city renderer.
    virtual bool MakeCurrent(int32 index) = 0;

protected:
    ~cIVX9DriverList() = default;
};

// The video preferences' driver setting: 0 software, 1 hardware (other values ask for hardware too).
struct VX9DriverSetting {
    uint8 driver = 1;
    // Apply the recommended video settings at the next start.
    bool applyRecommendedSettings = false;
};

// After the driver has started: a hardware mode stores 1; a software mode while hardware was asked
// for tells the player once ("Could not initialize the hardware driver. Using the software driver
// instead."), stores 0 and asks for the recommended settings at the next start. True when the player
// was told. Nothing happens without drivers.
bool UpdateSelectedDriver(cIVX9DriverList* drivers, VX9DriverSetting& setting);

// Switches to the first driver whose mode is not hardware-accelerated, unless the current one
// already is such a driver. True when it switched.
bool ForceSoftwareDriver(cIVX9DriverList* drivers);
