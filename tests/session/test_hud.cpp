/*
 * Exercises the on-screen displays of a level: timer, counters, score bar, stars, and masks that
 * show or hide their children. HudTest supplies the session, shop and current level these read; a
 * test changes that data, then either runs frames or calls Reshow, depending on when the component
 * under test looks at it. Some follow the session each frame, some read the level only when shown,
 * and others look again at fixed intervals of game or real time. The later fixtures repeat the
 * piece counts on a built board and the time warning in a running game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/LevelProfile.hpp"
#include "content/AudioContent.hpp"
#include "menus/Shop.hpp"
#include "pieces/Block.hpp"
#include "pieces/Branch.hpp"
#include "board/Jelly.hpp"
#include "pieces/Weed.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/Time.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Slider.hpp"
#include "session/AudioAssistant.hpp"
#include "session/HudCounters.hpp"
#include "session/HudMasks.hpp"
#include "session/ScoreBar.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/GameFixture.hpp"
#include "tests/common/SceneFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

namespace {

struct TimerFormatCase {
    float t;
    const char* text;
};

TEST(TimerFormat, WholeMinutesAndSecondsWithTwoDigitsAtLeast) {
    // Seconds are cut, not rounded: 119.999 gives 1 minute and 59 seconds, not 02:00. Minutes are
    // not wrapped into hours, so 6000 / 60 gives 100 and takes three digits, and negative zero
    // must not print a sign.
    const TimerFormatCase cases[] = {
        {0, "00:00"},    {59.99f, "00:59"}, {60, "01:00"},  {75.9f, "01:15"},      {5, "00:05"},
        {600, "10:00"},  {6000, "100:00"},  {119.999f, "01:59"}, {3599.5f, "59:59"}, {9.5f, "00:09"}, {-0.0f, "00:00"},
    };
    for (const TimerFormatCase& c : cases) EXPECT_EQ(Timer::ToTimerFormat(c.t), c.text) << "t = " << c.t;
}

// Lowers the session's time left each frame by the frame's game time, as the
// time limit does; the timer reads nothing else.
class Countdown : public engine::Component {
protected:
    void OnUpdate() override {
        // deltaTime is game time, so the countdown stops at time scale 0. Nothing holds it at
        // zero, and the timer test needs it to run on to -3.
        if (SessionAssistant* s = SessionAssistant::main()) s->AddTime(-(time().deltaTime()));
    }
};

// Listed as a base class ahead of the scene fixture, so these members are constructed before the
// scene and destroyed after it. Components that still refer to them while the scene is torn down
// find them alive; as plain members of HudTest they would die first.
struct HudServices {
    engine::MemoryPreferences preferences;
    LevelProfile level;
};

// A scene with the services, the sound player, a session and a shop, and a
// current level; the components under test go on objects of their own.
class HudTest : protected HudServices, public testing_support::SceneTest {
protected:
    HudTest() {
        AddServices(preferences);
        SetUpAudio(scene().CreateObject("Audio").AddComponent<AudioAssistant>());
        session = &scene().CreateObject("Session").AddComponent<SessionAssistant>();
        shop = &scene().CreateObject("Shop").AddComponent<Shop>();
        // Seven items, numbered 0 to 6, with a price field of 50 and no stock; the mask tests
        // change the stock of single items.
        shop->NumberItem.assign(7, Item{50, 0});
        // The saved best score is looked up by this number, hence the key Best_Score_7 in the
        // tests below.
        level.level = 7;
        LevelProfile::SetMain(&level);
    }
    // The current level is a global pointer to a member of this fixture, so it is cleared before
    // that member is destroyed and cannot reach into the next test.
    ~HudTest() override { LevelProfile::SetMain(nullptr); }

    // A labelled component on an object of its own.
    template <class T>
    T& Labelled(const char* name, engine::GameObject* parent = nullptr) {
        engine::GameObject& o = scene().CreateObject(name, parent);
        // The text goes on first because some components write their label as soon as they are
        // added, and tests read it without running a frame.
        o.AddComponent<engine::Text>();
        return o.AddComponent<T>();
    }
    static std::string TextOf(const engine::Component& c) { return c.gameObject().GetComponent<engine::Text>()->text; }
    // As a panel is shown again: hidden, then shown.
    static void Reshow(engine::Component& c) {
        // Components that read their settings only when shown need this after a test changes a
        // field or the level. It toggles the whole object, so other components on it are shown
        // afresh too.
        c.gameObject().SetActive(false);
        c.gameObject().SetActive(true);
    }
    // Real time, which goes on at time scale 0, in double precision so that intervals can be
    // compared to within 1e-4 s.
    double Now() { return scene().time().realtimePrecise(); }
    // Counts from the start of the test and is never reset, so the expected numbers below are
    // running totals.
    size_t Beeps() { return backend().audio().CountOf("TimeWarrning"); }

    SessionAssistant* session = nullptr;
    Shop* shop = nullptr;
};

// ---- Timer ----

TEST_F(HudTest, TheTimerBeepsOnceASecondThroughTheLastTenSeconds) {
    level.limitation = Limitation::Time;
    session->SetTimeLeft(12);
    scene().CreateObject("Clock").AddComponent<Countdown>();
    Timer& timer = Labelled<Timer>("Timer");
    RunFrame();
    EXPECT_EQ(TextOf(timer), "00:11") << "12 s less one frame";

    std::vector<float> beepsAt;  // time left at each beep
    std::vector<uint64_t> beepFrames;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Notes the time left and the frame of each new beep. Two beeps in one frame would
            // both be noted, and their distance of 0 frames would fail the spacing check below.
            while (beepsAt.size() < Beeps()) {
                beepsAt.push_back(session->timeLeft());
                beepFrames.push_back(scene().time().frameCount());
            }
            // Runs 3 s past zero, long enough for surplus beeps to show up in the count. From 12 s
            // down to -3 takes 15 s, inside the limit of 1200 frames or 20 s.
            return session->timeLeft() < -3;
        },
        60 * 20));
    // If the first beep falls at 9.95 s, the others follow at 8.95 and so on down to 0.95, which
    // makes ten; the next would fall at -0.05, when the time is out.
    ASSERT_EQ(beepsAt.size(), 10u) << "one a second from 10 s down to 0, none after";
    EXPECT_LE(beepsAt.front(), 10.0f);
    EXPECT_GT(beepsAt.front(), 9.8f) << "the wait for ten seconds looks every tenth of a second";
    EXPECT_GT(beepsAt.back(), 0.0f);
    for (size_t i = 1; i < beepFrames.size(); ++i) EXPECT_NEAR(double(beepFrames[i] - beepFrames[i - 1]), 60, 1);
    EXPECT_EQ(TextOf(timer), "00:00") << "time below zero reads as zero";
}

TEST_F(HudTest, TheWarningGoesOnThroughExtraTimeStopsWhenHiddenAndWaitsForGameTime) {
    level.limitation = Limitation::Time;
    // No Countdown is added in this test, so the time left stays at whatever value was last set
    // while the beeps go on.
    session->SetTimeLeft(5);
    Timer& timer = Labelled<Timer>("Timer");
    RunSeconds(0.5);
    ASSERT_EQ(Beeps(), 1u);

    session->SetTimeLeft(20);  // bought extra time while it beeps
    RunSeconds(3);
    // The first beep came within the first half second, and three more fall due during the next 3
    // s, though 20 s is above the threshold of ten.
    EXPECT_EQ(Beeps(), 4u) << "once begun, it beeps until the time is out";

    Reshow(timer);  // shown afresh, it waits for ten seconds again
    RunSeconds(3);
    EXPECT_EQ(Beeps(), 4u);

    session->SetTimeLeft(8);
    RunSeconds(0.5);
    EXPECT_EQ(Beeps(), 5u);
    scene().time().SetTimeScale(0);
    RunSeconds(3);
    EXPECT_EQ(Beeps(), 5u) << "game time stands still, and so does the warning";
    scene().time().SetTimeScale(1);
    // Some 0.4 s of game time had passed since the last beep when the game was stopped. The next
    // is therefore due about 0.6 s from here and the one after at about 1.6 s, so 1.2 s holds
    // exactly one.
    RunSeconds(1.2);
    EXPECT_EQ(Beeps(), 6u) << "at speed 1 again it goes on";

    timer.gameObject().SetActive(false);
    RunSeconds(3);
    EXPECT_EQ(Beeps(), 6u) << "hidden, it is silent";
}

// ---- Session labels ----

TEST_F(HudTest, PerFrameLabelsFollowTheSession) {
    // The setup helpers give references to the session's counters, so a test can put the session
    // into a state without playing up to it.
    SessionStateSetup::movesCount(*session) = 12;
    SessionStateSetup::targetSugarDropsCount(*session) = 3;
    MoveCounter& moves = Labelled<MoveCounter>("Moves");
    SugarCounter& sugar = Labelled<SugarCounter>("Sugar");
    RunFrame();
    EXPECT_EQ(TextOf(moves), "12");
    EXPECT_EQ(TextOf(sugar), "3");
    SessionStateSetup::movesCount(*session) = 0;
    SessionStateSetup::targetSugarDropsCount(*session) = 2;
    RunFrame();
    EXPECT_EQ(TextOf(moves), "0");
    EXPECT_EQ(TextOf(sugar), "2");
}

struct ScoreRun {
    int from, to;
    int frames;  // at most, at speed 1
};

// The shown score runs to the real one in whole steps and never passes it,
// upwards after points and downwards after a reset of a shown counter.
TEST_F(HudTest, TheScoreCounterRunsToTheScoreInWholeStepsWithoutPassingIt) {
    // The last run checks the smallest difference: a step worked out as a share of what is left
    // must not be cut down to 0, so 1 has to be reached in a single frame.
    for (const ScoreRun run : {ScoreRun{100, 160, 60}, ScoreRun{160, 0, 180}, ScoreRun{0, 1, 1}}) {
        SCOPED_TRACE(std::to_string(run.from) + " -> " + std::to_string(run.to));
        SessionStateSetup::score(*session) = run.from;
        // Each run gets a new counter, since the first check is that a counter shown at 100 or 160
        // does not begin from 0.
        ScoreCounter& counter = Labelled<ScoreCounter>("Score");
        RunFrame();
        ASSERT_EQ(TextOf(counter), std::to_string(run.from)) << "shown mid-level, it starts at the score";
        SessionStateSetup::score(*session) = run.to;
        std::vector<int> shown;
        // Stops at the first frame that shows the target. Each recorded value must then differ
        // from the one before, so a frame in which the number stands still is a failure.
        for (int frame = 0; frame < run.frames && (shown.empty() || shown.back() != run.to); ++frame) {
            RunFrame();
            shown.push_back(std::stoi(TextOf(counter)));
        }
        ASSERT_EQ(shown.back(), run.to) << "within " << run.frames << " frames";
        int previous = run.from;
        for (int v : shown) {
            if (run.to > run.from) {
                EXPECT_GT(v, previous);
                EXPECT_LE(v, run.to);
            } else {
                EXPECT_LT(v, previous);
                EXPECT_GE(v, run.to);
            }
            previous = v;
        }
        // The run from 0 to 1 has no room for steps between, so only longer distances are checked
        // for them.
        if (std::abs(run.to - run.from) > 10) {
            EXPECT_GT(shown.size(), 3u) << "a jump is shown as a run, not at once";
        }
        scene().Destroy(&counter.gameObject());
    }
}

TEST_F(HudTest, TheScoreBarIsFullAtTheThirdStarAndStartsAtTheScoreWhenShown) {
    level.thirdStarScore = 300;
    // 150 of the 300 points needed for the third star puts the slider at 0.5 from its first frame.
    SessionStateSetup::score(*session) = 150;
    auto& object = scene().CreateObject("Bar");
    engine::Slider& slider = object.AddComponent<engine::Slider>();
    ScoreBar& bar = object.AddComponent<ScoreBar>();
    RunFrame();
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);

    SessionStateSetup::score(*session) = 450;
    float last = slider.value();
    ASSERT_TRUE(RunUntil(
        [&] {
            EXPECT_GE(slider.value(), last);
            last = slider.value();
            // The bar's own running value goes on to the full 450 although the slider stops at 1;
            // 450 / 300 would be 1.5.
            return bar.current == 450;
        },
        60 * 20));
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);

    level.thirdStarScore = 0;  // nothing to measure against: empty, not NaN
    Reshow(bar);
    RunFrame();
    EXPECT_EQ(slider.value(), 0.0f);
}

// ---- Labels of the current level ----

TEST_F(HudTest, LevelLabelsShowTheLevelCurrentWhenShown) {
    level.firstStarScore = 1500;
    preferences.SetInt("Best_Score_7", 2400);
    LevelCounter& number = Labelled<LevelCounter>("Level");
    TargetScoreCounter& goal = Labelled<TargetScoreCounter>("Goal");
    BestScoreCounter& best = Labelled<BestScoreCounter>("Best");
    EXPECT_EQ(TextOf(number), "Level 7");
    EXPECT_EQ(TextOf(goal), "1500");
    EXPECT_EQ(TextOf(best), "2400");

    LevelProfile next;
    // Only the number is set, so the goal of 100 expected below is the default first star score of
    // a profile.
    next.level = 8;
    LevelProfile::SetMain(&next);
    RunFrame();
    EXPECT_EQ(TextOf(number), "Level 7") << "set when shown, not each frame";
    for (engine::Component* c : std::initializer_list<engine::Component*>{&number, &goal, &best}) Reshow(*c);
    EXPECT_EQ(TextOf(number), "Level 8");
    EXPECT_EQ(TextOf(goal), "100");
    EXPECT_EQ(TextOf(best), "0") << "no saved best score";

    // Also has to happen before the local profile goes out of scope, as the current level would
    // otherwise point at a dead object.
    LevelProfile::SetMain(nullptr);
    for (engine::Component* c : std::initializer_list<engine::Component*>{&number, &best}) Reshow(*c);
    EXPECT_EQ(TextOf(number), "");
    EXPECT_EQ(TextOf(best), "");
}

struct DescriptionCase {
    FieldTarget target;
    Limitation limitation;
    const char* text;
};

TEST_F(HudTest, TheTargetDescriptionNamesTheGoalAndTheLimit) {
    level.firstStarScore = 1500;
    level.moveCount = 25;
    level.duraction = 90;
    // The goal and the limit each supply one sentence. Only the score goal uses the first star
    // score, and the time limit is written as the timer writes it: 90 s becomes 01:30.
    const DescriptionCase cases[] = {
        {FieldTarget::Score, Limitation::Moves, "Score 1500 points. You have 25 moves."},
        {FieldTarget::Jelly, Limitation::Time, "Clear all the jelly. You have 01:30."},
        {FieldTarget::Block, Limitation::Moves, "Break all the blocks. You have 25 moves."},
        {FieldTarget::Color, Limitation::Time, "Clear as many pieces of each colour as the goal shows. You have 01:30."},
        {FieldTarget::SugarDrop, Limitation::Moves, "Bring all the sweets down. You have 25 moves."},
    };
    TargetDescriptionDisplay& display = Labelled<TargetDescriptionDisplay>("Description");
    for (const DescriptionCase& c : cases) {
        level.target = c.target;
        level.limitation = c.limitation;
        Reshow(display);
        EXPECT_EQ(TextOf(display), c.text);
    }
    LevelProfile::SetMain(nullptr);
    Reshow(display);
    EXPECT_EQ(TextOf(display), "");
}

// ---- Board counters ----

TEST_F(HudTest, JellyAndBlockCountersCountTheirOwnPiecesAtMostEveryThirdOfASecond) {
    std::vector<engine::GameObject*> jellies, blocks;
    for (int i = 0; i < 3; ++i) {
        jellies.push_back(&scene().CreateObject("Jelly"));
        jellies.back()->AddComponent<Jelly>();
    }
    for (int i = 0; i < 2; ++i) {
        blocks.push_back(&scene().CreateObject("Block"));
        blocks.back()->AddComponent<Block>();
    }
    scene().CreateObject("Branch").AddComponent<Branch>();
    scene().CreateObject("Weed").AddComponent<Weed>();
    // Gives the new pieces one frame at normal speed before the game is stopped.
    RunFrame();
    // Real time: the board counts go on while the game is paused.
    scene().time().SetTimeScale(0);

    JellyCounter& jellyCounter = Labelled<JellyCounter>("Jellies");
    BlockCounter& blockCounter = Labelled<BlockCounter>("Blocks");
    EXPECT_EQ(TextOf(jellyCounter), "3") << "counted at once when shown";
    EXPECT_EQ(TextOf(blockCounter), "2") << "branches and weeds are not blocks";
    const double shown = Now();

    // Destroyed after both counters have made their first count, so the labels can change only at
    // their next look.
    scene().Destroy(jellies[0]);
    scene().Destroy(blocks[0]);
    // Negative means that the lower number has not been seen yet; the condition below then records
    // only the first frame that shows it.
    double jellyAt = -1, blockAt = -1;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (jellyAt < 0 && TextOf(jellyCounter) == "2") jellyAt = Now() - shown;
            if (blockAt < 0 && TextOf(blockCounter) == "1") blockAt = Now() - shown;
            return jellyAt >= 0 && blockAt >= 0;
        },
        60));
    for (double at : {jellyAt, blockAt}) {
        // The new number must appear on the first frame at or after 0.3 s, so it may be late by
        // one frame of 1/60 s; the 1e-4 allows for rounding.
        EXPECT_GE(at, 0.3 - 1e-4);
        EXPECT_LE(at, 0.3 + 1.0 / 60 + 1e-4);
    }
}

// ---- Score bar notches and stars ----

struct NotchCase {
    StarType star;
    float x;
};

TEST_F(HudTest, NotchesMarkTheStarScoresAlongTheBar) {
    level.firstStarScore = 100;
    level.secondStarScore = 200;
    level.thirdStarScore = 400;
    auto& barObject = scene().CreateObject("Bar");
    barObject.AddComponent<engine::RectTransform>().sizeDelta = {800, 40};
    // The position is bar width x star score / third star score, less half the notch's own width:
    // 800 x 100 / 400 - 10 = 190, then 400 - 10 = 390 and 800 - 10 = 790.
    for (const NotchCase c : {NotchCase{StarType::First, 190}, NotchCase{StarType::Second, 390},
                              NotchCase{StarType::Third, 790}}) {
        auto& object = scene().CreateObject("Notch", &barObject);
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.sizeDelta = {20, 30};
        // The 55 has to be replaced by the worked-out position, while the 7 has to survive.
        rect.anchoredPosition = {55, 7};
        ScoreBarNotch& notch = object.AddComponent<ScoreBarNotch>();
        notch.star = c.star;
        Reshow(notch);
        EXPECT_FLOAT_EQ(rect.anchoredPosition.x, c.x) << "star " << int(c.star);
        EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 7) << "the height is kept";
    }
    level.thirdStarScore = 0;  // no scale: every notch at the start, not at NaN
    // The notch made last, for the third star. With its share taken as 0, only the half width of
    // 10 is left, which gives -10.
    ScoreBarNotch* last = barObject.children().back()->GetComponent<ScoreBarNotch>();
    Reshow(*last);
    EXPECT_FLOAT_EQ(last->rect->anchoredPosition.x, -10);
}

TEST_F(HudTest, AStarOnTheWinPanelFillsFromTheSavedBestScore) {
    level.firstStarScore = 100;
    level.secondStarScore = 200;
    level.thirdStarScore = 300;
    preferences.SetInt("Best_Score_7", 200);
    // With a score of 0, any star that fills can have been filled only by the saved best score.
    SessionStateSetup::score(*session) = 0;
    std::vector<ScoreStar*> stars;
    for (StarType type : {StarType::First, StarType::Second, StarType::Third}) {
        auto& object = scene().CreateObject("Star");
        object.AddComponent<engine::ImageGraphic>();
        ScoreStar& star = object.AddComponent<ScoreStar>();
        star.fullStar = "StarFull";
        star.emptyStar = "StarEmpty";
        star.starType = type;
        star.fromCurrentScore = false;
        // The star's settings are assigned after it was added, so it is shown again to begin from
        // the empty picture with those settings.
        Reshow(star);
        stars.push_back(&star);
    }
    auto picture = [](const ScoreStar* s) { return s->gameObject().GetComponent<engine::ImageGraphic>()->picture; };
    EXPECT_EQ(picture(stars[0]), "StarEmpty");
    // The win panel is shown over a stopped game: stars run on real time.
    scene().time().SetTimeScale(0);
    // The stars were shown together and look at the score at the same moments, so once the first
    // has filled, the other two have had their look as well.
    ASSERT_TRUE(RunUntil([&] { return stars[0]->filled; }, 60));
    EXPECT_EQ(picture(stars[0]), "StarFull");
    EXPECT_EQ(picture(stars[1]), "StarFull") << "a best score equal to the threshold is enough";
    EXPECT_EQ(picture(stars[2]), "StarEmpty");

    preferences.SetInt("Best_Score_7", 300);
    int frames = 0;
    // The comma expression adds one frame for each check that finds the star unfilled and then
    // yields false, so the count is the wait in frames; 30 of them are half a second.
    ASSERT_TRUE(RunUntil([&] { return stars[2]->filled || (++frames, false); }, 60));
    EXPECT_NEAR(frames, 30, 1) << "looked at again half a second after the last look";
    EXPECT_EQ(picture(stars[2]), "StarFull");

    // Falls below the threshold only after the star has filled. One second covers two further
    // looks, and neither may empty it.
    preferences.SetInt("Best_Score_7", 0);
    RunSeconds(1);
    EXPECT_EQ(picture(stars[2]), "StarFull") << "a filled star stays filled until shown again";
    Reshow(*stars[2]);
    EXPECT_EQ(picture(stars[2]), "StarEmpty");
    RunSeconds(1);
    EXPECT_EQ(picture(stars[2]), "StarEmpty");
}

// Stars read from the score fill as it passes their thresholds while the level is played
// and after a win; after a loss (a goal other than the score unmet) none does.
TEST_F(HudTest, StarsFromTheScoreAreEarnedOnlyByAWin) {
    level.firstStarScore = 100;
    level.secondStarScore = 200;
    level.thirdStarScore = 300;
    struct Case {
        const char* name;
        bool over, won;
        int filled;
    };
    // A score of 250 passes the thresholds of 100 and 200 but not 300, so two stars fill while
    // playing or after a win. After a loss the same score must fill none.
    for (const Case& c : {Case{"playing", false, false, 2}, Case{"lost", true, false, 0}, Case{"won", true, true, 2}}) {
        SessionStateSetup::score(*session) = 250;
        SessionStateSetup::limitationRoutineIsOver(*session) = c.over;
        session->SetReachedTheTarget(c.won);
        int filled = 0;
        for (StarType type : {StarType::First, StarType::Second, StarType::Third}) {
            auto& object = scene().CreateObject("Star");
            object.AddComponent<engine::ImageGraphic>();
            ScoreStar& star = object.AddComponent<ScoreStar>();
            star.starType = type;
            // Longer than the half second between looks, so the star has had its chance to fill.
            // Stars of earlier cases stay in the scene, but only this one's flag is counted.
            RunSeconds(1);
            filled += star.filled ? 1 : 0;
        }
        EXPECT_EQ(filled, c.filled) << c.name;
    }
}

// ---- Masks ----

class HudMaskTest : public HudTest {
protected:
    // A mask component with one child, the thing it shows or hides.
    template <class T>
    T& Mask(engine::GameObject*& child) {
        // The child is made before the mask is added, so it is already there when the mask first
        // looks for something to show or hide.
        auto& object = scene().CreateObject("Mask");
        child = &scene().CreateObject("Child", &object);
        return object.AddComponent<T>();
    }
};

TEST_F(HudMaskTest, TheColourBarShowsOnlyColoursLeftToClearOnColourLevels) {
    auto& object = scene().CreateObject("ColorBar");
    ModeMask& mask = object.AddComponent<ModeMask>();
    mask.visibleMask = {FieldTarget::Color};
    ColorTargetBar& bar = object.AddComponent<ColorTargetBar>();
    for (size_t i = 0; i < 6; ++i) {
        auto& item = scene().CreateObject("Item", &object);
        bar.items[i] = &item;
        bar.counters[i] = &scene().CreateObject("Count", &item).AddComponent<engine::Text>();
    }
    level.target = FieldTarget::Color;
    // A colour is shown while its count is above zero, so both 0 and -1 hide theirs. The text is
    // still written for hidden colours, which is why the loop below compares all six.
    SessionStateSetup::countOfEachTargetCount(*session) = {3, 0, -1, 5, 1, 2};
    Reshow(bar);
    RunFrame();
    const bool shown[] = {true, false, false, true, true, true};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(bar.items[i]->activeSelf(), shown[i]) << "colour " << i;
        EXPECT_EQ(bar.counters[i]->text, std::to_string(session->countOfEachTargetCount()[i]));
    }
    SessionStateSetup::countOfEachTargetCount(*session)[4] = 0;
    RunFrame();
    EXPECT_FALSE(bar.items[4]->activeSelf()) << "the last piece of a colour cleared";

    // The counts stay as they were, four of them above zero, so the items can be hidden only
    // because the goal is no longer colour.
    level.target = FieldTarget::Score;
    Reshow(bar);
    RunFrame();
    EXPECT_FALSE(bar.active);
    for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(bar.items[i]->activeSelf()) << "colour " << i;
}

struct ItemCase {
    ItemMask::ComparisonOperator mustBe;
    int stock;
    bool visible;
};

TEST_F(HudMaskTest, ItemMasksCompareTheStockWithTheirValue) {
    using Op = ItemMask::ComparisonOperator;
    // Read as stock, operator, value, with the value at 1. The stocks 0, 1 and 2 lie below, at and
    // above it for each operator, so Less is true only for 0 and EqualLess for 0 and 1. A number
    // that matches no listed operator hides the child.
    const ItemCase cases[] = {
        {Op::Less, 0, true},          {Op::Less, 1, false},         {Op::Less, 2, false},
        {Op::Greater, 0, false},      {Op::Greater, 1, false},      {Op::Greater, 2, true},
        {Op::Equal, 0, false},        {Op::Equal, 1, true},         {Op::Equal, 2, false},
        {Op::EqualLess, 0, true},     {Op::EqualLess, 1, true},     {Op::EqualLess, 2, false},
        {Op::EqualGreater, 0, false}, {Op::EqualGreater, 1, true},  {Op::EqualGreater, 2, true},
        {static_cast<Op>(7), 1, false},
    };
    engine::GameObject* child = nullptr;
    ItemMask& mask = Mask<ItemMask>(child);
    mask.itemID = 3;
    EXPECT_EQ(mask.value, 1);
    for (const ItemCase& c : cases) {
        mask.mustBe = c.mustBe;
        shop->NumberItem[3].CurrentNumber = c.stock;
        // The mask compares when it is shown, so the new operator and stock count only after this.
        Reshow(mask);
        EXPECT_EQ(child->activeSelf(), c.visible) << "operator " << int(c.mustBe) << ", stock " << c.stock;
    }
}

TEST_F(HudMaskTest, AnItemMaskLooksAgainAtItsFirstFrame) {
    engine::GameObject* buy = nullptr;
    ItemMask& mask = Mask<ItemMask>(buy);
    mask.itemID = 0;
    mask.mustBe = ItemMask::ComparisonOperator::Less;
    Reshow(mask);
    EXPECT_TRUE(buy->activeSelf()) << "out of stock: the buy button shows";
    shop->NumberItem[0].CurrentNumber = 5;  // the saved stock arrives before the first frame
    // The mask is not shown again here, so the change must come from its own second look: a stock
    // of 5 is no longer less than the default value of 1.
    RunFrame();
    EXPECT_FALSE(buy->activeSelf());
}

struct ModeCase {
    FieldTarget target;
    bool visible;
};
struct LimitCase {
    Limitation limitation;
    bool visible;
};

TEST_F(HudMaskTest, GoalAndLimitMasksShowTheirChildrenOnLevelsOfTheirLists) {
    engine::GameObject* goalChild = nullptr;
    engine::GameObject* limitChild = nullptr;
    ModeMask& goals = Mask<ModeMask>(goalChild);
    // Two goals in one list: the children show when the level's goal is any of those listed, not
    // only the first.
    goals.visibleMask = {FieldTarget::Jelly, FieldTarget::Block};
    LimitationMask& limits = Mask<LimitationMask>(limitChild);
    limits.visibleMask = {Limitation::Time};
    for (const ModeCase c : {ModeCase{FieldTarget::Score, false}, ModeCase{FieldTarget::Jelly, true},
                             ModeCase{FieldTarget::Block, true}, ModeCase{FieldTarget::Color, false},
                             ModeCase{FieldTarget::SugarDrop, false}}) {
        level.target = c.target;
        Reshow(goals);
        EXPECT_EQ(goalChild->activeSelf(), c.visible) << ToString(c.target);
    }
    for (const LimitCase c : {LimitCase{Limitation::Moves, false}, LimitCase{Limitation::Time, true}}) {
        level.limitation = c.limitation;
        Reshow(limits);
        EXPECT_EQ(limitChild->activeSelf(), c.visible) << ToString(c.limitation);
    }
    // A limit that is on the list was current just before, so the child is visible at this point
    // and has to be hidden by the missing level.
    LevelProfile::SetMain(nullptr);
    Reshow(limits);
    EXPECT_FALSE(limitChild->activeSelf()) << "no level: hidden";
}

}  // namespace

namespace {

class HudBoardTest : public testing_support::BoardTest {};

// The board's own pieces: weeds and branches are made from templates of their
// own and must not count as blocks.
TEST_F(HudBoardTest, TheBoardCountersCountTheBoardsJellyAndBlocksOnly) {
    // Digits place jelly or blocks, and the counters count pieces, not the sum of the digits:
    // jelly 1, 2 and 3 make three, blocks 1 and 3 make two. W and B stand in the same grid as the
    // blocks but must be left out.
    Build(R"({"width": 4, "height": 3, "jelly": ["1.2.", "....", "...3"], "block": ["1W..", "..B.", "3..."]})");
    auto& object = scene().CreateObject("Counters");
    object.AddComponent<engine::Text>();
    JellyCounter& jellies = object.AddComponent<JellyCounter>();
    auto& other = scene().CreateObject("Blocks");
    other.AddComponent<engine::Text>();
    BlockCounter& blocks = other.AddComponent<BlockCounter>();
    // No frame has run since the counters were added, so these numbers come from the count made
    // when they are first shown.
    EXPECT_EQ(jellies.count, 3);
    EXPECT_EQ(blocks.count, 2);
    EXPECT_EQ(object.GetComponent<engine::Text>()->text, "3");
    EXPECT_EQ(other.GetComponent<engine::Text>()->text, "2");
}

}  // namespace

namespace {

class HudGameTest : public testing_support::GameTest {};

// The play screen's own timer, over the session's own clock: silent until ten
// seconds are left, then one beep a second until the time is out.
TEST_F(HudGameTest, ThePlayScreenWarnsThroughTheLastTenSecondsOfATimeLevel) {
    // A limit of 14 s starts the level above the ten-second threshold, so there is a silent
    // stretch to check before the first beep.
    BuildGame({Level(R"({"width": 5, "height": 5, "limitation": "Time", "duraction": 14, "firstStarScore": 100000})")});
    StartLevel(1);
    ASSERT_GT(session().timeLeft(), 10.5f);
    ASSERT_EQ(audio().CountOf("TimeWarrning"), 0u);
    std::vector<float> beepsAt;
    std::vector<uint64_t> beepFrames;
    ASSERT_TRUE(RunUntil(
        [&] {
            while (beepsAt.size() < audio().CountOf("TimeWarrning")) {
                beepsAt.push_back(session().timeLeft());
                beepFrames.push_back(scene().time().frameCount());
            }
            // The session begins to wait when the time has run out, which the page checked below
            // confirms. Beeps are therefore collected up to that moment and not beyond it.
            return session().wait();
        },
        60 * 20));
    EXPECT_EQ(page(), "NoMoreTime");
    ASSERT_EQ(beepsAt.size(), 10u);
    EXPECT_LE(beepsAt.front(), 10.0f);
    // Slightly wider than in the timer test above, since here the time left is lowered by the
    // session itself and not by a test component.
    EXPECT_GT(beepsAt.front(), 9.7f);
    EXPECT_GT(beepsAt.back(), 0.0f);
    for (size_t i = 1; i < beepFrames.size(); ++i) EXPECT_NEAR(double(beepFrames[i] - beepFrames[i - 1]), 60, 1);
}

}  // namespace
