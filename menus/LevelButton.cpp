#include "menus/LevelButton.hpp"

#include <string>

#include "board/FieldAssistant.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelMap.hpp"
#include "menus/MenusForPlay.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/ScrollRect.hpp"
#include "session/FieldCamera.hpp"
#include "session/SessionAssistant.hpp"

thread_local std::map<int, LevelButton*> LevelButton::all;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { LevelButton::all.clear(); }), true);
// The play reaches these menus through its own interface.
const bool kPlayMenus = MenusForPlay::Install();
}

int LevelButton::GetNumber() const {
    const engine::GameObject* parent = gameObject().parent();
    if (!parent) return 1;
    const auto& siblings = parent->children();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == &gameObject()) return static_cast<int>(i) + 1;
    return 1;
}

void LevelButton::OnCreate() {
    const int number = GetNumber();
    profile.level = number;
    all[number] = this;
    if (engine::Button* button = GetComponent<engine::Button>()) {
        button->RemoveAllListeners();
        button->AddListener([this] { OnClick(); });  // the button lives and dies with this object
    }
    locker = GetComponent<LevelButtonLocker>();
    label = FirstShownText(gameObject());
    gameObject().SetName(std::to_string(number));
    if (engine::Text* text = label.get()) text->text = gameObject().name();
}

// The map is built hidden, so "shown" is each object's own flag below the button.
engine::Text* LevelButton::FirstShownText(engine::GameObject& object) {
    if (!object.activeSelf()) return nullptr;
    if (engine::Text* text = object.GetComponent<engine::Text>()) return text;
    for (engine::GameObject* child : object.children())
        if (engine::Text* text = FirstShownText(*child)) return text;
    return nullptr;
}

bool LevelButton::IsLocked() const {
    const LevelButtonLocker* l = locker.get();
    return l && l->IsLocked();
}

bool LevelButton::IsCurrent() const {
    if (IsLocked()) return false;
    // The last level has no successor to wait behind: open and not yet won, it is the one to play.
    auto next = all.find(GetNumber() + 1);
    if (next != all.end()) return next->second->IsLocked();
    const LevelButtonLocker* l = locker.get();
    return !l || !l->IsWon();
}

void LevelButton::ShowItIfItCurrentLevel() {
    if (!IsCurrent()) return;
    engine::ScrollRect* scroll = GetComponentInParent<engine::ScrollRect>();
    const engine::RectTransform* own = GetComponent<engine::RectTransform>();
    engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
    if (!content || !own) return;
    const engine::Canvas* canvas = own->canvas();
    if (!canvas) return;
    // Positions are screen pixels, as the culling walk measures them.
    const int h = static_cast<int>(canvas->screenSize().y) / 2;
    const float y = LevelMapOptimizer::ScreenHeightOf(*own);
    content->anchoredPosition.y += (static_cast<float>(h) - y) / canvas->scaleFactor();
    scroll->SetVelocity({0, 10});
}

void LevelButton::OnDestroy() {
    auto it = all.find(profile.level);
    if (it != all.end() && it->second == this) all.erase(it);
}

void LevelButton::OnClick() {
    if (CPanel::uiAnimation <= 0) LoadLevel();
}

void LevelButton::LoadLevel() {
    LevelProfile::SetMain(&profile);
    if (UIServer::main()) UIServer::main()->ShowPage("LevelSelectedPopup");
}

void LevelButton::PlayLevel(int i) {
    if (auto it = all.find(i); it != all.end()) it->second->OnClick();
}

void StarLevelButton::OnClick() {
    if (CPanel::uiAnimation > 0 || !LevelProfile::main() || !FieldAssistant::main() || !SessionAssistant::main()) return;
    // The play counter starts from the balance before the level's first bombs pay into it.
    if (Shop::Main) Shop::Main->StartGame();
    FieldAssistant::main()->CreateField();
    SessionAssistant::main()->StartSession(LevelProfile::main()->target, LevelProfile::main()->limitation);
    if (FieldCamera::main()) FieldCamera::main()->ShowField();
    if (UIServer::main()) UIServer::main()->ShowPage("Field");
}
