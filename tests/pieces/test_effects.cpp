/*
 * Covers the board's visual helpers in turn: lightning bolts, particle bursts, score bubbles,
 * random pictures, sorting layers and the clips and blasts of bombs. The fixture starts from a
 * small board at rest, so that what changes comes from the object under test. A test typically
 * creates the object, runs a frame in which it sets itself up, then reads its renderer or waits
 * for it to remove itself. Objects that end on their own are watched through a Ref, which turns
 * false once they are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "board/ContentAssistant.hpp"
#include "pieces/Lightning.hpp"
#include "board/ParticleEffect.hpp"
#include "pieces/RandomSprite.hpp"
#include "board/ScoreBubble.hpp"
#include "pieces/SetSortingLayer.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "tests/common/BoardFixture.hpp"

using engine::GameObject;
using engine::ParticleBurst;
using engine::Vector3;
using testing_support::PatternChips;

namespace {

// A board of fixed colours with no line and no generator, so nothing moves on its own.
std::string Still(int width, int height) {
    return R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
           R"(, "chip": )" + PatternChips(width, height) + "}";
}

class Effects : public testing_support::BoardTest {
protected:
    void SetUp() override { Build(Still(3, 3)); }

    GameObject& Marker(const char* name, Vector3 at) {
        GameObject& o = scene().CreateObject(name);
        o.transform().SetPosition(at);
        return o;
    }
    // Effects made without a parent are moved under this object, so removing the field takes them
    // along.
    GameObject* Slots() { return scene().Find("Slots"); }
};

// ---- Lightning ----

TEST_F(Effects, ABoltSpacesItsBendsEvenlyBetweenItsEnds) {
    GameObject& from = Marker("From", {0, 0, 0});
    GameObject& to = Marker("To", {4, 0, 0});
    Lightning& bolt = *Lightning::CreateLightning(3, &from, &to, {0.2f, 0.4f, 1, 1});
    bolt.frequency = 0;  // never re-drawn: the offsets stay as created, zero
    RunFrame();

    const engine::LineRenderer& line = *bolt.line;
    // Three bends and two ends make five points; over a length of 4 they stand 1 apart, at x = 0,
    // 1, 2, 3 and 4.
    ASSERT_EQ(line.positionCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(line.GetPosition(i), Vector3(static_cast<float>(i), 0, 0)) << i;
    EXPECT_EQ(bolt.bendPoint.size(), 3u);
    EXPECT_EQ(line.sortingLayerName(), bolt.sortingLayer);
    // It reads at phone size: a glow of the bolt's colour at least a quarter of a cell (0.7)
    // wide, under a narrower core along the same path that is lighter than the colour.
    EXPECT_EQ(glm::vec3(line.startColor), glm::vec3(0.2f, 0.4f, 1));
    EXPECT_GE(line.startWidth, 0.7f / 4);
    ASSERT_TRUE(bolt.core);
    const engine::LineRenderer& core = *bolt.core;
    EXPECT_EQ(core.points(), line.points());
    EXPECT_LT(core.startWidth, line.startWidth);
    // The bolt's channels sum to 1.6, so the core must sum to more than 2.5 out of 3. Blue is full
    // already; the rise has to come from red and green.
    EXPECT_GT(core.startColor.r + core.startColor.g + core.startColor.b, 0.2f + 0.4f + 1 + 0.9f);
    EXPECT_EQ(core.startColor.a, 1.0f);
    EXPECT_GT(core.sortingOrder, line.sortingOrder) << "the core is drawn over its glow";
    EXPECT_EQ(bolt.gameObject().parent(), Slots()) << "it goes with the board";
    EXPECT_FLOAT_EQ(bolt.distance, 4);
}

TEST_F(Effects, ABoltWandersAtMostATenthOfItsLengthThreeTimesASecond) {
    GameObject& from = Marker("From", {-2, 1, 0});
    GameObject& to = Marker("To", {2, 1, 0});
    Lightning& bolt = *Lightning::CreateLightning(3, &from, &to, engine::Color(1.0f));
    std::set<std::vector<float>> shapes;
    float largest = 0;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        std::vector<float> shape;
        for (const Vector3& p : bolt.bendPoint) {
            // The ends are 4 apart, so a tenth is 0.4; the small extra absorbs float rounding.
            EXPECT_LE(std::abs(p.x), 0.4f + 1e-6f);
            EXPECT_LE(std::abs(p.y), 0.4f + 1e-6f);
            EXPECT_EQ(p.z, 0);
            largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
            shape.insert(shape.end(), {p.x, p.y});
        }
        shapes.insert(shape);
    }
    EXPECT_GT(largest, 0.2f) << "the bends do move";
    // Sixty frames are one second, in which three shapes fall due; a fourth is allowed because the
    // second need not begin on a change.
    EXPECT_GE(shapes.size(), 3u);
    EXPECT_LE(shapes.size(), 4u) << "one second at three shapes a second";
    // A bend point sits on its share of the straight line plus its offset.
    const engine::LineRenderer& line = *bolt.line;
    // Point 0 is the source, so point i takes offset i - 1. Point 2 of five is the middle of the
    // line, (0, 1, 0).
    EXPECT_EQ(line.GetPosition(2), Vector3(0, 1, 0) + bolt.bendPoint[1]);
}

struct EndCase {
    const char* name;
    bool source;  // the source goes, else the target
    bool hide;    // hidden rather than destroyed
};

TEST_F(Effects, ABoltWhoseEndGoesFadesOutInPlaceOnce) {
    for (const EndCase& c : {EndCase{"target destroyed", false, false}, EndCase{"source destroyed", true, false},
                             EndCase{"target hidden", false, true}}) {
        SCOPED_TRACE(c.name);
        GameObject& from = Marker("From", {0, 0, 0});
        GameObject& to = Marker("To", {1, 1, 0});
        Lightning& bolt = *Lightning::CreateLightning(2, &from, &to, engine::Color(1.0f));
        engine::Ref<Lightning> ref(bolt);
        RunFrames(2);
        GameObject& gone = c.source ? from : to;
        GameObject& stays = c.source ? to : from;
        if (c.hide) gone.SetActive(false);
        else scene().Destroy(&gone);  // gone at the end of this frame, seen by the next
        RunFrames(2);
        ASSERT_TRUE(bolt.destroing);
        const auto* animation = bolt.GetComponent<engine::Animation>();
        EXPECT_TRUE(animation->IsPlaying("LightningFadeOut"));
        // The end that is left jumps away: a bolt still following it would show in `a` or `b`
        // below.
        stays.transform().SetPosition({5, 5, 0});

        // The fade is never restarted: the bolt goes once its clip has played.
        const float fade = animation->GetLength("LightningFadeOut");
        int frames = 0;
        // `bolt` is a plain reference, valid only while `ref` holds, so it is read before the
        // frame that may destroy it. The cap of 120 frames stops a bolt that never ends from
        // hanging the test.
        while (ref && frames < 120) {
            EXPECT_EQ(bolt.a, Vector3(0, 0, 0)) << "the ends stay where they were";
            EXPECT_EQ(bolt.b, Vector3(1, 1, 0));
            // A fade started again on each frame would pile up routines.
            EXPECT_LE(bolt.routineCount(), 1u);
            RunFrame();
            ++frames;
        }
        EXPECT_FALSE(ref);
        // The clip's length in frames, rounded up, with three to spare: 0.25 s, for instance,
        // would allow 15 + 3 = 18.
        EXPECT_LE(frames, static_cast<int>(std::ceil(fade * 60)) + 3);
        // A hidden end still exists and has to be destroyed here, while one already destroyed must
        // not be touched again. The frame below completes the clean-up before the next case makes
        // new markers.
        if (c.hide) scene().Destroy(&gone);
        scene().Destroy(&stays);
        RunFrame();
    }
}

TEST_F(Effects, AFadingBoltThinsAndDimsWithItsClip) {
    GameObject& from = Marker("From", {0, 0, 0});
    GameObject& to = Marker("To", {1, 0, 0});
    Lightning& bolt = *Lightning::CreateLightning(2, &from, &to, {1, 1, 1, 1});
    RunFrame();
    const engine::LineRenderer& line = *bolt.line;
    // A copy, since `line` refers to the live renderer whose width shrinks during the fade.
    const float width = line.startWidth;
    ASSERT_GT(width, 0);
    scene().Destroy(&to);
    RunFrames(7);  // about halfway through the fade
    EXPECT_GT(line.startColor.a, 0.1f);
    EXPECT_LT(line.startColor.a, 0.9f);
    EXPECT_LT(line.startWidth, width);
}

// ---- ParticleEffect ----

GameObject& Burst(engine::Scene& scene, float duration, float lifetime, bool kill = true) {
    // ParticleEffect hands its layer and order to the burst on the first frame and, with
    // `killAfterLifetime` set, removes the object after `duration` plus `startLifetime`. Callers
    // may therefore still set a parent before they run a frame.
    GameObject& o = scene.CreateObject("Crush");
    ParticleBurst& burst = o.AddComponent<ParticleBurst>();
    burst.duration = duration;
    burst.startLifetime = lifetime;
    ParticleEffect& effect = o.AddComponent<ParticleEffect>();
    effect.sortingLayer = "Foreground";
    effect.sortingOrder = 7;
    effect.killAfterLifetime = kill;
    return o;
}

TEST_F(Effects, ABurstIsRemovedOnceItsLastParticleIsGoneInGameTime) {
    GameObject& o = Burst(scene(), 1, 0.5f);
    engine::Ref<GameObject> ref(o);
    RunFrame();
    // Measured on the game clock, which the pause below does not advance; the life is 1 + 0.5 =
    // 1.5 s.
    const double start = scene().time().timePrecise();
    const ParticleBurst& burst = *o.GetComponent<ParticleBurst>();
    EXPECT_EQ(burst.sortingLayerName(), "Foreground");
    EXPECT_EQ(burst.sortingOrder, 7);
    EXPECT_EQ(o.parent(), Slots()) << "a root effect goes with the board";

    scene().time().SetTimeScale(0);
    // Twice the burst's life in frames with game time stopped: an effect that counted frames would
    // be gone by now.
    RunSeconds(3);
    EXPECT_TRUE(ref) << "a paused game holds it";
    scene().time().SetTimeScale(1);
    // Just short of 1.5 s it must still be there, and within ten more frames it must be gone.
    RunSeconds(1.45);
    EXPECT_TRUE(ref);
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 10));
    EXPECT_NEAR(scene().time().timePrecise() - start, 1.5, 2.0 / 60);
}

TEST_F(Effects, AKeptBurstStaysUntilTheBoardGoesAndAChildKeepsItsParent) {
    engine::Ref<GameObject> kept(Burst(scene(), 0.1f, 0.1f, false));
    GameObject& holder = scene().CreateObject("Holder");
    GameObject& child = Burst(scene(), 0.1f, 0.1f);
    // Done before the first frame, so the effect finds a parent and is not moved under Slots.
    child.SetParent(&holder);
    RunSeconds(1);
    EXPECT_TRUE(kept);
    ASSERT_EQ(kept->parent(), Slots());
    // The kept burst has outlived its 0.2 s and does not end on its own; it goes only as a child
    // of Slots. The frame after completes the destruction.
    board().RemoveField();
    RunFrame();
    EXPECT_FALSE(kept);
    EXPECT_TRUE(holder.children().empty()) << "the child burst ended under its own parent";
}

TEST_F(Effects, EveryEffectTemplateBurstsAndCleansUp) {
    std::vector<std::string> names = {"BlockCrush", "BranchCrush",     "WeedCrush",      "JellyCrush",
                                      "StoneCrush", "SimpleBombBlast", "CrossBombBlast", "ColorBombBlast"};
    // One crush per colour, taken from the game's own list so that an added colour is tested too.
    for (const std::string& colour : FieldAssistant::chipTypes) names.push_back("SimpleChipCrush" + colour);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        GameObject& o = ContentAssistant::main()->GetItem(name, {1, 1, 0});
        engine::Ref<GameObject> ref(o);
        RunFrame();
        const ParticleBurst* burst = o.GetComponent<ParticleBurst>();
        ASSERT_NE(burst, nullptr);
        ASSERT_NE(o.GetComponent<ParticleEffect>(), nullptr);
        EXPECT_TRUE(burst->isPlaying());
        EXPECT_EQ(burst->sortingLayerName(), "Effects");
        EXPECT_FALSE(burst->Particles().empty());
        const double life = static_cast<double>(burst->duration) + burst->startLifetime;
        EXPECT_LE(life, 1.5) << "a crush is over quickly";
        // Life in frames plus three to spare; the longest life allowed, 1.5 s, gives 90 + 3 = 93.
        ASSERT_TRUE(RunUntil([&] { return !ref; }, static_cast<int>(life * 60) + 3));
    }
}

TEST_F(Effects, AClearedPieceBurstsIntoShardsOfItsColourAndItsLayerFollowsTheFlight) {
    // A stand-in for a piece's part drawn apart from its picture: it must fly in front too.
    Chip& piece = *ChipAt(0, 0);
    GameObject& glow = scene().CreateObject("Glow", &piece.gameObject());
    glow.AddComponent<engine::TrailRenderer>();
    SetSortingLayer& layer = glow.AddComponent<SetSortingLayer>();
    layer.type = SortingLayerType::Trail;
    layer.sortingLayerName = "Chips";
    RunFrame();
    // The starting layer is confirmed first, or the change to Foreground below would prove
    // nothing.
    ASSERT_EQ(glow.GetComponent<engine::TrailRenderer>()->sortingLayerName(), "Chips");

    piece.DestroyChip();
    // The shards are named after the piece's colour and are found with no frame run in between, so
    // DestroyChip has to make them at once.
    GameObject* shards = scene().Find("SimpleChipCrush" + FieldAssistant::chipTypes[static_cast<size_t>(piece.id)]);
    ASSERT_NE(shards, nullptr);
    EXPECT_LT(glm::distance(shards->transform().position(), SlotAt(0, 0)->transform().position()), 1e-5f);
    RunSeconds(0.2);
    EXPECT_EQ(glow.GetComponent<engine::TrailRenderer>()->sortingLayerName(), "Foreground");
    // The component's own name has to change with the renderer, because a later Refresh applies
    // that name.
    EXPECT_EQ(layer.sortingLayerName, "Foreground");
}

// ---- ScoreBubble ----

TEST_F(Effects, ABubbleShowsItsPointsInItsColourWhereThePieceStoodUntilItsClipEnds) {
    // Puts in a piece of colour id 2, so that the expected text colour is fixed whatever the
    // pattern held there.
    RemoveChip(1, 1);
    Chip& blue = *board().GetNewSimpleChip(1, 1, SlotAt(1, 1)->transform().position(), 2);
    ASSERT_TRUE(RunUntilRest());
    blue.SetScore(1);
    GameObject* object = scene().Find("ScoreBubble");
    ASSERT_NE(object, nullptr);
    engine::Ref<GameObject> ref(*object);
    ScoreBubble& bubble = *object->GetComponent<ScoreBubble>();
    EXPECT_EQ(bubble.colorID, 2);
    // SetScore(1) comes out as 10 points.
    EXPECT_EQ(bubble.score, 10);
    RunFrame();

    const engine::TextRenderer& label = *bubble.text;
    EXPECT_EQ(label.text, "10");
    EXPECT_EQ(label.color, engine::Color(0.3f, 0.8f, 1.0f, 1.0f));
    EXPECT_EQ(object->parent(), Slots());
    EXPECT_LT(glm::distance(object->transform().position(), blue.transform().position()), 1e-5f)
        << "re-parented in place";
    ASSERT_TRUE(bubble.animationc);
    const float life = bubble.animationc->GetLength("ScoreBubble");
    EXPECT_GT(life, 0.3f);
    // Stops 0.1 s before the clip ends, when bubble and label can still be read; the 12 frames
    // below, 0.2 s, cover the rest and the removal.
    RunSeconds(life - 0.1f);
    EXPECT_TRUE(ref);
    EXPECT_GT(label.transform().position().y, blue.transform().position().y) << "it rises";
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 12));
}

// ---- RandomSprite ----

TEST_F(Effects, ARandomSpriteDrawsItsPictureOnceAndRemovesItself) {
    const std::vector<std::string> pictures = {"Branch", "Weed", "Stone"};
    // The expected draws are made first and the seed is then set again, so the sprites repeat
    // them. This holds only while each sprite makes one draw, in order of creation, and nothing
    // else draws in between.
    engine::Random::Seed(7);
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i) expected.push_back(engine::Random::Range(0, 3));
    ASSERT_EQ(std::set<int>(expected.begin(), expected.end()).size(), 3u) << "the seed should reach every picture";

    engine::Random::Seed(7);
    std::vector<engine::SpriteRenderer*> sprites;
    for (int i = 0; i < 12; ++i) {
        GameObject& o = scene().CreateObject("Leaf");
        sprites.push_back(&o.AddComponent<engine::SpriteRenderer>());
        o.AddComponent<RandomSprite>().sprites = pictures;
    }
    RunFrame();
    for (size_t i = 0; i < sprites.size(); ++i) {
        EXPECT_EQ(sprites[i]->sprite, pictures[static_cast<size_t>(expected[i])]) << i;
        EXPECT_EQ(sprites[i]->gameObject().GetComponent<RandomSprite>(), nullptr) << "removed after its first frame";
    }
    RunFrames(5);
    EXPECT_EQ(sprites[0]->sprite, pictures[static_cast<size_t>(expected[0])]) << "drawn once";

    // With no pictures to choose from, the component reports one error and leaves the renderer's
    // sprite alone.
    GameObject& bare = scene().CreateObject("Bare");
    bare.AddComponent<engine::SpriteRenderer>().sprite = "Weed";
    bare.AddComponent<RandomSprite>();
    RunFrame();
    const auto errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no pictures"), std::string::npos) << errors[0];
    EXPECT_EQ(bare.GetComponent<engine::SpriteRenderer>()->sprite, "Weed");
}

// ---- SetSortingLayer ----

TEST_F(Effects, SetSortingLayerMovesTheRendererOfItsType) {
    // Each row gives a type and the layer expected on the three renderers: only the matching one
    // leaves Default. The value 7 matches none of them, so nothing moves.
    struct Case {
        SortingLayerType type;
        const char* sprite;
        const char* burst;
        const char* trail;
    };
    const Case cases[] = {
        {SortingLayerType::Mesh, "UI", "Default", "Default"},
        {SortingLayerType::Particle, "Default", "UI", "Default"},
        {SortingLayerType::Trail, "Default", "Default", "UI"},
        {static_cast<SortingLayerType>(7), "Default", "Default", "Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        GameObject& o = scene().CreateObject("Layered");
        // The burst first: a mesh is the object's own picture, whatever order renderers come in.
        auto& burst = o.AddComponent<ParticleBurst>();
        auto& trail = o.AddComponent<engine::TrailRenderer>();
        auto& sprite = o.AddComponent<engine::SpriteRenderer>();
        SetSortingLayer& layer = o.AddComponent<SetSortingLayer>();
        layer.type = c.type;
        layer.sortingLayerName = "UI";
        layer.sortingOrder = 3;
        RunFrame();
        EXPECT_EQ(sprite.sortingLayerName(), c.sprite);
        EXPECT_EQ(burst.sortingLayerName(), c.burst);
        EXPECT_EQ(trail.sortingLayerName(), c.trail);

        layer.sortingLayerName = "Effects";
        layer.Refresh();
        // Each comparison counts as 0 or 1, so the sum says how many renderers moved.
        const int moved = (sprite.sortingLayerName() == "Effects") + (burst.sortingLayerName() == "Effects") +
                          (trail.sortingLayerName() == "Effects");
        EXPECT_EQ(moved, c.type == static_cast<SortingLayerType>(7) ? 0 : 1) << "Refresh applies the new name";
        scene().Destroy(&o);
    }
}

// ---- Bombs ----

TEST_F(Effects, EveryBombsBumpEndsSoItsBlastCompletesAndItsObjectGoes) {
    struct Case {
        Powerup kind;
        const char* clip;
        const char* blast;
    };
    for (const Case& c : {Case{Powerup::SimpleBomb, "SimpleBump", "SimpleBombBlast"},
                          Case{Powerup::CrossBomb, "CrossBump", "CrossBombBlast"},
                          Case{Powerup::ColorBomb, "ColorBump", "ColorBombBlast"}}) {
        SCOPED_TRACE(c.clip);
        // A new board for each kind, so an earlier blast leaves no gaps behind.
        Build(Still(5, 5));
        Chip* bomb = board().AddPowerup(2, 2, c.kind);
        ASSERT_TRUE(RunUntilRest());
        session().EventCounter();
        engine::Ref<Chip> ref(*bomb);
        const auto* animation = bomb->GetComponent<engine::Animation>();
        ASSERT_TRUE(animation->HasClip(c.clip));
        bomb->DestroyChip();
        EXPECT_TRUE(animation->IsPlaying(c.clip));
        ASSERT_TRUE(RunUntil([&] { return scene().Find(c.blast) != nullptr; }, 60)) << "the blast flashes";
        ASSERT_TRUE(RunUntil([&] { return !ref; }, 60)) << "the clip ended and the bomb went";
        EXPECT_TRUE(RunUntilRest());
    }

    // And the clip of every colour's template ends on its own.
    for (const char* kind : {"SimpleBomb", "CrossBomb", "ColorBomb"})
        for (const std::string& colour : FieldAssistant::chipTypes) {
            SCOPED_TRACE(kind + colour);
            GameObject& bomb = ContentAssistant::main()->GetItem(kind + colour, {0, 5, 0});
            auto& animation = *bomb.GetComponent<engine::Animation>();
            // Drops the four letters of "Bomb" and adds "Bump": "SimpleBomb" becomes "SimpleBump".
            const std::string clip = std::string(kind).substr(0, std::string(kind).size() - 4) + "Bump";
            ASSERT_TRUE(animation.Play(clip));
            // Two frames past the end are enough for a clip that stops; a looping one would still
            // be playing.
            RunSeconds(animation.GetLength(clip) + 2.0 / 60);
            EXPECT_FALSE(animation.isPlaying());
            scene().Destroy(&bomb);
        }
}

}  // namespace
