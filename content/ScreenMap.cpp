#include <algorithm>
#include <cmath>
#include <string>

#include "content/Screens.hpp"
#include "content/UiKit.hpp"
#include "menus/LevelButton.hpp"
#include "menus/LevelMap.hpp"
#include "menus/UIServer.hpp"
#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Ref.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/ScrollRect.hpp"
#include "session/HudCounters.hpp"

using engine::GameObject;
using engine::Vector2;
using kit::Bottom;
using kit::Centre;
using kit::Top;

namespace {

// The path winds up the map: one node every step, swinging left and right. Half a
// screen of landscape below the first node and above the last lets either end come to
// the middle of the screen.
constexpr float kStep = 300, kEnd = 960, kSwing = 290, kNode = 190;
// The landscape picture is 9 : 32; it climbs from meadow to night sky once a tile.
constexpr float kTile = 1080.0f * 32 / 9;
// Where one landscape tile meets the next, night sky meets meadow: a bank of cloud as
// tall as a quarter of a tile covers the join.
constexpr float kCloudHeight = 1080.0f * 4 / 9;

// A map of whole tiles ends in night sky, not in a cut-off meadow: the nodes spread out
// (up to half as far again) to fill the last tile. Fewer levels than that keep the map short.
struct MapLayout {
    float step;
    float height;
};

MapLayout Layout(size_t count) {
    const float gaps = count > 1 ? static_cast<float>(count - 1) : 0;
    const float needed = std::max(1920.0f, 2 * kEnd + kStep * gaps);
    const float tiles = std::ceil(needed / kTile);
    if (gaps == 0) return {kStep, needed};
    const float spread = (tiles * kTile - 2 * kEnd) / gaps;
    if (spread <= kStep * 1.5f) return {spread, tiles * kTile};
    return {kStep * 1.5f, 2 * kEnd + kStep * 1.5f * gaps};
}

Vector2 NodePosition(size_t i, float step) {
    return {kSwing * std::sin(static_cast<float>(i) * 0.8f), kEnd + step * static_cast<float>(i)};
}

void PathDots(engine::Scene& scene, GameObject& path, size_t count, float step) {
    for (size_t i = 0; i + 1 < count; ++i) {
        const Vector2 a = NodePosition(i, step), b = NodePosition(i + 1, step);
        for (int d = 1; d <= 4; ++d) {
            const Vector2 p = a + (b - a) * (static_cast<float>(d) / 5.0f);
            kit::Image(scene, path, "Dot", "", engine::Color(1, 0.965f, 0.898f, 0.75f),
                       {{0.5f, 0}, p, {26, 26}, {0.5f, 0.5f}});
        }
    }
}

// One picture across the map's width, with a mirrored copy at each side so that a window
// wider than 9 : 16 sees it go on without a seam instead of flat bars.
void Band(engine::Scene& scene, GameObject& content, const char* name, const char* picture, float y, float height,
          bool flipped, engine::Color fallback) {
    for (const float side : {0.0f, -1.0f, 1.0f}) {
        GameObject& part = kit::Node(scene, content, side == 0 ? std::string(name) : std::string(name) + "Side",
                                     {{0.5f, 0}, {side * 1080, y}, {1080, height}, {0.5f, 0}});
        kit::Picture(part, picture, fallback).flipX = flipped != (side != 0);
    }
}

// The level to play next wears its own picture.
class CurrentLevelLook : public engine::Component {
protected:
    void OnEnable() override {
        const LevelButton* button = GetComponent<LevelButton>();
        auto* image = GetComponent<engine::ImageGraphic>();
        if (!button || !image) return;
        image->picture = button->IsCurrent() ? "LevelNodeCurrent" : "LevelNode";
    }
};

// A node: the number, its stars under it, and while locked a grey face with
// a padlock over the number.
void LevelNode(engine::Scene& scene, GameObject& column, const LevelProfile& profile, Vector2 position) {
    scene.BeginCreation();
    GameObject& object =
        kit::Node(scene, column, "LevelButton", {{0.5f, 0}, position, {kNode, kNode}, {0.5f, 0.5f}});
    kit::Picture(object, "LevelNode", kit::colour::kViolet).raycastTarget = true;
    object.AddComponent<engine::Button>();
    LevelButtonLocker& locker = object.AddComponent<LevelButtonLocker>();
    object.AddComponent<LevelButton>().profile = profile;
    object.AddComponent<CurrentLevelLook>();
    kit::Caption(scene, object, "Number", "", kit::kLarge, Centre({0, 4}, {kNode, 90}));
    GameObject& stars = kit::Node(scene, object, "Stars", Bottom({0, -78}, {230, 96}));
    kit::Picture(stars, "Stars1", kit::colour::kGold);
    stars.AddComponent<ScoreStarFromMemory>();
    GameObject& locked = kit::Node(scene, object, "Locked", Centre({0, 0}, {kNode, kNode}));
    kit::Picture(locked, "LevelNodeLocked", kit::colour::kGrey);
    kit::Image(scene, locked, "Lock", "Lock", kit::colour::kCream, Centre({0, 0}, {96, 96}));
    locker.lockedElements = {engine::Ref<GameObject>(&locked)};
    locker.unlockedElements = {engine::Ref<GameObject>(&stars)};
    scene.EndCreation();
}

}  // namespace

