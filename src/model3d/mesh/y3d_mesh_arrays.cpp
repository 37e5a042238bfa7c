#include "model3d/mesh/y3d_mesh_arrays.h"

#include <cstring>

cY3DVector3 cY3DVertexArray::GetPosition(uint32 k) const {
    float p[3];
    std::memcpy(p, mBytes.data() + size_t(k) * mStride, sizeof(p));
    return {p[0], p[1], p[2]};
}

void cY3DVertexArray::UpdateBounds() {
    if (mStride < 12)
        return;
    for (uint32 k = 0; k < mCount; ++k)
        mBounds += GetPosition(k);
}
