// The sim grids' creation functions and their registration with the game's director, which takes
// the eleven class ids over from the placeholders it was filled with. Each creator makes a grid with
// a reference count of 0 and its class id as type tag, except the 8-bit boolean id, which makes an
// unsigned 8-bit grid tagged (and so saved and reloaded) as one.
#pragma once

class cIKWUnknown;

cIKWUnknown* CreateVX9SimGridUint8();
cIKWUnknown* CreateVX9SimGridBool8();
cIKWUnknown* CreateVX9SimGridSint8();
cIKWUnknown* CreateVX9SimGridUint16();
cIKWUnknown* CreateVX9SimGridSint16();
cIKWUnknown* CreateVX9SimGridUint32();
cIKWUnknown* CreateVX9SimGridSint32();
cIKWUnknown* CreateVX9SimGridUint64();
cIKWUnknown* CreateVX9SimGridSint64();
cIKWUnknown* CreateVX9SimGridFloat32();
cIKWUnknown* CreateVX9SimGridFloat64();

// Registers the eleven class ids 0x49B9E601 to 0x49B9E60B with the game's director. Safe to call
// more than once; true when every class was taken over.
bool VX9RegisterSimGridClasses();
