#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <stdexcept>

#include "tests/common/BoardFixture.hpp"

namespace {

class BoardFixtureTest : public testing_support::BoardTest {};

// A helper's failed build must stop the test, not let it run on without a board.
TEST_F(BoardFixtureTest, ALevelThatDoesNotLoadEndsTheTest) {
    bool ranOn = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                Build(R"({"width": 0})");
                ranOn = true;
            } catch (const std::runtime_error&) {
            }
        },
        "test level does not load");
    EXPECT_FALSE(ranOn);
}

}  // namespace
