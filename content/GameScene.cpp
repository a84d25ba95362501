#include "content/GameScene.hpp"

#include <algorithm>

#include "content/AdsContent.hpp"
#include "content/AudioContent.hpp"
#include "content/BoardScene.hpp"
#include "content/MenuContent.hpp"
#include "content/Screens.hpp"
#include "content/StoreContent.hpp"
#include "menus/UIServer.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Image.hpp"
#include "platform/Input.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Graphic.hpp"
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

GameObject* FindRoot(const engine::Scene& scene, const char* name) {
    for (GameObject* root : scene.roots())
        if (root->name() == name) return root;
    return nullptr;
}

// Every picture below `object`, hidden objects included: a panel shows and hides its own parts.
void CollectPictures(const GameObject& object, std::vector<std::string>& ids) {
    if (const auto* image = object.GetComponent<engine::ImageGraphic>(); image && !image->picture.empty())
        ids.push_back(image->picture);
    if (const auto* sprite = object.GetComponent<engine::SpriteRenderer>(); sprite && !sprite->sprite.empty())
        ids.push_back(sprite->sprite);
    for (const GameObject* child : object.children()) CollectPictures(*child, ids);
}

// Asks the picture source ahead for each page about to show: a page a code switch waits
// for (while the last page's clips run), or the page a tap has just shown (before it is drawn).
class PicturesAhead : public engine::Component {
public:
    const engine::PictureSource* pictures = nullptr;
    std::string asked;

    void Ask(const std::string& page) {
        asked = page;
        if (pictures) pictures->RasteriseAhead(PagePictures(scene(), page));
    }

protected:
    void OnLateUpdate() override {
        const UIServer* server = UIServer::main();
        if (!server || !pictures) return;
        const std::string& next = server->pendingPage() ? *server->pendingPage() : server->currentPage;
        if (!next.empty() && next != asked) Ask(next);
    }
};

}  // namespace

std::vector<std::string> PagePictures(const engine::Scene& scene, std::string_view page) {
    std::vector<std::string> ids;
    GameObject* ui = FindRoot(scene, "UI");
    const UIServer* server = ui ? ui->GetComponent<UIServer>() : nullptr;
    if (!server) return ids;
    const auto found = std::find_if(server->pages.begin(), server->pages.end(), [&](const Page& p) { return p.name == page; });
    if (found == server->pages.end()) return ids;
    for (const std::string& panel : found->panels) {
        if (panel.empty() || panel.front() == '?') continue;  // left as it is, not shown by the page
        if (const GameObject* object = Child(*ui, panel.c_str())) CollectPictures(*object, ids);
        if (panel == "PlayScreen") ids.insert(ids.end(), kBoardPictures.begin(), kBoardPictures.end());
    }
    std::vector<std::string> unique;
    auto add = [&unique](std::string_view id) {
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.emplace_back(id);
    };
    for (const std::string& id : ids) add(id);
    add(kWorldBackdrop);
    // Each state a widget may swap to, and the states those lead to.
    for (size_t i = 0; i < unique.size(); ++i)
        for (const auto& [from, to] : kPictureStates)
            if (unique[i] == from) add(to);
    return unique;
}

void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels, const GameSceneOptions& options) {
    BuildBoardScene(scene);
    if (AudioAssistant* audio = AudioAssistant::main()) SetUpAudio(*audio);

    // The camera that shows the board; the field camera glides it in and out.
    GameObject& eye = scene.CreateObject("FieldCamera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    if (const engine::Services* services = engine::Services::main(); services && services->input)
        camera.SetScreenSize({static_cast<float>(services->input->screenWidth()),
                              static_cast<float>(services->input->screenHeight())});
    eye.AddComponent<FieldCamera>();

    // The backdrop is the window's own (its picture covers the whole window, behind the
    // world), so it never moves or shows an edge while the camera glides.

    scene.CreateObject("Control").AddComponent<ControlAssistant>().controlCamera = &camera;

    BuildMenus(scene, options.dataFolder);
    // The head-up display covers the top and the bottom of the screen; the
    // board goes in the band between them.
    if (FieldCamera* field = FieldCamera::main()) {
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

    if (options.pictures && ui) {
        // The first page's pictures start now, while the rest of the start-up runs.
        PicturesAhead& ahead = scene.CreateObject("PicturesAhead").AddComponent<PicturesAhead>();
        ahead.pictures = options.pictures;
        if (const UIServer* server = ui->GetComponent<UIServer>()) ahead.Ask(server->defaultPage);
    }
}
