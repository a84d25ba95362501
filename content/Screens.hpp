#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/LevelProfile.hpp"

class SessionAssistant;
class Shop;

namespace engine {
class Button;
class GameObject;
class Scene;
}  // namespace engine

// The contents of the game's panels, one builder per screen. Each fills a
// panel object that MenuContent made (with its clips and its CPanel); the
// object names of buttons are the ones tests and scripts click.

// A button that shows a page when tapped (or the previous page with `back`);
// dropped during a panel clip, as every tap of the player's.
void ShowsPage(engine::Button& button, std::string page, bool back = false);
// A button that calls the session when tapped; nothing without a session.
void CallsSession(engine::Button& button, std::function<void(SessionAssistant&)> action);

// Three stars in `row` for the first, second and third star scores: of the
// score being played, or of the saved best score.
void ScoreStars(engine::Scene& scene, engine::GameObject& row, float size, float spacing, bool fromCurrentScore);

// Title, Play, Store, the music and effects switches and the settings button.
void BuildStartScreen(engine::Scene& scene, engine::GameObject& panel);
// Balance, the seven items with price, stock and buy button, back.
void BuildShopScreen(engine::Scene& scene, engine::GameObject& panel, Shop& shop);
// Resume, restart, quit to the map, sound.
void BuildPauseMenu(engine::Scene& scene, engine::GameObject& panel);
// The offer of five moves or fifteen seconds for an item; `price` is the
// store's, shown when none is left.
void BuildOfferPopup(engine::Scene& scene, engine::GameObject& panel, bool time, int price);
// Music and effects switches, the debug overlay's key and the data folder.
void BuildSettingsPopup(engine::Scene& scene, engine::GameObject& panel, std::string dataFolder);
// Won ("YouWin" with next, "LastYouWin" without) or lost.
void BuildEndPopup(engine::Scene& scene, engine::GameObject& panel, bool won, bool last);
// The head-up display around the board and the booster row.
void BuildPlayScreen(engine::Scene& scene, engine::GameObject& panel, Shop& shop);
// A booster's page over the play screen: its hint and a cancel.
void BuildBoosterPage(engine::Scene& scene, engine::GameObject& panel, std::string hint);

// The map: a scrolling path with one button per level, and the level popup.
void BuildLevelMap(engine::Scene& scene, engine::GameObject& map, const std::vector<LevelProfile>& levels);
void BuildLevelPopup(engine::Scene& scene, engine::GameObject& popup);

// The share of the screen's height that the play screen's head-up display
// covers above and below the board, for the field camera.
inline constexpr float kHudTop = 0.255f;
inline constexpr float kHudBottom = 0.135f;

// Pictures a widget swaps for another as the game goes (a switch turned off, a star won,
// the level to play next): a page that shows the first may show the second.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPictureStates{{
    {"IconMusic", "IconMusicOff"},
    {"IconSound", "IconSoundOff"},
    {"StarEmpty", "Star"},
    {"StarHudEmpty", "Star"},
    {"LevelNode", "LevelNodeCurrent"},
    {"Stars1", "Stars2"},
    {"Stars2", "Stars3"},
    {"Star", "StarEmpty"},
}};
// The window's picture behind the world: every page shows it while a screen slides in or
// out, or under a popup.
inline constexpr std::string_view kWorldBackdrop = "Background";
// The first page's largest pictures, which its first frames would wait for longest: the
// window asks for them before it opens, so they are drawn while SDL starts.
inline constexpr std::array<std::string_view, 2> kFirstPictures{kWorldBackdrop, "MenuBackground"};
// What the play screen shows besides its panel: the empty slot and the six plain chips
// every level starts with.
inline constexpr std::array<std::string_view, 7> kBoardPictures{
    "SlotEmpty", "SimpleChipRed", "SimpleChipGreen", "SimpleChipBlue", "SimpleChipYellow", "SimpleChipPurple",
    "SimpleChipOrange"};
