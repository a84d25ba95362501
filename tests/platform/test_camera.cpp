/*
 * Checks how an orthographic camera converts between pixels and world points, what it does with
 * unusable sizes, and which camera counts as the main one. The fixture builds each camera on an
 * object of the scene it inherits, and the tests then compare both directions of the mapping.
 * Unless a test sets another screen size, the expected numbers rest on 720 x 1280 pixels.
 * Destroyed cameras are looked at only after a frame has run.
 */
#include <gtest/gtest.h>

#include "platform/Camera.hpp"
#include "platform/Scene.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::Camera;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

class CameraTest : public testing_support::SceneTest {
protected:
    // The scene owns the object, so the returned reference is good only until that object or its
    // camera is destroyed.
    Camera& Make(Vector3 position, float size, float rotation = 0) {
        GameObject& o = scene().CreateObject("camera");
        o.transform().SetLocalPosition(position);
        o.transform().SetLocalRotation(rotation);
        Camera& camera = o.AddComponent<Camera>();
        camera.orthographicSize = size;
        return camera;
    }
};

void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(CameraTest, KnownScreenPointsOfAPortraitScreen) {
    // The board camera's resting place: 720 x 1280 pixels show 2.25 x 4 world units.
    Camera& camera = Make({0, 7, -10}, 2);
    ASSERT_EQ(camera.screenSize(), Vector2(720, 1280));
    struct Case {
        Vector2 pixel;
        Vector2 world;
        const char* what;
    };
    // The screen's 1280 pixels of height cover 2 * 2 world units, which is 320 pixels per unit on
    // both axes. Pixel (540, 960) is 180 right of and 320 above the centre, so it lands at (180 /
    // 320, 7 + 320 / 320) = (0.5625, 8).
    const Case cases[] = {
        {{360, 640}, {0, 7}, "centre: the camera's position"},
        {{360, 1280}, {0, 9}, "top edge: y + orthographicSize"},
        {{360, 0}, {0, 5}, "bottom edge"},
        {{0, 0}, {-1.125f, 5}, "bottom-left corner is the pixel origin"},
        {{720, 1280}, {1.125f, 9}, "top-right corner"},
        {{540, 960}, {0.5625f, 8}, "a quarter in from the top right"},
    };
    for (const Case& c : cases) {
        const Vector3 world = camera.ScreenToWorldPoint(c.pixel);
        ExpectNear(Vector2(world), c.world, c.what);
        EXPECT_EQ(world.z, -10) << "rays start at the camera";
        // The depth of 3 is far from the camera's -10, so the way back must not depend on z.
        ExpectNear(camera.WorldToScreenPoint({c.world, 3}), c.pixel, c.what);
    }
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
    struct Case {
        Vector3 position;
        float size;
        float rotation;
        Vector2 screen;
    };
    const Case cases[] = {
        {{0, 0, -10}, 5, 0, {720, 1280}},
        {{3.5f, -2, -10}, 1.25f, 0, {1920, 1080}},
        {{-1, 4, 0}, 3, 30, {800, 600}},
    };
    // Pixel (17, 1011) lies outside the 800 x 600 screen, so the conversions must not clamp to the
    // screen.
    const Vector2 pixels[] = {{0, 0}, {17, 1011}, {400.5f, 300.25f}, {719, 5}};
    for (const Case& c : cases) {
        Camera& camera = Make(c.position, c.size, c.rotation);
        camera.SetScreenSize(c.screen);
        for (Vector2 pixel : pixels) {
            const Vector3 world = camera.ScreenToWorldPoint(pixel);
            ExpectNear(camera.WorldToScreenPoint(world), pixel, "pixel -> world -> pixel");
        }
        ExpectNear(camera.WorldToScreenPoint(c.position), 0.5f * c.screen, "the camera's own position is the centre");
    }
}

TEST_F(CameraTest, TurnedCameraTurnsTheView) {
    // The top edge is offset (0, 2) from the centre; a quarter turn makes that (-2, 0), and adding
    // (0, 7) gives (-2, 7).
    Camera& camera = Make({0, 7, -10}, 2, 90);
    // The top of the screen now looks along the world's -x.
    ExpectNear(Vector2(camera.ScreenToWorldPoint({360, 1280})), {-2, 7}, "top edge of a camera turned 90");
    ExpectNear(camera.WorldToScreenPoint({-2, 7, 0}), {360, 1280}, "back again");
}

TEST_F(CameraTest, BadScreenSizesAreRefused) {
    Camera& camera = Make({0, 0, -10}, 2);
    camera.SetScreenSize({0, 600});
    camera.SetScreenSize({800, -1});
    EXPECT_EQ(TakeErrors().size(), 2u);
    EXPECT_EQ(camera.screenSize(), Vector2(720, 1280));
    // A size of zero leaves no scale to divide by; the point then maps to the middle of the
    // screen.
    camera.orthographicSize = 0;
    ExpectNear(camera.WorldToScreenPoint({5, 5, 0}), {360, 640}, "a camera of no size");
}

TEST_F(CameraTest, MainIsTheNewestLiveCameraAndResetsWithTheScene) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = Make({0, 0, -10}, 2);
    EXPECT_EQ(Camera::main(), &first);
    Camera& second = Make({0, 0, -10}, 2);
    EXPECT_EQ(Camera::main(), &second);

    // The first camera goes with its whole object, the second below as a component alone.
    scene().Destroy(&first.gameObject());
    RunFrame();
    EXPECT_EQ(Camera::main(), &second) << "destroying another camera leaves main alone";
    scene().Destroy(&second);
    RunFrame();
    EXPECT_EQ(Camera::main(), nullptr);

    Make({0, 0, -10}, 2);
    ASSERT_NE(Camera::main(), nullptr);
    // The camera made above is still alive, so it is the making of a second scene that resets
    // main.
    engine::Scene next;
    EXPECT_EQ(Camera::main(), nullptr) << "a new scene starts without a main camera";
}

}  // namespace
