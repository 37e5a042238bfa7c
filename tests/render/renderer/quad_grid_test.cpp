// The quad grid: sizes, the index rule, clamping, filing with one reference per quadrant, moves,
// enumeration.
#include <gtest/gtest.h>

#include <vector>

#include "render/grid/vx9_quad_grid.h"

namespace {

// An element that tells when it is deleted.
class CountedElement final : public VX9GridElement {
public:
    explicit CountedElement(int* deaths) : mDeaths(deaths) {}
    ~CountedElement() override { ++*mDeaths; }

private:
    int* mDeaths;
};

} // namespace

TEST(QuadGrid, SizesAndIndexRule) {
    EXPECT_EQ(VX9QuadGrid(8192, 32).QuadrantsPerSide(), 256);
    EXPECT_EQ(VX9QuadGrid(100, 30).QuadrantsPerSide(), 3);
    const VX9QuadGrid grid(8192, 32);
    // floor(c / 32) except at an exact odd multiple of the size, which maps one lower.
    const struct {
        float c;
        int32 index;
    } cases[] = {{0.0f, 0},  {31.9f, 0}, {32.0f, 0},  {33.0f, 1},
                 {64.0f, 2}, {96.0f, 2}, {100.0f, 3}, {-1.0f, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.IndexOf(c.c), c.index) << c.c;
}

TEST(QuadGrid, ClampsAndRefusesWhatLiesOutside) {
    int deaths = 0;            // outlives the grid, whose elements count their deaths into it
    VX9QuadGrid grid(320, 32); // 10 x 10
    auto* outside = new CountedElement(&deaths);
    outside->AddRef();
    outside->gridRect = {10, 0, 12, 3};
    EXPECT_FALSE(grid.AddElement(outside, 1));
    EXPECT_EQ(grid.ElementCount(), 0);
    outside->gridRect = {-5, -5, -1, 2};
    EXPECT_FALSE(grid.AddElement(outside, 1));

    auto* straddling = new CountedElement(&deaths);
    straddling->AddRef();
    straddling->gridRect = {8, -3, 12, 0}; // clamped to columns 8-9, row 0
    EXPECT_TRUE(grid.AddElement(straddling, 1));
    EXPECT_EQ(straddling->RefCount(), 3); // ours and two quadrants'
    EXPECT_EQ(grid.Quadrant(9, 0).flags, 1);
    EXPECT_EQ(grid.Quadrant(7, 0).flags, 0);
    int32 x0, y0, x1, y1;
    grid.GetQuadrantsOfGridRect({-4, -4, 40, 3}, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int32>{x0, y0, x1, y1}), (std::vector<int32>{0, 0, 9, 3}));

    // The last release of an element held only by quadrants deletes it.
    straddling->Release();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(grid.RemoveElement(straddling));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(grid.ElementCount(), 0);
    outside->Release();
    EXPECT_EQ(deaths, 2);
}

TEST(QuadGrid, MoveToTheSameQuadrantsTouchesNothing) {
    int deaths = 0;
    VX9QuadGrid grid(320, 32);
    auto* e = new CountedElement(&deaths);
    e->AddRef();
    grid.SetGridRectForElement({40, 40, 70, 70}, e); // quadrants 1-2
    ASSERT_TRUE(grid.AddElement(e, 0));
    EXPECT_TRUE(grid.MoveElement(e, {50, 50, 80, 80}, 1)); // still 1-2
    EXPECT_EQ(grid.Quadrant(1, 1).flags, 0);
    EXPECT_TRUE(grid.MoveElement(e, {200, 40, 210, 50}, 1));
    EXPECT_EQ(e->gridRect, (VX9Rect<int32>{6, 1, 6, 1}));
    EXPECT_TRUE(grid.Quadrant(1, 1).elements.empty());
    EXPECT_EQ(grid.Quadrant(6, 1).elements.size(), 1u);
    EXPECT_EQ(e->RefCount(), 2);
    e->Release();
}

TEST(QuadGrid, EnumerationListsEachElementOnceWithinCapacity) {
    int deaths = 0;
    VX9QuadGrid grid(320, 32);
    std::vector<VX9GridElement*> made;
    for (int i = 0; i < 5; ++i) {
        auto* e = new CountedElement(&deaths);
        e->gridRect = {i, 0, i + 3, 3}; // several quadrants each
        grid.AddElement(e, 1);
        made.push_back(e);
    }
    VX9GridElement* out[5] = {};
    int32 count = 3;
    grid.GetAllElements(out, count);
    EXPECT_EQ(count, 3);
    EXPECT_NE(out[0], out[1]);
    EXPECT_NE(out[1], out[2]);
    EXPECT_NE(out[0], out[2]);
    count = 5;
    grid.GetAllElements(out, count);
    EXPECT_EQ(count, 5);
    for (VX9GridElement* e : made)
        EXPECT_EQ(e->flags & VX9GridElement::kEnumerationMark, 0);
    grid.RemoveAllElements();
    EXPECT_EQ(deaths, 5);
}

TEST(QuadGrid, AnElementOverTheWholeGridKeepsCountOfEveryQuadrant) {
    // 256 x 256 quadrants each hold a reference: more than 16 bits can count.
    int deaths = 0;
    VX9QuadGrid grid(8192, 32);
    auto* e = new CountedElement(&deaths);
    e->AddRef();
    grid.SetGridRectForElement({-1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f}, e);
    ASSERT_TRUE(grid.AddElement(e, 1));
    EXPECT_EQ(e->RefCount(), 256u * 256u + 1u);
    e->Release();
    ASSERT_EQ(deaths, 0);
    EXPECT_TRUE(grid.RemoveElement(e));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(grid.ElementCount(), 0);
}
