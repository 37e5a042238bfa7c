#include "occupants/signs/sign_view.h"

#include <algorithm>

namespace {

tVX9SignViewSource sViewSource = nullptr;

} // namespace

void VX9SetSignViewSource(tVX9SignViewSource source) {
    sViewSource = source;
}

VX9SignView VX9CurrentSignView() {
    VX9SignView view = sViewSource ? sViewSource() : VX9SignView();
    view.rotation &= 3;
    view.zoom = std::min<uint32>(view.zoom, 4);
    return view;
}
