#include "occupants/signs/sign_view_rotation.h"

namespace {

tVX9ViewRotationSource sRotationSource = nullptr;

} // namespace

void VX9SetSignViewRotationSource(tVX9ViewRotationSource source) {
    sRotationSource = source;
}

uint32 VX9SignViewRotation() {
    return sRotationSource ? sRotationSource() & 3 : 0;
}
