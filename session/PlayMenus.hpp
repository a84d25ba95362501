#pragma once
#include <string_view>

// What a play asks of the menus above it: the pages, the panels' clips, the
// level buttons and the shop's items. menus/ installs its answer
// (menus/MenusForPlay.hpp); without menus in the program every question finds
// nothing there, as it would in a scene without them.
class PlayMenus {
public:
    // The menus' answer, or one that finds nothing.
    static PlayMenus& Get();
    // Once per program, before any scene runs; the answer reads each thread's own scene.
    static void Install(PlayMenus* menus);

    // ---- The page server ----
    virtual bool HasPages() const = 0;
    virtual void ShowPage(std::string_view page) = 0;
    // Whether the page server's current page is that one.
    virtual bool PageShown(std::string_view page) const = 0;
    virtual void HideAll() = 0;
    virtual void SetPause(bool pause) = 0;
    // A panel's show or hide clip is playing.
    virtual bool PanelClipRunning() const = 0;

    // ---- The level buttons ----
    virtual bool HasLevel(int level) const = 0;
    // Loads that level as its button would; nothing without the button.
    virtual void LoadLevel(int level) = 0;

    // ---- The shop ----
    virtual bool HasShop() const = 0;
    // How many of that item the shop holds; 0 without a shop.
    virtual int GetItem(int item) const = 0;
    virtual void TakeItem(int item) = 0;
    // The won play's coins are kept.
    virtual void EndGame() = 0;

protected:
    ~PlayMenus() = default;
};
