#pragma once
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

// The preference-store key of the shop's saved record.
inline constexpr std::string_view kShopSaveKey = "ShopRecord";

// Puts the screens into a scene: the page server "UI" with every panel and
// page, the play screen's pause object, and the shop "Shop" with its items,
// labels and saved record. The scene's engine::Services must exist first (the
// shop loads its record as it is created). Panels start hidden; the server
// shows "MainMenu" on the first frame.
//
// Panels (object names): StartScreen, LevelMap (the level buttons go below
// it), LevelPopup, PlayScreen, PauseMenu, ShopScreen, NoMoreMovesPopup,
// NoMoreTimePopup, WinPopup, LastWinPopup, LosePopup, SettingsPopup.
// `dataFolder` is the folder the settings page names as where progress is
// saved; empty, the default per-user folder.
void BuildMenus(engine::Scene& scene, const std::string& dataFolder = {});
