/*
 * Sends a booster tap to the store, a page or a message, and shows the buttons that suit the
 * level's limitation. BoosterList::Refresh works from pairs gathered by Initialize, so children
 * added later stay hidden until Initialize runs again.
 */
#include "menus/BoosterButton.hpp"

#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Button.hpp"

void BoosterButton::OnCreate() {
    button = GetComponent<engine::Button>();
    if (engine::Button* b = button.get()) {
        b->RemoveAllListeners();
        b->AddListener([this] { OnClick(); });  // the button lives and dies with this object
    }
}

void BoosterButton::OnClick() {
    UIServer* ui = UIServer::main();
    // Without a shop the player counts as holding none.
    if (!Shop::Main || Shop::Main->GetItem(boosterItemId) <= 0) {
        if (ui) ui->ShowPageOnTap("Store");
        return;
    }
    if (type == BoosterButtonType::Message)
        gameObject().SendMessage(value, engine::SendOptions::DontRequireReceiver);
    else if (ui)
        ui->ShowPageOnTap(value);
}

void BoosterList::Initialize() {
    limitationPairs.clear();
    for (engine::GameObject* child : gameObject().children())
        if (const BoosterButton* b = child->GetComponent<BoosterButton>())
            for (Limitation l : b->limitationMask) limitationPairs.emplace_back(l, child);
}

void BoosterList::Refresh() {
    if (!LevelProfile::main()) return;
    // Hiding all first matters because a child has one pair per limitation: a pair that does not
    // match then cannot undo one that does.
    for (engine::GameObject* child : gameObject().children()) child->SetActive(false);
    for (auto& [limitation, child] : limitationPairs)
        if (limitation == LevelProfile::main()->limitation && child) child->SetActive(true);
}
