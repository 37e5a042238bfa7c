// The vertex-height solver: ranges, equalities, slopes, smoothness and preferences.
#include <gtest/gtest.h>

#include <cfloat>

#include "networks/tool/heights/vx9_vertex_ht_constraint_satisfier.h"

namespace {

TEST(HeightSatisfier, SmallCasesSolveOrFailAsTheirLimitsSay) {
    using S = cVX9VertexHtConstraintSatisfier;
    const struct {
        const char* name;
        void (*build)(S&);
        bool solved;
        int32 vertex;
        float height;
    } cases[] = {
        {"fixed and equal", [](S& s) { s.InsertFixedVertex(1, 5); s.AddVertexToSolve(2, 0); s.InsertEqualityConstraint(1, 2); }, true, 2, 5},
        {"crossing by 0.005 closes", [](S& s) { s.AddVertexToSolve(1, 0); s.InsertRangeConstraint(1, 3.0f, 2.995f); }, true, 1, 3},
        {"crossing by 0.02 is empty", [](S& s) { s.AddVertexToSolve(1, 0); s.InsertRangeConstraint(1, 3.0f, 2.98f); }, false, -1, 0},
        {"slope 8 between 0 and 10", [](S& s) { s.InsertFixedVertex(1, 0); s.InsertFixedVertex(2, 10); s.InsertSlopeConstraint(1, 2, 8); }, false, -1, 0},
        {"slope 10 between 0 and 10", [](S& s) { s.InsertFixedVertex(1, 0); s.InsertFixedVertex(2, 10); s.InsertSlopeConstraint(1, 2, 10); }, true, 2, 10},
        {"smooth middle", [](S& s) { s.InsertFixedVertex(1, 0); s.AddVertexToSolve(2, 40); s.InsertFixedVertex(3, 10); s.InsertSmoothnessConstraint(1, 2, 3, 0); }, true, 2, 5},
        {"preferred outside the range", [](S& s) { s.AddVertexToSolve(1, 7); s.InsertRangeConstraint(1, 0, 4); s.InsertPreferredValueConstraint(1, 9); }, true, 1, 4},
        {"preferred inside", [](S& s) { s.AddVertexToSolve(1, 7); s.InsertRangeConstraint(1, 0, 4); s.InsertPreferredValueConstraint(1, 1); }, true, 1, 1},
        {"preferred range", [](S& s) { s.AddVertexToSolve(1, 9); s.InsertRangeConstraint(1, 0, 10); s.InsertPreferredRangeConstraint(1, 2, 3); }, true, 1, 3},
        {"slope to itself ignored", [](S& s) { s.InsertFixedVertex(1, 0); s.InsertSlopeConstraint(1, 1, -5); }, true, 1, 0},
        {"smoothness naming a vertex twice ignored", [](S& s) { s.InsertFixedVertex(1, 0); s.InsertFixedVertex(2, 9); s.InsertSmoothnessConstraint(1, 2, 1, 0); }, true, 2, 9},
        {"the smaller slope of a pair", [](S& s) { s.InsertFixedVertex(1, 0); s.InsertFixedVertex(2, 4); s.InsertSlopeConstraint(1, 2, 5); s.InsertSlopeConstraint(2, 1, 3); }, false, -1, 0},
        {"empty", [](S&) {}, true, -1, 0},
        {"a chain pulled by its ends", [](S& s) {
             s.InsertFixedVertex(0, 0);
             for (int32 v = 1; v <= 4; ++v) { s.AddVertexToSolve(v, 100); s.InsertSlopeConstraint(v - 1, v, 2); }
             s.InsertFixedVertex(5, 10); s.InsertSlopeConstraint(4, 5, 2); }, true, 3, 6},
    };
    for (const auto& c : cases) {
        S s;
        ASSERT_TRUE(s.Init(-1000, 1000));
        c.build(s);
        EXPECT_EQ(s.Solve(), c.solved) << c.name;
        if (c.vertex >= 0) {
            float h = -1;
            ASSERT_TRUE(s.GetHeight(c.vertex, h)) << c.name;
            EXPECT_NEAR(h, c.height, 1e-4) << c.name;
        }
    }
}

TEST(HeightSatisfier, LifeCycleAndTheWalkOfSolvedHeights) {
    cVX9VertexHtConstraintSatisfier s;
    ASSERT_TRUE(s.Init(0, 50));
    EXPECT_FALSE(s.Init(1, 2)) << "a second Init without Shutdown changes nothing";
    s.AddVertexToSolve(9, 70);
    s.AddVertexToSolve(3, -4);
    ASSERT_TRUE(s.Solve());
    std::vector<std::pair<int32, float>> walked;
    s.RewindSolvedVertexList();
    int32 v = 0;
    float h = 0;
    while (s.GetNextSolvedVertexAndItsHeight(v, h))
        walked.emplace_back(v, h);
    EXPECT_EQ(walked, (std::vector<std::pair<int32, float>>{{3, 0.0f}, {9, 50.0f}})) << "by id, clamped to the default range";
    s.Shutdown();
    EXPECT_FALSE(s.GetHeight(9, h));
    ASSERT_TRUE(s.Init(-FLT_MAX, FLT_MAX));
    s.AddVertexToSolve(4, 12);
    s.InsertFixedVertex(5, 3);
    EXPECT_FALSE(s.Solve()) << "a vertex never narrowed from the whole float range leaves nothing to pick";
    EXPECT_TRUE(s.GetHeight(5, h)) << "what was solved before stays readable";
    EXPECT_FALSE(s.GetHeight(4, h));
}

} // namespace
