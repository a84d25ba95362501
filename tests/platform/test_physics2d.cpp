/*
 * Checks point queries against 2D colliders, first on single shapes and then across a whole scene.
 * Helpers build objects with a transform and a collider. Shape tests ask a collider directly
 * through OverlapPoint, while scene tests go through Physics2D, which returns the hits in order or
 * just the first one. Expected results are worked out by hand from world positions, so scale,
 * rotation and parent transforms all have to be applied correctly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Physics2D.hpp"
#include "platform/Scene.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::Physics2D;
using engine::Vector2;
using engine::Vector3;

namespace {

class Physics2DTest : public testing_support::SceneTest {
protected:
    // Sets local values, so under a parent the world placement also depends on the parent's
    // transform. The rotation is in degrees: the cases below expect 90 to turn +x into +y.
    GameObject& Place(const std::string& name, Vector3 position, float rotation = 0, Vector3 scale = Vector3(1),
                      GameObject* parent = nullptr) {
        GameObject& o = scene().CreateObject(name, parent);
        o.transform().SetLocalPosition(position);
        o.transform().SetLocalRotation(rotation);
        o.transform().SetLocalScale(scale);
        return o;
    }
    // The size is the full width and height, centred on the offset: {2, 1} reaches 1 sideways and
    // 0.5 up and down. The offset is in the object's local space, so it is scaled and turned with
    // the object.
    BoxCollider2D& Box(GameObject& o, Vector2 size, Vector2 offset = Vector2(0)) {
        auto& box = o.AddComponent<BoxCollider2D>();
        box.size = size;
        box.offset = offset;
        return box;
    }
    CircleCollider2D& Circle(GameObject& o, float radius, Vector2 offset = Vector2(0)) {
        auto& circle = o.AddComponent<CircleCollider2D>();
        circle.radius = radius;
        circle.offset = offset;
        return circle;
    }
};

struct PointCase {
    Vector2 point;
    bool inside;
};

// Uses EXPECT, so one wrong point does not hide the others; the shape name and coordinates in the
// message identify the failing case.
void ExpectPoints(const Collider2D& collider, const std::vector<PointCase>& cases, const char* shape) {
    for (const PointCase& c : cases)
        EXPECT_EQ(collider.OverlapPoint(c.point), c.inside) << shape << " at (" << c.point.x << ", " << c.point.y << ")";
}

TEST_F(Physics2DTest, CircleContainsPointsWithinItsScaledRadius) {
    // The edge counts as inside: (2, 3.5) is exactly 0.5 from the centre. The diagonal points rule
    // out a square test, since (2.4, 3.4) is within 0.5 on each axis but about 0.57 away.
    ExpectPoints(Circle(Place("plain", {2, 3, 0}), 0.5f),
                 {{{2, 3}, true}, {{2, 3.5f}, true}, {{2, 3.51f}, false}, {{2.3f, 3.3f}, true}, {{2.4f, 3.4f}, false}},
                 "plain circle");
    // The larger scale axis scales the radius; rotation only turns the offset.
    ExpectPoints(Circle(Place("stretched", {0, 0, 0}, 0, {1, 3, 1}), 0.5f), {{{1.4f, 0}, true}, {{1.6f, 0}, false}},
                 "stretched circle");
    // The offset (1, 0) is scaled to (2, 0) and turned to (0, 2), and the radius becomes 1. So (0,
    // 2.9) is inside, while the unturned centre (2, 0) is not.
    ExpectPoints(Circle(Place("turned", {0, 0, 0}, 90, {2, 2, 1}), 0.5f, {1, 0}),
                 {{{0, 2}, true}, {{0, 2.9f}, true}, {{2, 0}, false}}, "offset circle on a turned object");
    // A negative radius must contain nothing, not even the centre, which a plain comparison of
    // squared distances would accept.
    ExpectPoints(Circle(Place("negative", {0, 0, 0}), -1), {{{0, 0}, false}}, "negative radius");
    ExpectPoints(Circle(Place("vanished", {0, 0, 0}, 0, Vector3(0)), 0.5f), {{{0, 0}, false}}, "circle scaled to 0");
}

TEST_F(Physics2DTest, BoxContainsPointsWithinItsScaledTurnedRectangle) {
    ExpectPoints(Box(Place("plain", {0, 0, 0}), {2, 1}),
                 {{{1, 0.5f}, true}, {{-1, -0.5f}, true}, {{1.01f, 0}, false}, {{0, 0.51f}, false}}, "plain box");
    // The quarter turn swaps the half extents to 0.5 across and 1 up, so (1, 0), inside the
    // unturned box, now falls outside.
    ExpectPoints(Box(Place("quarter", {0, 0, 0}, 90), {2, 1}),
                 {{{0.45f, 0.95f}, true}, {{0, -0.99f}, true}, {{1, 0}, false}, {{0.55f, 0}, false}}, "box turned 90");
    // The corners now lie on the axes at about 1.41. (0.7, 0.7) is about 0.99 along a box axis,
    // within the half extent 1, but (1, 1) is about 1.41 along it.
    ExpectPoints(Box(Place("diamond", {0, 0, 0}, 45), {2, 2}),
                 {{{1.4f, 0}, true}, {{0, -1.4f}, true}, {{0.7f, 0.7f}, true}, {{1, 1}, false}}, "box turned 45");
    ExpectPoints(Box(Place("scaled", {0, 0, 0}, 0, {3, 0.5f, 1}), {1, 1}),
                 {{{1.5f, 0.25f}, true}, {{1.6f, 0}, false}, {{0, 0.3f}, false}}, "scaled box");
    // A mirrored axis still has a width of 2, so both sides must hit; a signed half extent would
    // reject every point.
    ExpectPoints(Box(Place("mirrored", {0, 0, 0}, 0, {-2, 1, 1}), {1, 1}), {{{0.9f, 0}, true}, {{-0.9f, 0}, true}},
                 "mirrored box");
    // A zero scale leaves no area at all, not the whole plane.
    ExpectPoints(Box(Place("flat", {0, 0, 0}, 0, {0, 1, 1}), {1, 1}), {{{0, 0}, false}, {{5, 5}, false}}, "flat box");
    // The offset doubles with the scale, giving centre (2, 0) and half extent 1, so the box spans
    // x from 1 to 3.
    ExpectPoints(Box(Place("offset", {0, 0, 0}, 0, {2, 2, 1}), {1, 1}, {1, 0}),
                 {{{2.9f, 0}, true}, {{1, 0}, true}, {{0.5f, 0}, false}}, "offset box");
}

TEST_F(Physics2DTest, ParentTransformsPlaceTheCollider) {
    GameObject& board = Place("board", {10, 0, 0}, 90, {2, 2, 1});
    BoxCollider2D& cell = Box(Place("cell", {1, 0, 0}, 0, Vector3(1), &board), {1, 1});  // world centre (10, 2)
    ExpectPoints(cell, {{{10.9f, 2.9f}, true}, {{9.1f, 1.1f}, true}, {{10, 3.1f}, false}, {{11, 0}, false}}, "cell");
    // The offset 0.5 is doubled and turned by the parent, which puts the centre at (10, 1) and the
    // box over x 9 to 11 and y 0 to 2.
    BoxCollider2D& shifted = Box(Place("shifted", {0, 0, 0}, 0, Vector3(1), &board), {1, 1}, {0.5f, 0});
    ExpectPoints(shifted, {{{10, 1.9f}, true}, {{10, 0.1f}, true}, {{10, -0.1f}, false}, {{11.1f, 1}, false}},
                 "offset under a turned parent");

    // Only the cell can match here, because the shifted box ends at y 2.
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {10.5f, 2.5f}), &cell);
    board.transform().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {10.5f, 2.5f}), nullptr) << "moving the parent moves the collider";
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {0.5f, 2.5f}), &cell);
}

TEST_F(Physics2DTest, InactiveObjectsAndDisabledCollidersAreIgnored) {
    GameObject& group = Place("group", {0, 0, 0});
    BoxCollider2D& hidden = Box(Place("hidden", {0, 0, 0}, 0, Vector3(1), &group), {1, 1});
    BoxCollider2D& disabled = Box(Place("disabled", {0, 0, 0}), {1, 1});
    // Depth does not keep a collider from being hit; z 5 only places it behind the others in the
    // result.
    CircleCollider2D& shown = Circle(Place("shown", {0, 0, 5}), 1);
    group.SetActive(false);
    disabled.SetEnabled(false);
    // The hidden box is skipped because its parent is inactive, although neither it nor its own
    // object was switched off.
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0, 0}), std::vector<Collider2D*>{&shown});

    group.SetActive(true);
    disabled.SetEnabled(true);
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0, 0}).size(), 3u);

    scene().Destroy(&hidden.gameObject());
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0, 0}).size(), 3u) << "still there until the end of the frame";
    RunFrame();
    // The disabled box at z 0 comes before the circle at z 5.
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0, 0}), (std::vector<Collider2D*>{&disabled, &shown}));
    EXPECT_TRUE(Physics2D::OverlapPointAll(scene(), {3, 3}).empty());
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {3, 3}), nullptr);
}

// A collider kind of the game's own, unknown to the engine: a plus-shaped cross.
class CrossCollider2D : public Collider2D {
public:
    // Reach of each bar from the centre in world units, because OverlapPoint ignores the object's
    // scale.
    float arm = 1;

    // Taking absolute distances folds the four arms into one quadrant. A point is inside when it
    // lies within the arm length on one axis and within 0.1 on the other, so (0.9, 0) hits but
    // (0.9, 0.9) does not.
    bool OverlapPoint(const Vector2& worldPoint) const override {
        const Vector2 d = glm::abs(worldPoint - Vector2(transform().position()));
        return (d.x <= arm && d.y <= 0.1f) || (d.y <= arm && d.x <= 0.1f);
    }
};

TEST_F(Physics2DTest, ColliderKindsDerivedOutsideTheEngineTakePart) {
    // At z -1 the cross lies in front of the box, so it wins wherever both contain the point.
    CrossCollider2D& cross = Place("cross", {0, 0, -1}).AddComponent<CrossCollider2D>();
    Collider2D& box = Box(Place("box", {0, 0, 0}), {4, 4});
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0.9f, 0}), (std::vector<Collider2D*>{&cross, &box}));
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {0, -0.9f}), &cross);
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {0.9f, 0.9f}), &box) << "between the arms";
    cross.SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {0.9f, 0}), &box);
}

TEST_F(Physics2DTest, NearestTheCameraFirstThenNewestFirst) {
    Collider2D& back = Box(Place("back", {0, 0, 1}), {4, 4});
    GameObject& piece = Place("piece", {0, 0, -1});
    Collider2D& pieceBox = Box(piece, {1, 1});
    Collider2D& pieceCircle = Circle(piece, 0.5f);  // added last on its object
    // Shares z -1 with the piece but is added later, so it precedes both of the piece's colliders.
    // Shifted by 0.2, its radius of 0.5 still covers the origin.
    Collider2D& over = Circle(Place("over", {0.2f, 0, -1}), 0.5f);
    GameObject& holder = Place("holder", {0, 0, -3});
    // Its local z is 0, so it comes first only if sorting uses the world z inherited from the
    // holder.
    Collider2D& front = Box(Place("front", {0, 0, 0}, 0, Vector3(1), &holder), {1, 1});  // world z -3
    Collider2D& newer = Box(Place("newer", {0, 0, 1}), {4, 4});

    const std::vector<Collider2D*> expected = {&front, &over, &pieceCircle, &pieceBox, &newer, &back};
    EXPECT_EQ(Physics2D::OverlapPointAll(scene(), {0, 0}), expected);
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {0, 0}), &front);
    // This point is outside the small shapes and inside both 4 by 4 boxes, which reach 2 from the
    // centre.
    EXPECT_EQ(Physics2D::OverlapPoint(scene(), {1.5f, 1.5f}), &newer) << "newest of the two at z 1";
}

}  // namespace