void BuildLevelMap(engine::Scene& scene, GameObject& map, const std::vector<LevelProfile>& levels) {
    scene.BeginCreation();
    GameObject& view = kit::Fill(scene, map, "View");
    view.GetComponent<engine::RectTransform>()->clipsChildren = true;
    // The view itself takes the drags that scroll the map.
    auto& grip = view.AddComponent<engine::ImageGraphic>();
    grip.color = kit::colour::kNight;
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.vertical = true;
    scroll.horizontal = false;

    const MapLayout layout = Layout(levels.size());
    GameObject& content = scene.CreateObject("Content", &view);
    auto& contentRect = content.AddComponent<engine::RectTransform>();
    contentRect.SetAnchors({0, 0}, {1, 0});
    contentRect.pivot = {0.5f, 0};
    contentRect.sizeDelta = {0, layout.height};
    scroll.content = &contentRect;
    // Every other tile is mirrored, so the climb does not look the same each time.
    int tiles = 0;
    for (; static_cast<float>(tiles) * kTile < layout.height; ++tiles) {
        const engine::Color fallback =
            tiles % 2 ? engine::Color(0.16f, 0.36f, 0.30f, 1) : engine::Color(0.20f, 0.45f, 0.32f, 1);
        Band(scene, content, "Landscape", "MapBackground", static_cast<float>(tiles) * kTile, kTile, tiles % 2 == 1,
             fallback);
    }
    for (int t = 1; t < tiles; ++t)
        Band(scene, content, "Clouds", "MapClouds", static_cast<float>(t) * kTile - kCloudHeight / 2, kCloudHeight,
             t % 2 == 0, engine::Color(0.86f, 0.84f, 0.98f, 1));
    PathDots(scene, kit::Fill(scene, content, "Path"), levels.size(), layout.step);
    GameObject& column = kit::Fill(scene, content, "Levels");
    scene.EndCreation();

    for (size_t i = 0; i < levels.size(); ++i) LevelNode(scene, column, levels[i], NodePosition(i, layout.step));

    // Made after the buttons, which it orders by height as it is created.
    scene.BeginCreation();
    view.AddComponent<LevelMapOptimizer>().scrollRect = &scroll;
    GameObject& bar = kit::Plate(scene, map, "TopBar", Top({0, -48}, {984, 170}));
    ShowsPage(kit::IconButton(scene, bar, "MapBackButton", "IconBack", {{0, 0.5f}, {20, 0}, {130, 130}, {0, 0.5f}}),
              "MainMenu");
    kit::Caption(scene, bar, "Title", "Levels", kit::kLarge, Centre({0, 0}, {500, 100}));
    ShowsPage(kit::IconButton(scene, bar, "MapStoreButton", "IconShop", {{1, 0.5f}, {-20, 0}, {130, 130}, {1, 0.5f}}),
              "Store");
    scene.EndCreation();
}

void BuildLevelPopup(engine::Scene& scene, GameObject& popup) {
    kit::Dim(popup);
    GameObject& card = kit::Card(scene, popup, "Card", "Level", Centre({0, 0}, {880, 1120}));
    // The ribbon's title names the level chosen.
    for (GameObject* ribbon : card.children())
        for (GameObject* title : ribbon->children())
            if (title->name() == "Title") title->AddComponent<LevelCounter>();
    engine::Text& goal =
        kit::Label(scene, card, "Goal", "", kit::kBody, kit::colour::kInk, Top({0, -150}, {740, 300}), false);
    goal.wrap = true;
    goal.gameObject().AddComponent<TargetDescriptionDisplay>();
    ScoreStars(scene, kit::Node(scene, card, "Stars", Top({0, -480}, {600, 180})), 150, 24, false);
    kit::Label(scene, card, "BestTitle", "Best score", kit::kSmall, kit::colour::kInk, Top({0, -690}, {600, 50}),
               false);
    kit::Label(scene, card, "BestScore", "0", kit::kLarge, kit::colour::kInk, Top({0, -740}, {600, 80}))
        .gameObject()
        .AddComponent<BestScoreCounter>();
    engine::Button& start =
        kit::TextButton(scene, card, "StartButton", "Play", kit::ButtonStyle::Go, Bottom({0, 70}, {580, 180}));
    StarLevelButton& starter = start.gameObject().AddComponent<StarLevelButton>();
    kit::OnClick(start, [ref = engine::Ref<StarLevelButton>(starter)] {
        if (StarLevelButton* s = ref.get()) s->OnClick();
    });
    engine::Button& close =
        kit::IconButton(scene, card, "CloseButton", "IconClose", {{1, 1}, {10, 10}, {130, 130}, {0.5f, 0.5f}});
    ShowsPage(close, "LevelList");
}
