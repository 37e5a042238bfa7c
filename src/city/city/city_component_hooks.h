// How the city starts and stops components whose subsystems sit above it. The city creates every
// component by class id, but it cannot name the interfaces of the subsystems built on top of it;
// each such subsystem installs, for its class id, what the city calls on the component: once when
// the city made it (before any Init; for example to hand it the city's size), at the component's
// place in the initialisation order, and at its place in the shutdown order. A component without
// hooks is created, saved and released by the city and otherwise left alone.
#pragma once

#include "util/base/types.h"

class cIKWUnknown;
class cIVX9City;

struct tVX9CityComponentHooks {
    // Each may be null. `component` is the interface pointer the city holds for the component.
    void (*created)(cIKWUnknown* component, const cIVX9City& city) = nullptr;
    bool (*init)(cIKWUnknown* component, const cIVX9City& city) = nullptr;
    void (*shutdown)(cIKWUnknown* component) = nullptr;
};

// Installs (or, with null, removes) the hooks of a class id. The hooks are copied.
void VX9SetCityComponentHooks(uint32 clsid, const tVX9CityComponentHooks* hooks);
// The hooks of the class id, or null.
const tVX9CityComponentHooks* VX9GetCityComponentHooks(uint32 clsid);
