#include "ui/BarGeometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct BarCase {
    int innerWidth;
    int totalSteps;
};

class BarSteps : public ::testing::TestWithParam<BarCase> {};

// Steps tile the inside of the frame exactly: contiguous, in order, from column 1 up to the
// right frame, never onto it, also when there are more steps than pixels.
TEST_P(BarSteps, TileTheInsideOfTheFrame) {
    const auto [inner, total] = GetParam();
    const double w = rq::BarStepWidth(inner, total);
    int expectedLeft = 1;
    for (int k = 0; k < total; ++k) {
        const rq::BarSpan s = rq::BarStepSpan(k, w, inner);
        ASSERT_EQ(s.left, expectedLeft) << "step " << k;
        ASSERT_GE(s.right, s.left) << "step " << k;
        ASSERT_LE(s.right, inner - 1) << "step " << k;
        expectedLeft = s.right;
    }
    EXPECT_EQ(expectedLeft, inner - 1);
    EXPECT_EQ(rq::BarFilledSpan(total, w, inner).right, inner - 1);
}

// Past the total the span sits on the last limit: empty, and never beyond the frame.
TEST_P(BarSteps, StepsPastTheTotalStayInside) {
    const auto [inner, total] = GetParam();
    const double w = rq::BarStepWidth(inner, total);
    for (int k : {total, total + 1, 2 * total + 5, INT_MAX - 1, INT_MAX}) {
        const rq::BarSpan s = rq::BarStepSpan(k, w, inner);
        EXPECT_EQ(s.left, inner - 1) << k;
        EXPECT_EQ(s.right, inner - 1) << k;
    }
}

// What a resize redraws for k steps done is exactly what those k steps filled.
TEST_P(BarSteps, FilledSpanIsTheUnionOfTheStepsDone) {
    const auto [inner, total] = GetParam();
    const double w = rq::BarStepWidth(inner, total);
    EXPECT_EQ(rq::BarFilledSpan(0, w, inner).right, 1);
    for (int k = 1; k <= total; ++k) {
        const rq::BarSpan filled = rq::BarFilledSpan(k, w, inner);
        EXPECT_EQ(filled.left, 1);
        EXPECT_EQ(filled.right, rq::BarStepSpan(k - 1, w, inner).right) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BarSteps,
                         ::testing::Values(BarCase{102, 10}, BarCase{100, 7}, BarCase{532, 21},
                                           BarCase{13, 40}, BarCase{3, 1}, BarCase{300, 1}));

TEST(BarStepWidth, DividesTheInsideAndGuardsEmptyTotals) {
    struct {
        int inner, total;
        double expected;
    } rows[] = {
        {102, 10, 10.0}, {100, 8, 12.25}, {102, 0, 1.0}, {102, -4, 1.0}, {1, 5, 0.0}, {0, 1, 0.0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(rq::BarStepWidth(r.inner, r.total), r.expected)
            << r.inner << "/" << r.total;
}

TEST(BarEdge, MatchesTheCeilingRule) {
    // 7 steps in 100 pixels: width 98/7 = 14 exactly; 6 steps: 16.33.. so edges round up.
    EXPECT_EQ(rq::BarEdge(3, rq::BarStepWidth(100, 7), 100), 43);
    EXPECT_EQ(rq::BarEdge(1, rq::BarStepWidth(100, 6), 100), 18);
    EXPECT_EQ(rq::BarEdge(5, rq::BarStepWidth(100, 6), 100), 83);
    EXPECT_EQ(rq::BarEdge(-3, 10.0, 100), 1);
}

}  // namespace
