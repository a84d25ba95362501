/*
 * Passes the play's requests on to the page server, the panel clip count, the level buttons and
 * the shop. Each is looked up at the call, so when a target is missing, queries answer false or 0
 * and commands do nothing.
 */
#include "menus/MenusForPlay.hpp"

#include <string>

#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"

bool MenusForPlay::Install() {
    // Built on the first call, so the order in which files initialise does not matter, and later
    // calls install the same object again.
    static MenusForPlay menus;
    PlayMenus::Install(&menus);
    return true;
}

bool MenusForPlay::HasPages() const { return UIServer::main() != nullptr; }

void MenusForPlay::ShowPage(std::string_view page) {
    if (UIServer::main()) UIServer::main()->ShowPage(std::string(page));
}

bool MenusForPlay::PageShown(std::string_view page) const {
    return UIServer::main() && UIServer::main()->currentPage == page;
}

void MenusForPlay::HideAll() {
    if (UIServer::main()) UIServer::main()->HideAll();
}

void MenusForPlay::SetPause(bool pause) {
    if (UIServer::main()) UIServer::main()->SetPause(pause);
}

bool MenusForPlay::PanelClipRunning() const { return CPanel::uiAnimation > 0; }

bool MenusForPlay::HasLevel(int level) const { return LevelButton::all.count(level) != 0; }

// Goes to LoadLevel directly, so a running panel clip does not block it as it would a tap.
void MenusForPlay::LoadLevel(int level) {
    auto it = LevelButton::all.find(level);
    if (it != LevelButton::all.end()) it->second->LoadLevel();
}

bool MenusForPlay::HasShop() const { return Shop::Main != nullptr; }

int MenusForPlay::GetItem(int item) const { return Shop::Main ? Shop::Main->GetItem(item) : 0; }

void MenusForPlay::TakeItem(int item) {
    if (Shop::Main) Shop::Main->TakeItem(item);
}

void MenusForPlay::EndGame() {
    if (Shop::Main) Shop::Main->EndGame();
}
