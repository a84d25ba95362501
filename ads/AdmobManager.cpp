#include "ads/AdmobManager.hpp"

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

thread_local AdmobManager* AdmobManager::instance = nullptr;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { AdmobManager::instance = nullptr; }), true);
}

void AdmobManager::OnStart() {
    if (instance) {
        // The object, not only this component: a later scene's placements go
        // with their manager.
        scene().Destroy(&gameObject());
        return;
    }
    instance = this;
    persistent = true;
}

void AdmobManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AdmobManager::DelayShowAppOpen() {}

void AdmobManager::HideBanner() {}

void AdmobManager::ShowInter(std::string /*placement*/, std::function<void()> /*_action*/) {}

void AdmobManager::ShowReward(std::function<void()> /*complete*/, std::function<void()> /*fail*/,
                              std::string /*placement*/) {}
