/*
 * Builds a 5 x 5 board from two sizes alone and prints its picture.
 */
#include <gtest/gtest.h>

#include "tests/common/BoardFixture.hpp"

namespace {
class BoardSmoke : public testing_support::BoardTest {};

TEST_F(BoardSmoke, DefaultBoardSettles) {
    Build(R"({"width": 5, "height": 5})");
    EXPECT_EQ(session().gravity, 0);
    std::cout << Picture();
}
}  // namespace
