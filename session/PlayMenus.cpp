/*
 * Routes a play's calls to the installed menus object, or to a built-in one that answers false or
 * 0 and ignores commands, so callers need no null check.
 */
#include "session/PlayMenus.hpp"

namespace {

class NoMenus final : public PlayMenus {
public:
    bool HasPages() const override { return false; }
    void ShowPage(std::string_view) override {}
    bool PageShown(std::string_view) const override { return false; }
    void HideAll() override {}
    void SetPause(bool) override {}
    bool PanelClipRunning() const override { return false; }
    bool HasLevel(int) const override { return false; }
    void LoadLevel(int) override {}
    bool HasShop() const override { return false; }
    int GetItem(int) const override { return 0; }
    void TakeItem(int) override {}
    void EndGame() override {}
};

NoMenus noMenus;
// Set during static initialisation, before any thread runs a scene.
PlayMenus* installed = nullptr;

}  // namespace

PlayMenus& PlayMenus::Get() { return installed ? *installed : noMenus; }

// Only the pointer is kept, so the object must outlive its use; null brings back the built-in
// answer.
void PlayMenus::Install(PlayMenus* menus) { installed = menus; }
