// The view after edits that touch only the city's last row or last column, on the smallest, an
// oblong and the largest cities: the copied heights, the edge cliffs and the drawn rows reach the
// far edges.
#include <gtest/gtest.h>

#include "terrain/view/terrain_view_world.h"

namespace viewtest3 {
namespace {

using FarEdgesTest = ViewWorld;

TEST_F(FarEdgesTest, EditsOfTheLastRowAndColumnReachTheViewOnEverySize) {
    for (auto [cx, cz] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{256, 256}}) {
        if (view) {
            view->Shutdown();
            view->Release();
            view = nullptr;
        }
        StartView(cx, cz);
        terrain->SetView(view);
        Deliver();
        terrain->SetAltitude({0, cz, cx, cz}, 77.0f, true, 0);
        terrain->SetAltitude({cx, 0, cx, cz - 1}, 66.0f, true, 0);
        Deliver();
        const int32 vx = cx + 1;
        for (int32 x = 0; x <= cx; ++x) {
            ASSERT_EQ(view->Points()[size_t(x + cz * vx)].y, 77.0f) << cx << "x" << cz << " row vertex " << x;
            ASSERT_EQ(view->BorderPoints(0, 0)[x].y, 77.0f) << cx << "x" << cz << " far z edge " << x;
        }
        for (int32 z = 0; z < cz; ++z) {
            ASSERT_EQ(view->Points()[size_t(cx + z * vx)].y, 66.0f) << cx << "x" << cz << " column vertex " << z;
            ASSERT_EQ(view->BorderPoints(1, 0)[cz - z].y, 66.0f) << cx << "x" << cz << " far x edge " << z;
        }
        EXPECT_EQ(view->BorderPoints(1, 0)[0].y, 77.0f) << "the far corner is on both edges";

        // The drawn surface reaches the last row and the last column at their new heights.
        driver.offerBuffer = true;
        driver.buffer.draws.clear();
        Frame(0);
        bool lastRow = false, lastColumn = false;
        size_t indices = 0;
        for (const auto& d : driver.buffer.draws) {
            indices += d.indices.size();
            for (uint16 i : d.indices) {
                ASSERT_LT(i, d.vertices.size());
                const tLNDSurfaceItem& v = d.vertices[i];
                lastRow = lastRow || (v.z == 16.0f * float(cz) && v.y == 77.0f);
                lastColumn = lastColumn || (v.x == 16.0f * float(cx) && v.z < 16.0f * float(cz) && v.y == 66.0f);
            }
        }
        EXPECT_GE(indices, size_t(6) * size_t(cx) * size_t(cz)) << cx << "x" << cz << ": every cell once at least";
        EXPECT_TRUE(lastRow) << cx << "x" << cz;
        EXPECT_TRUE(lastColumn) << cx << "x" << cz;
        terrain->SetView(nullptr);
    }
}

} // namespace
} // namespace viewtest3
