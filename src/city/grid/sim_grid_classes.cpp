#include "city/grid/sim_grid_classes.h"

#include "city/grid/vx9_sim_grid.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"

namespace {

template <typename T, uint32 kTag> cIKWUnknown* Make() {
    return static_cast<cIVX9SimGrid<T>*>(new cVX9SimGrid<T>(kTag));
}

} // namespace

cIKWUnknown* CreateVX9SimGridUint8() {
    return Make<uint8, kVX9SimGridUint8CLSID>();
}
cIKWUnknown* CreateVX9SimGridBool8() {
    return Make<uint8, kVX9SimGridUint8CLSID>();
}
cIKWUnknown* CreateVX9SimGridSint8() {
    return Make<int8, kVX9SimGridSint8CLSID>();
}
cIKWUnknown* CreateVX9SimGridUint16() {
    return Make<uint16, kVX9SimGridUint16CLSID>();
}
cIKWUnknown* CreateVX9SimGridSint16() {
    return Make<int16, kVX9SimGridSint16CLSID>();
}
cIKWUnknown* CreateVX9SimGridUint32() {
    return Make<uint32, kVX9SimGridUint32CLSID>();
}
cIKWUnknown* CreateVX9SimGridSint32() {
    return Make<int32, kVX9SimGridSint32CLSID>();
}
cIKWUnknown* CreateVX9SimGridUint64() {
    return Make<uint64, kVX9SimGridUint64CLSID>();
}
cIKWUnknown* CreateVX9SimGridSint64() {
    return Make<int64, kVX9SimGridSint64CLSID>();
}
cIKWUnknown* CreateVX9SimGridFloat32() {
    return Make<float, kVX9SimGridFloat32CLSID>();
}
cIKWUnknown* CreateVX9SimGridFloat64() {
    return Make<double, kVX9SimGridFloat64CLSID>();
}

bool VX9RegisterSimGridClasses() {
    const struct {
        uint32 clsid;
        cJNCOMDllDirector::tPlainFactory make;
    } classes[] = {
        {kVX9SimGridBool8CLSID, &CreateVX9SimGridBool8},
        {kVX9SimGridUint8CLSID, &CreateVX9SimGridUint8},
        {kVX9SimGridSint8CLSID, &CreateVX9SimGridSint8},
        {kVX9SimGridUint16CLSID, &CreateVX9SimGridUint16},
        {kVX9SimGridSint16CLSID, &CreateVX9SimGridSint16},
        {kVX9SimGridUint32CLSID, &CreateVX9SimGridUint32},
        {kVX9SimGridSint32CLSID, &CreateVX9SimGridSint32},
        {kVX9SimGridUint64CLSID, &CreateVX9SimGridUint64},
        {kVX9SimGridSint64CLSID, &CreateVX9SimGridSint64},
        {kVX9SimGridFloat32CLSID, &CreateVX9SimGridFloat32},
        {kVX9SimGridFloat64CLSID, &CreateVX9SimGridFloat64},
    };
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = true;
    for (const auto& c : classes)
        all &= director->ReplaceCls(c.clsid, c.make);
    return all;
}
