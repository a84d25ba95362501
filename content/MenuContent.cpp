#include "content/MenuContent.hpp"

#include <string>
#include <utility>
#include <vector>

#include "content/Screens.hpp"
#include "content/UiKit.hpp"
#include "menus/CPanel.hpp"
#include "menus/OpenPanel.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "menus/Boosters.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/SaveProblemBanner.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/RectTransform.hpp"
#include "session/GamePauseObject.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::GameObject;
using engine::SharedClip;

namespace {

struct Clips {
    SharedClip popupShow, popupHide, screenShow, screenHide;
};

// Popups grow from 0.8 past 1 and settle (0.3 s) while their dimmed
// backdrop fades in (0.2 s), and shrink back faster (0.2 s); screens slide in
// from the right and out to the left. Positions are
// in reference pixels (1080 wide).
Clips MakeClips() {
    AnimationClip popupShow{"PopupShow", 0.3f, engine::WrapMode::Once, {}};
    popupShow.Curve(AnimatedProperty::LocalScaleX, {{0, 0.8f}, {0.2f, 1.06f}, {0.3f, 1}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, {{0, 0.8f}, {0.2f, 1.06f}, {0.3f, 1}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::ColorA, {{0, 0}, {0.2f, kit::colour::kDim.a}});
    AnimationClip popupHide{"PopupHide", 0.2f, engine::WrapMode::Once, {}};
    popupHide.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.2f, 0.8f}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.2f, 0.8f}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::ColorA, {{0, kit::colour::kDim.a}, {0.2f, 0}});
    AnimationClip screenShow{"ScreenShow", 0.25f, engine::WrapMode::Once, {}};
    screenShow.Curve(AnimatedProperty::AnchoredPositionX, {{0, 1080}, {0.25f, 0}}, engine::CurveInterpolation::Smooth);
    AnimationClip screenHide{"ScreenHide", 0.2f, engine::WrapMode::Once, {}};
    screenHide.Curve(AnimatedProperty::AnchoredPositionX, {{0, 0}, {0.2f, -1080}}, engine::CurveInterpolation::Smooth);
    return {engine::ShareClip(std::move(popupShow)), engine::ShareClip(std::move(popupHide)),
            engine::ShareClip(std::move(screenShow)), engine::ShareClip(std::move(screenHide))};
}

GameObject& Panel(engine::Scene& scene, GameObject& root, const char* name, const SharedClip& show,
                  const SharedClip& hide) {
    GameObject& object = scene.CreateObject(name, &root);
    // Hidden before its components join: the server shows what the first page needs.
    object.SetActive(false);
    object.AddComponent<engine::RectTransform>().Stretch();
    auto& player = object.AddComponent<engine::Animation>();
    player.AddClip(show);
    player.AddClip(hide);
    auto& panel = object.AddComponent<CPanel>();
    panel.show = show->name;
    panel.hide = hide->name;
    return object;
}

void Opens(GameObject& panel, const char* name) { panel.AddComponent<OpenPanel>().Name = name; }

// Extra time, extra moves, cut, free bombs, switch, shake, finger.
std::vector<Item> StartingStock() {
    return {{60, 1}, {60, 1}, {100, 1}, {120, 1}, {80, 1}, {80, 1}, {100, 1}};
}

// The boosters that wait for a tap or a swap have pages of their own over
// the play screen, which stays, so the game runs on.
void BuildBoosterPages(engine::Scene& scene, GameObject& root) {
    auto boosterPage = [&](const char* name, const char* hint) -> GameObject& {
        GameObject& page = scene.CreateObject(name, &root);
        page.SetActive(false);
        page.AddComponent<CPanel>();
        BuildBoosterPage(scene, page, hint);
        return page;
    };
    boosterPage("CutPage", "Tap a piece to knock it off the board").AddComponent<BoosterCut>();
    boosterPage("FingerPage", "Tap a piece to make it a bomb").AddComponent<BoosterFinger>();
    boosterPage("SwitchPage", "Swap two neighbours, match or not").AddComponent<BoosterSwitch>();
}

// Over every page and never one of them: the player is told once when progress cannot be saved.
void BuildSaveBanner(engine::Scene& scene) {
    GameObject& saveCanvas = scene.CreateObject("SaveStatusUI");
    // Above the pages and the payment screens.
    saveCanvas.AddComponent<engine::Canvas>().sortingOrder = 20;
    GameObject& saveStatus = kit::Node(scene, saveCanvas, "SaveStatus", kit::Top({0, -40}, {1000, 80}));
    engine::SaveProblemBanner& saveBanner = saveStatus.AddComponent<engine::SaveProblemBanner>();
    GameObject& strip = kit::Node(scene, saveStatus, "Strip", kit::Centre({0, 0}, {1000, 80}));
    kit::Picture(strip, "PanelHeader", kit::colour::kViolet, true);
    saveBanner.banner = &strip;
    saveBanner.label = &kit::Caption(scene, strip, "SaveStatusText", "", kit::kSmall, kit::Centre({0, 0}, {960, 70}));
}

