/*
 * Checks the world and local poses of parented objects, and the test for two positions being the
 * same. The pose tests build small hierarchies in a scene of their own, change one local or world
 * value and read back the others. The position tests compare the squared-distance shortcut with
 * the true length right around the epsilon.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

using engine::GameObject;
using engine::Vector3;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(Transform, ChildPoseComposesParentRotationAndScale) {
    engine::Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    GameObject& child = scene.CreateObject("child", &parent);
    parent.transform().SetLocalPosition({1, 2, 0});
    parent.transform().SetLocalRotation(90);
    parent.transform().SetLocalScale({2, 2, 1});
    child.transform().SetLocalPosition({1, 0, 3});
    // Scale comes first, then rotation, then translation: (1, 0, 3) becomes (2, 0, 3), turns to
    // (0, 2, 3) and moves to (1, 4, 3).
    ExpectNear(child.transform().position(), {1, 4, 3});
    EXPECT_FLOAT_EQ(child.transform().rotation(), 90);
    ExpectNear(child.transform().lossyScale(), {2, 2, 1});

    // A change up the hierarchy reaches the cached world pose of the child.
    parent.transform().SetLocalPosition({0, 0, 0});
    ExpectNear(child.transform().position(), {0, 2, 3});
    child.transform().SetPosition({5, 5, 5});
    ExpectNear(child.transform().position(), {5, 5, 5});
    // The inverse runs backwards: (5, 5) turned by -90 is (5, -5), and halving it gives (2.5,
    // -2.5). The z scale is 1, so 5 stays.
    ExpectNear(child.transform().localPosition(), {2.5f, -2.5f, 5});
}

TEST(Transform, ReparentingKeepsTheWorldPose) {
    engine::Scene scene;
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b");
    GameObject& piece = scene.CreateObject("piece", &a);
    a.transform().SetLocalPosition({-2, 1, 0});
    b.transform().SetLocalPosition({3, -1, 0});
    b.transform().SetLocalRotation(-90);
    piece.transform().SetLocalPosition({0.5f, 0.5f, 0});
    const Vector3 before = piece.transform().position();

    piece.SetParent(&b);
    ExpectNear(piece.transform().position(), before);
    // The new parent is turned by -90, so the local rotation has to become 90 for the world
    // rotation to stay 0.
    EXPECT_NEAR(piece.transform().rotation(), 0, 1e-4);
    EXPECT_EQ(piece.parent(), &b);
    ASSERT_EQ(b.children().size(), 1u);
    EXPECT_TRUE(a.children().empty());

    // With false the local pose is kept instead of the world pose. Without a parent the two
    // coincide.
    piece.SetParent(nullptr, false);
    ExpectNear(piece.transform().position(), piece.transform().localPosition());
}

TEST(Transform, ParentingUnderOwnDescendantIsRefused) {
    engine::Scene scene;
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b", &a);
    engine::Log::SetSink(nullptr);
    a.SetParent(&b);
    engine::Log::ResetSink();
    // A refused call must leave both links as they were; accepting it would close a loop in which
    // walking up the parents never ends.
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(Transform, SamePositionBelowOneHundredThousandth) {
    // Floats near 1 are about 1.2e-7 apart, so both offsets survive the addition almost unchanged.
    EXPECT_TRUE(engine::SamePosition({1, 1, 0}, {1, 1 + 9e-6f, 0}));
    EXPECT_FALSE(engine::SamePosition({1, 1, 0}, {1, 1 + 2e-5f, 0}));
}

// Squares are compared against a bound instead of taking the root; the bound must be exactly the
// last squared distance whose float root is below the epsilon, or pieces would rest a step early
// or late.
TEST(Transform, SamePositionAnswersAsTheLengthDoesAtTheEdge) {
    const float bound = engine::kPositionEpsilonSquaredBound;
    EXPECT_LT(std::sqrt(bound), engine::kPositionEpsilon);
    // The very next float above the bound must already have a root that reaches the epsilon.
    EXPECT_GE(std::sqrt(std::nextafter(bound, 1.0f)), engine::kPositionEpsilon);

    auto byLength = [](engine::Vector3 a, engine::Vector3 b) { return glm::length(a - b) < engine::kPositionEpsilon; };
    // Offsets walking float by float across the edge, along one axis and along a diagonal.
    int differences = 0, near = 0, far = 0;
    for (const engine::Vector3 direction : {engine::Vector3(1, 0, 0), engine::Vector3(0.6f, 0.8f, 0),
                                            engine::Vector3(0.48f, 0.6f, 0.64f)}) {
        // The second origin makes the additions and subtractions round, so the measured offset is
        // no longer exactly the step.
        for (const engine::Vector3 origin : {engine::Vector3(0), engine::Vector3(1.5f, -2.25f, 0)}) {
            float step = 0.99995f * engine::kPositionEpsilon;
            for (int i = 0; i < 400; ++i, step = std::nextafter(step, 1.0f)) {
                const engine::Vector3 other = origin + direction * step;
                const bool same = engine::SamePosition(origin, other);
                differences += same != byLength(origin, other);
                (same ? near : far) += 1;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    // Both answers must have occurred, or zero differences would prove little.
    EXPECT_GT(near, 0);
    EXPECT_GT(far, 0);
}

}  // namespace
