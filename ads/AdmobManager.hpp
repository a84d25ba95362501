#pragma once
#include <functional>
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class AdmobBanner;
class AdmobInter;
class AdmobOpenApp;
class AdmobReward;

// The one ad manager of the run. Every scene that is built carries one; the
// first to reach its first frame stays, and any later one removes its whole
// object (its own placements with it) before its first frame, leaving the
// surviving manager and its placements as they were.
//
// Nothing requests or shows an ad in this build: the show and hide calls do
// nothing and never run the callbacks handed to them.
class AdmobManager : public engine::Component {
public:
    static thread_local AdmobManager* instance;

    // Scene links to the placements; nothing reads them.
    engine::Ref<AdmobOpenApp> openApp;
    engine::Ref<AdmobBanner> banner;
    engine::Ref<AdmobInter> inter;
    engine::Ref<AdmobReward> reward;

    // Set on the surviving manager: its object is meant to outlive a change of
    // scene. The engine runs one scene for the whole run, so nothing acts on
    // it yet; a scene loader would carry such objects over instead of ending them.
    bool persistent = false;

    void DelayShowAppOpen();
    void HideBanner();
    void ShowInter(std::string placement, std::function<void()> _action);
    void ShowReward(std::function<void()> complete, std::function<void()> fail, std::string placement);

protected:
    void OnStart() override;
    void OnDestroy() override;
};
