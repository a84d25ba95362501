#pragma once
#include <cstdint>
#include <string>

#include "menus/PanelClipHold.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Animation;
}

// A screen or popup that the page server shows and hides, with an optional
// clip for each. The clip plays on real time, stepped by the panel itself, so
// it runs while the game is paused.
//
// States: hidden; showing (active, currentClip == show); shown; hiding
// (active, currentClip == hide). A hiding panel is still active, so a show
// request while it hides is ignored, as is any request for the state the
// panel's own active flag already has.
class CPanel : public engine::Component {
public:
    // Clips now running over all panels. Page switches by code wait while it
    // is above 0; the player's page buttons, the level buttons and the
    // session's restart, next and quit buttons refuse.
    static thread_local PanelClipCount uiAnimation;

    std::string show;  // clip played when shown; empty for none
    std::string hide;  // clip played when hidden; empty for none
    std::string currentClip;

    void SetActive(bool a);

protected:
    void OnUpdate() override;
    // Hidden (by a parent, say) or destroyed in the middle of a clip: the clip
    // jumps to its end and its count is given back.
    void OnDisable() override;
    void OnDestroy() override;

private:
    // A clip that cannot play (no clip player, no clip of that name) is
    // logged and the panel changes state without it.
    engine::Animation* ClipPlayer(const std::string& clip);
    void StartClip(const std::string& clip, bool hiding);
    void ApplyPose(double clipTime);
    // Applies the clip's last pose and ends it; a hide clip hides the panel.
    void FinishClip();
    void EndClip();

    PanelClipHold hold_;
    engine::Ref<engine::Animation> player_;
    // Kept apart from the names: a panel may use one clip for both ways.
    bool hiding_ = false;
    double clipTime_ = 0;
    double clipLength_ = 0;
    // A clip is first stepped in the frame after it started, wherever in a
    // frame SetActive was called.
    uint64_t startFrame_ = 0;
};
