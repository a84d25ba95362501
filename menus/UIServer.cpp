#include "menus/UIServer.hpp"

#include "menus/CPanel.hpp"
#include "menus/MenusForPlay.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"


namespace {
// The play reaches these menus through its own interface.
const bool kPlayMenus = MenusForPlay::Install();

// Depth first, parents before children: the scene's hierarchy order.
void CollectPanels(const engine::GameObject& object, std::vector<CPanel*>& out) {
    for (const engine::GameObject* child : object.children()) {
        for (CPanel* panel : child->GetComponents<CPanel>()) out.push_back(panel);
        CollectPanels(*child, out);
    }
}
}  // namespace

void UIServer::OnCreate() { engine::SceneInstance<UIServer>::Claim(this); }

void UIServer::OnDestroy() {
    engine::SceneInstance<UIServer>::Release(this);
}

void UIServer::OnStart() {
    ArraysConvertation();
    // Directly: a request made before this frame stays waiting and comes after.
    Switch(defaultPage);
}

void UIServer::ArraysConvertation() {
    dPanels.clear();
    dPages.clear();
    panelOrder_.clear();
    std::vector<CPanel*> found;
    CollectPanels(gameObject(), found);
    for (CPanel* panel : found) {
        const std::string& name = panel->gameObject().name();
        if (!dPanels.emplace(name, engine::Ref<CPanel>(panel)).second) {
            engine::Log::Error("Menus", DebugName() + ": two panels are named '" + name +
                                            "'; pages reach only the first");
            continue;
        }
        panelOrder_.emplace_back(name, panel);
    }
    for (const Page& page : pages) {
        std::unordered_set<std::string> entries(page.panels.begin(), page.panels.end());
        if (!dPages.emplace(page.name, std::move(entries)).second)
            engine::Log::Error("Menus", DebugName() + ": two pages are named '" + page.name + "'; the first is kept");
    }
    converted_ = true;
}

bool UIServer::busy() const { return CPanel::uiAnimation > 0 || pending_.has_value(); }

void UIServer::ShowPage(std::string p) {
    // Before the first frame the pages are not known yet; the request waits like
    // one made during a clip, and goes after the default page.
    if (CPanel::uiAnimation > 0 || switching_ || !converted_) {
        pending_ = std::move(p);
        return;
    }
    pending_.reset();
    Switch(p);
}

void UIServer::ShowPreviousPage() {
    if (previousPage.empty()) return;
    ShowPage(previousPage);
}

bool UIServer::ShowPageOnTap(std::string p) {
    if (busy() || switching_ || !converted_) return false;
    return Switch(p);
}

bool UIServer::ShowPreviousPageOnTap() {
    if (previousPage.empty()) return false;
    return ShowPageOnTap(previousPage);
}

void UIServer::HideAll() {
    pending_.reset();
    for (const auto& [name, ref] : panelOrder_)
        if (CPanel* panel = ref.get()) panel->SetActive(false);
}

void UIServer::SetPause(bool p) { scene().time().SetTimeScale(p ? 0.0f : 1.0f); }

void UIServer::OnLateUpdate() {
    if (!pending_ || CPanel::uiAnimation > 0 || !converted_) return;
    std::string p = std::move(*pending_);
    pending_.reset();
    Switch(p);
}

bool UIServer::Switch(const std::string& p) {
    if (p == currentPage) return true;
    auto page = dPages.find(p);
    if (page == dPages.end()) {
        engine::Log::Error("Menus", DebugName() + ": no page '" + p + "'; the page '" + currentPage + "' stays");
        return false;
    }
    previousPage = currentPage;
    currentPage = p;
    const std::unordered_set<std::string>& entries = page->second;
    // A panel's hooks may ask for another page; that request waits for the end of this one.
    switching_ = true;
    for (const auto& [name, ref] : panelOrder_) {
        CPanel* panel = ref.get();
        if (!panel || entries.contains("?" + name)) continue;
        panel->SetActive(entries.contains(name));
    }
    switching_ = false;
    return true;
}
