// The reference count of a fake whose lifetime the test owns (a member or a local of the test):
// AddRef and Release answer as a held object would and never destroy it.
#pragma once

#include "ground/types.h"

namespace rendertest {

template <class Face> class Fixed : public Face {
public:
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
};

} // namespace rendertest
