#include <string>
#include <utility>
#include <vector>

#include "content/BonusBanner.hpp"
#include "board/Colours.hpp"
#include "content/Screens.hpp"
#include "content/UiKit.hpp"
#include "menus/Shop.hpp"
#include "menus/BoosterButton.hpp"
#include "menus/Boosters.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/LayoutGroup.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/WorldViewport.hpp"
#include "session/HudCounters.hpp"
#include "session/HudMasks.hpp"
#include "session/ScoreBar.hpp"

using engine::GameObject;
using kit::Bottom;
using kit::Centre;
using kit::Place;
using kit::Top;

namespace {

// Canvas units from the bottom to the booster row's top, and from the top to the head-up plate's bottom.
constexpr float kBoosterRowTop = 48 + 200;
constexpr float kHudPlateBottom = 200 + 280;

constexpr const char* kColourNames[kColourCount] = {"Red", "Green", "Blue", "Yellow", "Purple", "Orange"};

// The score bar's stars: large enough to read on a phone, and drawn for the dark plate.
constexpr float kHudStar = 64;
constexpr const char* kHudEmptyStar = "StarHudEmpty";

// A colour goal's cells: the piece's picture with its count beside it, two to a row,
// the cells still to clear packed together and centred under the title.
constexpr float kColourCellWidth = 118, kColourCellHeight = 54, kColourIcon = 52;

// A box of the head-up display: a small title over a large number.
engine::Text& Counter(engine::Scene& scene, GameObject& box, const char* title, std::string name) {
    kit::Label(scene, box, "Title", title, kit::kSmall, kit::colour::kCream, Top({0, -18}, {240, 48}), false);
    return kit::Caption(scene, box, std::move(name), "0", kit::kLarge, Top({0, -70}, {240, 90}));
}

void LimitBox(engine::Scene& scene, GameObject& hud) {
    GameObject& box = kit::Node(scene, hud, "Limit", {{0, 0.5f}, {20, 0}, {250, 240}, {0, 0.5f}});
    // One of the two shows, by the level's limit.
    GameObject& moves = kit::Fill(scene, box, "Moves");
    moves.AddComponent<LimitationMask>().visibleMask = {Limitation::Moves};
    Counter(scene, moves, "Moves", "MovesCount").gameObject().AddComponent<MoveCounter>();
    GameObject& time = kit::Fill(scene, box, "Time");
    time.AddComponent<LimitationMask>().visibleMask = {Limitation::Time};
    Counter(scene, time, "Time", "TimeCount").gameObject().AddComponent<Timer>();
}

void ScoreBox(engine::Scene& scene, GameObject& hud) {
    GameObject& box = kit::Node(scene, hud, "Score", Centre({0, 0}, {450, 240}));
    kit::Label(scene, box, "Title", "Score", kit::kSmall, kit::colour::kCream, Top({0, -18}, {240, 48}), false);
    kit::Caption(scene, box, "ScoreCount", "0", kit::kLarge, Top({0, -62}, {300, 80}))
        .gameObject()
        .AddComponent<ScoreCounter>();
    // The bar sits low, clear of the score; its stars ride on it, so they never touch the number.
    GameObject& bar = kit::Node(scene, box, "ScoreBar", Bottom({0, 30}, {390, 40}));
    GameObject& back = kit::Fill(scene, bar, "Back");
    kit::Picture(back, "ScoreBarBack", kit::colour::kNight, true);
    GameObject& fill = kit::Fill(scene, bar, "Fill", 4);
    engine::ImageGraphic& fillImage = kit::Picture(fill, "ScoreBarFill", kit::colour::kGold, true);
    fillImage.fillMethod = engine::ImageGraphic::FillMethod::Horizontal;
    fillImage.SetFillAmount(0);
    // The bar shows the score; it is not a control.
    auto& slider = bar.AddComponent<engine::Slider>();
    slider.interactable = false;
    slider.fill = &fillImage;
    bar.AddComponent<ScoreBar>();
    // A notch at each star's score, with its star on it: a light outline on the dark plate
    // until the score reaches it, then gold.
    for (int i = 0; i < 3; ++i) {
        const float x = 390.0f * static_cast<float>(i + 1) / 3.0f;
        GameObject& notch =
            kit::Node(scene, bar, "Notch" + std::to_string(i), {{0, 0.5f}, {x - 5, 0}, {10, 48}, {0, 0.5f}});
        kit::Picture(notch, "ScoreBarNotch", kit::colour::kCream);
        notch.AddComponent<ScoreBarNotch>().star = static_cast<StarType>(i);
        ScoreStar& star =
            kit::Image(scene, notch, "Star", kHudEmptyStar, kit::colour::kCream, Centre({0, 0}, {kHudStar, kHudStar}))
                .gameObject()
                .AddComponent<ScoreStar>();
        star.fullStar = "Star";
        star.emptyStar = kHudEmptyStar;
        star.starType = static_cast<StarType>(i);
    }
}

void GoalBox(engine::Scene& scene, GameObject& hud) {
    GameObject& box = kit::Node(scene, hud, "Goal", {{1, 0.5f}, {-20, 0}, {250, 240}, {1, 0.5f}});
    kit::Label(scene, box, "Title", "Goal", kit::kSmall, kit::colour::kCream, Top({0, -18}, {240, 48}), false);
    // One goal shows, by the level's goal.
    auto goal = [&](const char* name, FieldTarget target) -> GameObject& {
        GameObject& group = kit::Fill(scene, box, name);
        group.AddComponent<ModeMask>().visibleMask = {target};
        return group;
    };
    auto iconGoal = [&](const char* name, FieldTarget target, const char* picture, const char* counter) -> GameObject& {
        GameObject& group = goal(name, target);
        kit::Image(scene, group, "Icon", picture, kit::colour::kViolet, {{0.5f, 1}, {-56, -70}, {90, 90}, {0.5f, 1}});
        return kit::Caption(scene, group, counter, "0", kit::kLarge, {{0.5f, 1}, {48, -70}, {130, 90}, {0.5f, 1}})
            .gameObject();
    };
    kit::Caption(scene, goal("ScoreGoal", FieldTarget::Score), "TargetScore", "0", kit::kLarge,
                 Top({0, -70}, {240, 90}))
        .gameObject()
        .AddComponent<TargetScoreCounter>();
    iconGoal("JellyGoal", FieldTarget::Jelly, "GoalJelly", "JellyCount").AddComponent<JellyCounter>();
    iconGoal("BlockGoal", FieldTarget::Block, "GoalBlock", "BlockCount").AddComponent<BlockCounter>();
    iconGoal("SugarGoal", FieldTarget::SugarDrop, "GoalSugar", "SugarCount").AddComponent<SugarCounter>();
    // Colour goals: an icon and a count per colour still to clear.
    GameObject& colours = goal("ColorGoal", FieldTarget::Color);
    ColorTargetBar& bar = colours.AddComponent<ColorTargetBar>();
    GameObject& grid = kit::Node(scene, colours, "Colors", Centre({0, -30}, {2 * kColourCellWidth, 170}));
    auto& layout = grid.AddComponent<engine::GridLayoutGroup>();
    layout.cellSize = {kColourCellWidth, kColourCellHeight};
    layout.spacing = {6, 4};
    layout.constraintCount = 2;
    layout.fitWidth = layout.fitHeight = true;
    for (int i = 0; i < kColourCount; ++i) {
        GameObject& item = kit::Node(scene, grid, std::string("Color") + kColourNames[i],
                                     {{0, 1}, {0, 0}, {kColourCellWidth, kColourCellHeight}, {0, 1}});
        kit::Image(scene, item, "Icon", std::string("SimpleChip") + kColourNames[i], kit::colour::kViolet,
                   {{0, 0.5f}, {0, 0}, {kColourIcon, kColourIcon}, {0, 0.5f}});
        bar.items[static_cast<size_t>(i)] = &item;
        engine::Text& count = kit::Caption(scene, item, "Count", "0", kit::kSmall,
                                           {{0, 0.5f}, {kColourIcon + 6, 0}, {kColourCellWidth - kColourIcon - 6, 48},
                                            {0, 0.5f}});
        count.alignment = engine::Text::Align::Left;
        bar.counters[static_cast<size_t>(i)] = &count;
    }
}

// The row of booster buttons; each shows its stock in a badge. The row hides
// the buttons the level's limit does not offer.
void BoosterRow(engine::Scene& scene, GameObject& panel, Shop& shop) {
    GameObject& plate = kit::Plate(scene, panel, "BoosterPlate", Bottom({0, 48}, {984, 200}));
    // The buttons the level offers stand together in the middle of the plate, however many there are.
    GameObject& row = kit::Node(scene, plate, "Boosters", Centre({0, 0}, {984, 170}));
    auto& layout = row.AddComponent<engine::HorizontalLayoutGroup>();
    layout.spacing = 24;
    layout.fitWidth = true;
    const std::vector<Limitation> any{Limitation::Moves, Limitation::Time};
    struct Booster {
        const char* name;
        const char* picture;
        int item;
        BoosterButtonType type;
        const char* value;
        std::vector<Limitation> mask;
    };
    const Booster boosters[] = {
        {"CutBooster", "BoosterCut", 2, BoosterButtonType::Page, "Cut", any},
        {"FreeBombsBooster", "BoosterFreeBombs", 3, BoosterButtonType::Message, "BoosterActivate", any},
        // The switch gives back a move: moves levels only.
        {"SwitchBooster", "BoosterSwitch", 4, BoosterButtonType::Page, "Switch", {Limitation::Moves}},
        {"ShakeBooster", "BoosterShake", 5, BoosterButtonType::Message, "BoosterActivate", any},
        {"FingerBooster", "BoosterFinger", 6, BoosterButtonType::Page, "Finger", any},
    };
    for (const Booster& booster : boosters) {
        engine::Button& button =
            kit::IconButton(scene, row, booster.name, booster.picture, {{0, 1}, {0, 0}, {170, 170}, {0, 1}});
        GameObject& object = button.gameObject();
        BoosterButton& b = object.AddComponent<BoosterButton>();
        b.boosterItemId = booster.item;
        b.type = booster.type;
        b.value = booster.value;
        b.limitationMask = booster.mask;
        if (booster.item == 3) object.AddComponent<BoosterFreeBombs>();
        if (booster.item == 5) object.AddComponent<BoosterShake>();
        GameObject& badge = kit::Node(scene, object, "Badge", {{1, 1}, {8, 8}, {72, 72}, {1, 1}});
        kit::Picture(badge, "", kit::colour::kOrange);
        shop.ShowItemNumberIG.emplace_back(&kit::Caption(scene, badge, "ItemIG_" + std::to_string(booster.item - 2), "0",
                                                         kit::kSmall, Centre({0, 2}, {72, 60})));
    }
    row.AddComponent<BoosterList>();
}

}  // namespace

