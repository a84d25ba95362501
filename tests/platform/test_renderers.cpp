/*
 * Checks the drawing components of a scene: sorting layers and draw order, line points, trails and
 * particle bursts. Each test builds objects in the fixture's scene, steps it by frames of 1/60 s
 * where time matters, and compares the result with game time, which stops when the time scale is
 * 0. Refused input is checked through TakeErrors, which hands over the errors since the last call,
 * so a count covers the lines between two calls. Particles are asked for at a given time, which
 * lets those tests use exact numbers without running the scene that far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Routine.hpp"
#include "platform/Scene.hpp"
#include "platform/SortingLayers.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::GameObject;
using engine::ParticleBurst;
using engine::SortingLayers;
using engine::SpriteRenderer;
using engine::TrailRenderer;
using engine::Vector3;
namespace Wait = engine::Wait;

namespace {

using RenderersTest = testing_support::SceneTest;

TEST_F(RenderersTest, SortingLayersAreLookedUpByNameInDrawOrder) {
    // The place in this list is both the index and the draw order, so inserting a layer in the
    // middle changes the indices after it.
    const char* order[] = {"Default", "Background", "Board", "Chips", "Effects", "Foreground", "UI"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(SortingLayers::IndexOf(order[i]), i) << order[i];
        EXPECT_EQ(SortingLayers::NameOf(i), order[i]);
    }
    EXPECT_TRUE(TakeErrors().empty());
    // An unknown name falls back to index 0, "Default", and logs one error that quotes the name.
    EXPECT_EQ(SortingLayers::IndexOf("foreground"), 0) << "names are case-sensitive";
    const auto errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'foreground'"), std::string::npos) << errors[0];
    EXPECT_EQ(SortingLayers::NameOf(99), "Default");
    EXPECT_FALSE(SortingLayers::Find("Overlay").has_value());

    SpriteRenderer& sprite = scene().CreateObject("chip").AddComponent<SpriteRenderer>();
    sprite.SetSortingLayer("Foreground");
    EXPECT_EQ(sprite.sortingLayerName(), "Foreground");
    sprite.SetSortingLayer("Sky");
    EXPECT_EQ(sprite.sortingLayerName(), "Default");
    // This count reaches back to the previous TakeErrors, so it also shows that NameOf(99) and
    // Find("Overlay") log nothing.
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(RenderersTest, DrawOrderIsLayerThenOrderThenDepthThenAge) {
    // The rows separate the four rules. "background" has order 5 but a lower layer, so it still
    // comes first; "far cell" at z = 2 is drawn before the cells at z = 0; "cell edge" lies at z =
    // 9 but its order 1 puts it after them.
    struct Placement {
        const char* name;
        const char* layer;
        int order;
        float z;
    };
    // Listed in the order they must be drawn, created in another order.
    const Placement placements[] = {
        {"background", "Background", 5, 0}, {"far cell", "Board", 0, 2}, {"old cell", "Board", 0, 0},
        {"new cell", "Board", 0, 0},        {"cell edge", "Board", 1, 9}, {"chip", "Chips", -3, 0},
        {"label", "UI", 0, -5},
    };
    const int creation[] = {6, 4, 2, 3, 0, 5, 1};  // "old cell" (2) before "new cell" (3)
    std::vector<SpriteRenderer*> sprites(7);
    for (int index : creation) {
        GameObject& o = scene().CreateObject(placements[index].name);
        o.transform().SetLocalPosition({0, 0, placements[index].z});
        SpriteRenderer& sprite = o.AddComponent<SpriteRenderer>();
        sprite.SetSortingLayer(placements[index].layer);
        sprite.sortingOrder = placements[index].order;
        // Stored under its place in the list and not by creation, so sprites holds the expected
        // draw order.
        sprites[static_cast<size_t>(index)] = &sprite;
    }
    std::vector<SpriteRenderer*> sorted = sprites;
    // Sorting starts from the reverse of the right answer, so a comparator that treats two sprites
    // as equal is less likely to pass by luck.
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return engine::DrawsBefore(*a, *b); });
    EXPECT_EQ(sorted, sprites);
}

TEST_F(RenderersTest, LinePointsOutOfRangeAreRefused) {
    engine::LineRenderer& line = scene().CreateObject("bolt").AddComponent<engine::LineRenderer>();
    // Valid indices are now 0 to 3, and points that have not been set read as zero.
    line.SetPositionCount(4);
    line.SetPosition(3, {1, 2, 3});
    EXPECT_EQ(line.GetPosition(3), Vector3(1, 2, 3));
    EXPECT_EQ(line.GetPosition(0), Vector3(0));
    line.SetPosition(4, {9, 9, 9});
    line.SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line.GetPosition(7), Vector3(0));
    line.SetPositionCount(-2);
    // One error for each refused call: SetPosition at 4 and at -1, GetPosition at 7, and the
    // negative count. The four points remain.
    EXPECT_EQ(TakeErrors().size(), 4u);
    EXPECT_EQ(line.positionCount(), 4);
}

// Moves its object one unit along x per frame.
class Mover : public engine::Component {
protected:
    // The step does not depend on elapsed time, so the object keeps moving while the time scale is
    // 0; the paused part of the trail test relies on that.
    void OnUpdate() override { transform().SetLocalPosition(transform().localPosition() + Vector3(1, 0, 0)); }
};

TEST_F(RenderersTest, TrailKeepsPositionsForItsLifetimeOfGameTime) {
    GameObject& comet = scene().CreateObject("comet");
    TrailRenderer& trail = comet.AddComponent<TrailRenderer>();
    // 0.1 s is six frames of 1/60 s.
    trail.lifetime = 0.1f;
    Mover& mover = comet.AddComponent<Mover>();
    RunFrames(30);

    const double now = scene().time().timePrecise();
    ASSERT_FALSE(trail.points().empty());
    EXPECT_EQ(trail.points().back().position, comet.transform().position()) << "sampled after the frame's move";
    const double oldest = now - trail.points().front().time;
    EXPECT_LE(oldest, 0.1 + 1e-6);
    // Together with the check above, this puts the oldest point between about 0.083 and 0.1 s, so
    // no point is dropped a frame early.
    EXPECT_GT(oldest, 0.1 - 1.0 / 60) << "nothing dropped before its time";
    EXPECT_EQ(trail.points().size(), 7u);  // samples 0, 1/60, ... 6/60 s old

    scene().time().SetTimeScale(0);
    RunFrames(20);
    // The 7 points from before stay and the 20 frames add one each, as the clock they are measured
    // by stands still.
    EXPECT_EQ(trail.points().size(), 27u) << "paused: points do not age, the moving object still adds them";
    scene().time().SetTimeScale(1);

    mover.SetEnabled(false);
    // Half a second is well past the lifetime, so the points left by the movement have all
    // expired.
    RunSeconds(0.5);
    ASSERT_EQ(trail.points().size(), 1u) << "a resting object keeps only where it rests";
    EXPECT_EQ(trail.points().front().position, comet.transform().position());
}

class Killer : public engine::Component {
public:
    // Starts as true, so the test cannot pass on this flag unless the routine really woke and
    // cleared it.
    bool playingWhenWoken = true;
    bool woken = false;
    engine::Routine Kill(ParticleBurst* burst) {
        // The burst is held by plain pointer across the wait, so it must live until the routine
        // wakes; here both components sit on the same object.
        co_await Wait::Seconds(burst->duration + burst->startLifetime);
        playingWhenWoken = burst->isPlaying();
        woken = true;
    }

protected:
    // The routine reads duration and startLifetime when it begins, so a test has to set them
    // before the first frame.
    void OnStart() override { StartRoutine(Kill(GetComponent<ParticleBurst>())); }
};

TEST_F(RenderersTest, ParticleBurstPlaysForDurationPlusLifetimeOfGameTime) {
    GameObject& crush = scene().CreateObject("crush");
    ParticleBurst& burst = crush.AddComponent<ParticleBurst>();
    burst.duration = 1;
    burst.startLifetime = 0.5f;
    Killer& killer = crush.AddComponent<Killer>();
    EXPECT_FALSE(burst.isPlaying()) << "it plays on its first frame";
    RunFrame();
    EXPECT_TRUE(burst.isPlaying());

    // Just short of the full 1 + 0.5 s, so the burst must still count as playing after its
    // duration has ended.
    RunSeconds(1.45);
    EXPECT_TRUE(burst.isPlaying());
    EXPECT_NEAR(burst.elapsed(), 1.45, 1e-6);
    ASSERT_TRUE(RunUntil([&] { return killer.woken; }, 10));
    EXPECT_FALSE(killer.playingWhenWoken) << "a wait of duration + lifetime sees it finished";
    // The burst starts on the first frame, at 1/60 s, and the wait ends 1.5 s later.
    EXPECT_NEAR(scene().time().timePrecise(), 1.5 + 1.0 / 60, 1e-6);

    burst.Play();
    scene().time().SetTimeScale(0);
    RunSeconds(5);
    EXPECT_TRUE(burst.isPlaying()) << "a paused game holds the burst";
    burst.Stop();
    EXPECT_FALSE(burst.isPlaying());
    EXPECT_EQ(burst.elapsed(), 0);

    ParticleBurst& idle = scene().CreateObject("idle").AddComponent<ParticleBurst>();
    // Must be cleared before the first frame, which is when a burst starts by itself.
    idle.playOnStart = false;
    RunFrames(2);
    EXPECT_FALSE(idle.isPlaying());
}

// The angle a particle has flown from its burst, in degrees [0, 360).
float FlightAngle(const ParticleBurst& burst, const ParticleBurst::Particle& p) {
    const Vector3 d = p.position - burst.transform().position();
    const float degrees = glm::degrees(std::atan2(d.y, d.x));
    // atan2 gives -180 to 180 degrees, so a particle flying straight down turns from -90 into 270.
    return degrees < 0 ? degrees + 360 : degrees;
}

TEST_F(RenderersTest, ParticlesAreWorkedOutFromTheClockAndTheSeedAlone) {
    GameObject& o = scene().CreateObject("blast");
    o.transform().SetPosition({2, 1, 0});
    ParticleBurst& burst = o.AddComponent<ParticleBurst>();
    // With no duration all 40 particles are born at once, so they have the same age at any time
    // asked for.
    burst.duration = 0;
    burst.startLifetime = 1;
    burst.count = 40;
    burst.startSpeed = 2;
    burst.speedVariation = 0.5f;
    burst.arms = 4;
    burst.direction = 0;
    // The full width of a jet, so a particle may be up to 5 degrees to either side of its arm.
    burst.spreadAngle = 10;
    burst.seed = 3;
    RunFrame();

    // Nothing is drawn from the game's generator: its stream is where a fresh seed puts it.
    engine::Random::Seed(99);
    const uint32_t fresh = engine::Random::NextRaw();
    // Seeding again rewinds the generator. If ParticlesAt took a number from it, the next value
    // would be the second of the stream and not fresh.
    engine::Random::Seed(99);
    const auto early = burst.ParticlesAt(0.25);
    EXPECT_EQ(engine::Random::NextRaw(), fresh);
    ASSERT_EQ(early.size(), 40u);
    std::set<int> armsSeen;
    for (const auto& p : early) {
        const float angle = FlightAngle(burst, p);
        // Finds the nearest of the arms at 0, 90, 180 and 270. An angle of 358 rounds to 4, and
        // the remainder brings it back to arm 0.
        const int arm = static_cast<int>(std::lround(angle / 90)) % 4;
        armsSeen.insert(arm);
        EXPECT_LE(std::abs(angle - 90.0f * static_cast<float>(std::lround(angle / 90))), 5.0f + 1e-3f) << angle;
        const float travelled = glm::distance(p.position, o.transform().position());
        // Speeds run from 1 to 2 units per second, so after 0.25 s a particle has gone 0.25 to 0.5
        // units.
        EXPECT_GE(travelled, 0.25f - 1e-5f) << "at least half speed";
        EXPECT_LE(travelled, 0.5f + 1e-5f);
    }
    EXPECT_EQ(armsSeen.size(), 4u) << "a cross of four jets";

    // The same burst at the same time is the same picture; another seed another.
    const auto again = burst.ParticlesAt(0.25);
    EXPECT_EQ(again[7].position, early[7].position);
    EXPECT_EQ(again[7].rotation, early[7].rotation);
    // The new seed works without another Play, as the particles are computed from the settings at
    // the time of the call.
    burst.seed = 4;
    EXPECT_NE(burst.ParticlesAt(0.25)[7].position, early[7].position);
}

TEST_F(RenderersTest, ParticlesFallFadeAndShrinkOverTheirLives) {
    GameObject& o = scene().CreateObject("dust");
    ParticleBurst& burst = o.AddComponent<ParticleBurst>();
    burst.duration = 1;  // one particle every 0.25 s
    burst.startLifetime = 0.5f;
    burst.count = 4;
    // With no speed of their own, the particles are moved by gravity alone.
    burst.startSpeed = 0;
    burst.startSize = 0.2f;
    burst.endSize = 0.1f;
    burst.gravity = 4;
    burst.color = {1, 0.5f, 0, 1};
    o.transform().SetLocalScale(Vector3(2));
    RunFrame();

    // At 0.6 s the first particle (born at 0) is gone, the second is 0.35 s old, the third 0.1 s.
    const auto particles = burst.ParticlesAt(0.6);
    // The fourth particle is born at 0.75 s and is not there yet.
    ASSERT_EQ(particles.size(), 2u);
    const auto& older = particles[0];
    // Half of 4 times 0.35 squared is 0.245, and the object's scale of 2 makes it a drop of 0.49.
    EXPECT_NEAR(older.position.y, -0.5f * 4 * 0.35f * 0.35f * 2, 1e-4f) << "falls with gravity, scaled with the object";
    // At 0.35 s of a 0.5 s life the particle is 0.7 through, so its size is 0.2 - 0.07 = 0.13,
    // doubled by the scale to 0.26.
    EXPECT_NEAR(older.size.y, (0.2f - 0.1f * 0.7f) * 2, 1e-4f);
    EXPECT_NEAR(older.color.a, 0.3f, 1e-4f) << "unset, the end colour is the start colour faded out";
    EXPECT_EQ(older.color.g, 0.5f);

    burst.endColor = engine::Color(0, 0, 1, 1);
    const auto tinted = burst.ParticlesAt(0.6);
    // Blue goes from 0 to 1, so it stands at 0.7; alpha is 1 at both ends and no longer fades.
    EXPECT_NEAR(tinted[0].color.b, 0.7f, 1e-4f);
    EXPECT_NEAR(tinted[0].color.a, 1.0f, 1e-4f);

    EXPECT_TRUE(burst.ParticlesAt(1.6).empty()) << "all gone after duration + lifetime";
    burst.Stop();
    EXPECT_TRUE(burst.Particles().empty()) << "a stopped burst shows nothing";
}

}  // namespace
