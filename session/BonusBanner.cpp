/*
 * Shows and hides the claimed banner by switching its whole object on or off, and passes a tap on
 * to the session, which ends the bonus.
 */
#include "session/BonusBanner.hpp"

#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "session/SessionAssistant.hpp"


void BonusBanner::OnCreate() { engine::SceneInstance<BonusBanner>::Claim(this); }

void BonusBanner::OnDestroy() {
    engine::SceneInstance<BonusBanner>::Release(this);
}

void BonusBanner::Show() {
    if (!main()) return;
    engine::GameObject& banner = main()->gameObject();
    banner.SetActive(true);
    // Without an Animation, or with one that lacks popClip, the banner still shows, just
    // unanimated.
    if (auto* animation = banner.GetComponent<engine::Animation>(); animation && animation->HasClip(main()->popClip))
        animation->Play(main()->popClip);
}

void BonusBanner::Hide() {
    if (main()) main()->gameObject().SetActive(false);
}

bool BonusBanner::shown() const { return gameObject().activeInHierarchy(); }

void BonusBanner::Tap() {
    if (SessionAssistant::main()) SessionAssistant::main()->SkipBonus();
}
