#include "content/GameScene.hpp"

#include <functional>
#include <string>

#include "content/AudioContent.hpp"
#include "content/BoardScene.hpp"
#include "content/MenuContent.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "pieces/BoosterButton.hpp"
#include "pieces/Boosters.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"
#include "session/AudioAssistant.hpp"
#include "session/BackgroundScaler.hpp"
#include "session/ControlAssistant.hpp"
#include "session/FieldCamera.hpp"
#include "session/SessionAssistant.hpp"

using engine::GameObject;

namespace {

engine::Button& ButtonOn(engine::Scene& scene, const char* panel, const char* name, std::function<void()> onClick) {
    GameObject* parent = nullptr;
    for (GameObject* root : scene.roots())
        if (root->name() == "UI")
            for (GameObject* child : root->children())
                if (child->name() == panel) parent = child;
    GameObject& object = scene.CreateObject(name, parent);
    auto& button = object.AddComponent<engine::Button>();
    button.RemoveAllListeners();
    button.AddListener(std::move(onClick));
    return button;
}

// The session's buttons; each reaches the session when tapped, not when wired.
void SessionButton(engine::Scene& scene, const char* panel, const char* name, void (SessionAssistant::*action)()) {
    ButtonOn(scene, panel, name, [action] {
        if (SessionAssistant* session = SessionAssistant::main) (session->*action)();
    });
}

GameObject* Child(GameObject& root, const char* name) {
    for (GameObject* child : root.children())
        if (child->name() == name) return child;
    return nullptr;
}

// The booster row on the play screen, and the pages of the boosters that wait
// for a tap or a swap. Those pages keep the play screen, so the game runs on.
void AddBoosters(engine::Scene& scene, GameObject& ui) {
    GameObject* play = Child(ui, "PlayScreen");
    if (!play) return;
    scene.BeginCreation();
    GameObject& row = scene.CreateObject("Boosters", play);
    const std::vector<Limitation> any{Limitation::Moves, Limitation::Time};
    auto booster = [&](const char* name, int item, BoosterButtonType type, const char* value,
                       std::vector<Limitation> mask) -> GameObject& {
        GameObject& object = scene.CreateObject(name, &row);
        object.AddComponent<engine::Button>();
        BoosterButton& b = object.AddComponent<BoosterButton>();
        b.boosterItemId = item;
        b.type = type;
        b.value = value;
        b.limitationMask = std::move(mask);
        return object;
    };
    booster("CutBooster", 2, BoosterButtonType::Page, "Cut", any);
    booster("FreeBombsBooster", 3, BoosterButtonType::Message, "BoosterActivate", any)
        .AddComponent<BoosterFreeBombs>();
    booster("SwitchBooster", 4, BoosterButtonType::Page, "Switch", {Limitation::Moves});
    booster("ShakeBooster", 5, BoosterButtonType::Message, "BoosterActivate", any).AddComponent<BoosterShake>();
    booster("FingerBooster", 6, BoosterButtonType::Page, "Finger", any);
    row.AddComponent<BoosterList>();

    auto page = [&](const char* name) -> GameObject& {
        GameObject& panel = scene.CreateObject(name, &ui);
        panel.SetActive(false);
        panel.AddComponent<CPanel>();
        return panel;
    };
    page("CutPage").AddComponent<BoosterCut>();
    page("FingerPage").AddComponent<BoosterFinger>();
    page("SwitchPage").AddComponent<BoosterSwitch>();
    scene.EndCreation();
    UIServer& server = *ui.GetComponent<UIServer>();
    server.pages.push_back({"Cut", {"PlayScreen", "CutPage"}});
    server.pages.push_back({"Finger", {"PlayScreen", "FingerPage"}});
    server.pages.push_back({"Switch", {"PlayScreen", "SwitchPage"}});
}

}  // namespace

void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels) {
    BuildBoardScene(scene);
    if (AudioAssistant* audio = AudioAssistant::main) SetUpAudio(*audio);

    // The camera that shows the board; the field camera glides it in and out.
    GameObject& eye = scene.CreateObject("FieldCamera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    if (const engine::Services* services = engine::Services::main; services && services->input)
        camera.SetScreenSize({static_cast<float>(services->input->screenWidth()),
                              static_cast<float>(services->input->screenHeight())});
    eye.AddComponent<FieldCamera>();

    GameObject& background = scene.CreateObject("Background", &eye);
    background.AddComponent<engine::SpriteRenderer>().sprite = "Background";
    background.AddComponent<BackgroundScaler>().targetCamera = &camera;

    scene.CreateObject("Control").AddComponent<ControlAssistant>().controlCamera = &camera;

    BuildMenus(scene);

    // One button per level, in map order, below the map panel.
    GameObject* ui = nullptr;
    for (GameObject* root : scene.roots())
        if (root->name() == "UI") ui = root;
    GameObject* map = ui ? Child(*ui, "LevelMap") : nullptr;
    GameObject& column = scene.CreateObject("Levels", map);
    for (size_t i = 0; i < levels.size(); ++i) {
        scene.BeginCreation();
        GameObject& object = scene.CreateObject("LevelButton", &column);
        object.transform().SetLocalPosition({0, 200.0f * static_cast<float>(i), 0});
        object.AddComponent<engine::Button>();
        object.AddComponent<LevelButton>().profile = levels[i];
        scene.CreateObject("Label", &object).AddComponent<engine::TextRenderer>();
        scene.EndCreation();
    }

    GameObject& start = ButtonOn(scene, "LevelPopup", "StartButton", [] {}).gameObject();
    StarLevelButton& starter = start.AddComponent<StarLevelButton>();
    start.GetComponent<engine::Button>()->RemoveAllListeners();
    start.GetComponent<engine::Button>()->AddListener([ref = engine::Ref<StarLevelButton>(starter)] {
        if (StarLevelButton* s = ref.get()) s->OnClick();
    });

    SessionButton(scene, "NoMoreMovesPopup", "ExtraMovesButton", &SessionAssistant::AddExtraMoves);
    SessionButton(scene, "NoMoreMovesPopup", "ContinueButton", &SessionAssistant::Continue);
    SessionButton(scene, "NoMoreTimePopup", "ExtraTimeButton", &SessionAssistant::AddExtraTime);
    SessionButton(scene, "NoMoreTimePopup", "ContinueButton", &SessionAssistant::Continue);
    SessionButton(scene, "WinPopup", "NextButton", &SessionAssistant::PlayNextLevel);
    for (const char* panel : {"WinPopup", "LastWinPopup", "LosePopup", "PauseMenu"}) {
        SessionButton(scene, panel, "RestartButton", &SessionAssistant::RestartLevel);
        SessionButton(scene, panel, "QuitButton", &SessionAssistant::Quit);
    }
    AddBoosters(scene, *ui);

    ButtonOn(scene, "PauseMenu", "MuteButton", [] {
        if (AudioAssistant* audio = AudioAssistant::main) audio->MuteButton();
    });
}
