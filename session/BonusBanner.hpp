#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/SceneInstance.hpp"

// The "Bonus!" banner of a won level: shown while the moves left turn into
// bombs, it pops in with its clip and takes any tap on the screen, which skips
// the rest of the bonus. It sits on the banner's own object, hidden between
// bonuses; without a banner in the scene the bonus runs all the same.
class BonusBanner : public engine::Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static BonusBanner* main() { return engine::SceneInstance<BonusBanner>::get(); }
    std::string popClip = "BonusPop";

    // Nothing without a banner.
    static void Show();
    static void Hide();
    bool shown() const;
    // The banner was tapped: the session ends its bonus.
    void Tap();

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