void BuildPlayScreen(engine::Scene& scene, GameObject& panel, Shop& shop) {
    // The board's frame: pieces, and what flies from them, show only in the band between the
    // head-up plate and the booster row, so nothing slides under a control or over the plate.
    GameObject& frame = kit::Fill(scene, panel, "BoardFrame");
    auto& frameRect = *frame.GetComponent<engine::RectTransform>();
    frameRect.sizeDelta = {0, -(kBoosterRowTop + kHudPlateBottom)};
    frameRect.anchoredPosition = {0, (kBoosterRowTop - kHudPlateBottom) / 2};
    frame.AddComponent<engine::WorldViewport>();
    ShowsPage(kit::IconButton(scene, panel, "PauseButton", "IconPause", {{0, 1}, {48, -48}, {130, 130}, {0, 1}}),
              "Pause");
    kit::Caption(scene, panel, "LevelLabel", "", kit::kBody, Top({0, -70}, {460, 90}))
        .gameObject()
        .AddComponent<LevelCounter>();
    GameObject& coins = kit::Plate(scene, panel, "CoinPlate", {{1, 1}, {-48, -58}, {300, 110}, {1, 1}});
    kit::Image(scene, coins, "Coin", "Coin", kit::colour::kGold, {{0, 0.5f}, {14, 0}, {88, 88}, {0, 0.5f}});
    engine::Text& coinLabel =
        kit::Caption(scene, coins, "CoinIG", "0", kit::kBody, {{0, 0.5f}, {116, 0}, {170, 80}, {0, 0.5f}});
    coinLabel.alignment = engine::Text::Align::Left;
    shop.CoinIG = &coinLabel;

    GameObject& hud = kit::Plate(scene, panel, "Hud", Top({0, -200}, {984, 280}));
    LimitBox(scene, hud);
    ScoreBox(scene, hud);
    GoalBox(scene, hud);
    BoosterRow(scene, panel, shop);
    BuildBonusBanner(scene, panel);
}
