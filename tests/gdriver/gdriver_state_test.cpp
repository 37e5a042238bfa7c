#include <gtest/gtest.h>

#include "gdriver/driver_fixture.h"

namespace {

using DriverState = RecordedDriver;

TEST_F(DriverState, ARepeatedStateReachesGLOnce) {
    driver->DepthFunc(kGDTestLess);
    driver->DepthFunc(kGDTestLess);
    driver->DepthFunc(kGDTestLess);
    EXPECT_EQ(gl().Count("DepthFunc"), 1u);
    EXPECT_EQ(gl().Named("DepthFunc")[0].Arg(0), GL_LESS);
    driver->Enable(kGDStateBlending);
    driver->Enable(kGDStateBlending);
    EXPECT_EQ(gl().CountWith("Enable", GL_BLEND), 1u);
    driver->Disable(kGDStateBlending);
    EXPECT_EQ(gl().CountWith("Disable", GL_BLEND), 1u);
}

} // namespace
