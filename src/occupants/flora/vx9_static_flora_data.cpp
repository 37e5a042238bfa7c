#include "occupants/flora/vx9_static_flora_data.h"

#include "props/vx_res_exemplar_interfaces.h"

cVX9StaticFloraData::cVX9StaticFloraData(float halfWidth, float height, cIVXResExemplar* exemplar)
    : mHalfWidth(halfWidth), mHeight(height), mExemplar(exemplar) {
    if (mExemplar)
        mExemplar->AddRef();
}

cVX9StaticFloraData::~cVX9StaticFloraData() {
    if (mExemplar)
        mExemplar->Release();
}

void cVX9StaticFloraData::Detach() {
    if (mCount < 2)
        delete this;
    else
        --mCount;
}
