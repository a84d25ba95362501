#pragma once
#include "session/PlayMenus.hpp"

// The menus' answer to the play (session/PlayMenus.hpp): the scene's UIServer,
// CPanel clips, LevelButtons and Shop on the calling thread. It holds nothing
// itself, so one answer serves every thread.
class MenusForPlay final : public PlayMenus {
public:
    // Installs the answer; each file of the menus the session reaches calls it
    // at start-up, so any program with them has it.
    static bool Install();

    bool HasPages() const override;
    void ShowPage(std::string_view page) override;
    bool PageShown(std::string_view page) const override;
    void HideAll() override;
    void SetPause(bool pause) override;
    bool PanelClipRunning() const override;
    bool HasLevel(int level) const override;
    void LoadLevel(int level) override;
    bool HasShop() const override;
    int GetItem(int item) const override;
    void TakeItem(int item) override;
    void EndGame() override;
};
