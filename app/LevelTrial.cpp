/*
 * Walks the menus as a three-stage machine, at most one step a frame: open level 1, press start on
 * its popup, then watch the current page for the player leaving. Waiting for the panel clips keeps
 * a step from acting on a page still moving.
 */
#include "app/LevelTrial.hpp"

#include "sim/Scenario.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "platform/Scene.hpp"

bool LevelTrial::BeforeFrame(engine::Scene& scene) {
    const UIServer* ui = UIServer::main();
    // Each step waits for the page before it to settle, as a player's tap would.
    if (stage_ == Stage::Menus && !PanelClipsRunning()) {
        if (auto it = LevelButton::all.find(1); it != LevelButton::all.end()) it->second->LoadLevel();
        stage_ = Stage::Popup;
    } else if (stage_ == Stage::Popup && !PanelClipsRunning() && ui && ui->currentPage == "LevelSelectedPopup") {
        if (StarLevelButton* start = scene.FindObjectOfType<StarLevelButton>()) start->OnClick();
        stage_ = Stage::Playing;
    } else if (stage_ == Stage::Playing && ui) {
        ++framesPlaying_;
        // Latched, so a menu page showing before the board has opened is not taken for leaving.
        onBoard_ = onBoard_ || ui->currentPage == "Field";
        left_ = onBoard_ && !PanelClipsRunning() && (ui->currentPage == "LevelList" || ui->currentPage == "MainMenu");
    }
    return left_;
}
