#include "content/GameScene.hpp"

#include "content/AdsContent.hpp"
#include "content/AudioContent.hpp"
#include "content/BoardScene.hpp"
#include "content/MenuContent.hpp"
#include "content/Screens.hpp"
#include "content/StoreContent.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "session/AudioAssistant.hpp"
#include "session/ControlAssistant.hpp"
#include "session/FieldCamera.hpp"

using engine::GameObject;

namespace {

GameObject* Child(GameObject& root, const char* name) {
    for (GameObject* child : root.children())
        if (child->name() == name) return child;
    return nullptr;
}

GameObject* FindRoot(engine::Scene& scene, const char* name) {
    for (GameObject* root : scene.roots())
        if (root->name() == name) return root;
    return nullptr;
}

}  // namespace

void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels, const GameSceneOptions& options) {
    BuildBoardScene(scene);
    if (AudioAssistant* audio = AudioAssistant::main) SetUpAudio(*audio);

    // The camera that shows the board; the field camera glides it in and out.
    GameObject& eye = scene.CreateObject("FieldCamera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    if (const engine::Services* services = engine::Services::main; services && services->input)
        camera.SetScreenSize({static_cast<float>(services->input->screenWidth()),
                              static_cast<float>(services->input->screenHeight())});
    eye.AddComponent<FieldCamera>();

    // The backdrop is the window's own (its picture covers the whole window, behind the
    // world), so it never moves or shows an edge while the camera glides.

    scene.CreateObject("Control").AddComponent<ControlAssistant>().controlCamera = &camera;

    BuildMenus(scene, options.dataFolder);
    // The head-up display covers the top and the bottom of the screen; the
    // board goes in the band between them.
    if (FieldCamera* field = FieldCamera::main) {
        field->reservedTop = kHudTop;
        field->reservedBottom = kHudBottom;
    }

    GameObject* ui = FindRoot(scene, "UI");
    if (GameObject* map = ui ? Child(*ui, "LevelMap") : nullptr) BuildLevelMap(scene, *map, levels);

    if (options.payment) {
        BuildCoinStore(scene, options.coinStore);
        // Read before the controller's first frame, which picks the service's address from it.
        if (PaymentCtrl* payments = PaymentCtrl::instance) payments->config = *options.payment;
    }
    BuildAds(scene, options.ads);
}