void SetPages(UIServer& server) {
    server.defaultPage = "MainMenu";
    server.pages = {
        {"MainMenu", {"StartScreen"}},
        {"LevelList", {"LevelMap"}},
        {"LevelSelectedPopup", {"LevelMap", "LevelPopup"}},
        {"Field", {"PlayScreen"}},
        // Hiding the play screen stops its pause object: the game freezes.
        {"Pause", {"PauseMenu"}},
        {"Store", {"ShopScreen"}},
        {"Settings", {"SettingsPopup"}},
        {"NoMoreMoves", {"PlayScreen", "NoMoreMovesPopup"}},
        {"NoMoreTime", {"PlayScreen", "NoMoreTimePopup"}},
        {"YouWin", {"WinPopup"}},
        {"LastYouWin", {"LastWinPopup"}},
        {"YouLose", {"LosePopup"}},
        {"Cut", {"PlayScreen", "CutPage"}},
        {"Finger", {"PlayScreen", "FingerPage"}},
        {"Switch", {"PlayScreen", "SwitchPage"}},
    };
}

}  // namespace

void BuildMenus(engine::Scene& scene, const std::string& dataFolder) {
    // Every component's values are set before any of them wakes: the shop
    // reads its record under SaveFile as it is enabled.
    scene.BeginCreation();
    const Clips clips = MakeClips();
    // The shop first: the screens hang their labels on it as they are built.
    Shop& shop = scene.CreateObject("Shop").AddComponent<Shop>();
    shop.NumberItem = StartingStock();
    shop.YoutCurrentCoin = 200;
    shop.SaveFile = std::string(kShopSaveKey);

    // Before the screens, so the widgets see a press in the frame it happens.
    scene.CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    GameObject& root = scene.CreateObject("UI");
    root.AddComponent<engine::Canvas>();
    UIServer& server = root.AddComponent<UIServer>();

    GameObject& start = Panel(scene, root, "StartScreen", clips.screenShow, clips.screenHide);
    BuildStartScreen(scene, start);
    GameObject& map = Panel(scene, root, "LevelMap", clips.screenShow, clips.screenHide);
    GameObject& popup = Panel(scene, root, "LevelPopup", clips.popupShow, clips.popupHide);
    BuildLevelPopup(scene, popup);

    GameObject& play = Panel(scene, root, "PlayScreen", clips.screenShow, clips.screenHide);
    play.AddComponent<GamePauseObject>();
    Opens(play, "Game");
    BuildPlayScreen(scene, play, shop);

    GameObject& pause = Panel(scene, root, "PauseMenu", clips.popupShow, clips.popupHide);
    BuildPauseMenu(scene, pause);

    GameObject& settings = Panel(scene, root, "SettingsPopup", clips.popupShow, clips.popupHide);
    BuildSettingsPopup(scene, settings, dataFolder);

    GameObject& shopScreen = Panel(scene, root, "ShopScreen", clips.screenShow, clips.screenHide);
    Opens(shopScreen, "Shop");
    BuildShopScreen(scene, shopScreen, shop);

    BuildOfferPopup(scene, Panel(scene, root, "NoMoreMovesPopup", clips.popupShow, clips.popupHide), false,
                    shop.NumberItem[1].Price);
    BuildOfferPopup(scene, Panel(scene, root, "NoMoreTimePopup", clips.popupShow, clips.popupHide), true,
                    shop.NumberItem[0].Price);
    GameObject& win = Panel(scene, root, "WinPopup", clips.popupShow, clips.popupHide);
    Opens(win, "Win");
    BuildEndPopup(scene, win, true, false);
    GameObject& lastWin = Panel(scene, root, "LastWinPopup", clips.popupShow, clips.popupHide);
    Opens(lastWin, "Win");
    BuildEndPopup(scene, lastWin, true, true);
    BuildEndPopup(scene, Panel(scene, root, "LosePopup", clips.popupShow, clips.popupHide), false, false);

    BuildBoosterPages(scene, root);
    BuildSaveBanner(scene);
    SetPages(server);

    shop.StartScreen = &start;
    shop.ShopScreen = &shopScreen;
    shop.LevelList = &map;
    shop.LevelSelected = &popup;
    shop.Field = &play;
    shop.PauseMenu = &pause;
    shop.SettingsPopup = &settings;

    scene.EndCreation();
}
