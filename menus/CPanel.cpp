#include "menus/CPanel.hpp"

#include <algorithm>

#include "menus/MenusForPlay.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"

thread_local PanelClipCount CPanel::uiAnimation;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { PanelClipHold::ResetCount(CPanel::uiAnimation); }), true);
// The play reaches these menus through its own interface.
const bool kPlayMenus = MenusForPlay::Install();

// Clip lengths are floats (0.3f is a hair over 0.3) and frame steps are summed
// in double; a clip should last the frames its length says, not one more.
constexpr double kEndSlack = 1e-6;
}  // namespace

void CPanel::SetActive(bool a) {
    engine::GameObject& object = gameObject();
    if (object.activeSelf() == a) return;
    // Whatever clip ran is cut off here; its hold goes with it.
    EndClip();
    if (a) {
        object.SetActive(true);
        if (!show.empty()) StartClip(show, false);
        return;
    }
    if (hide.empty() || !isActiveAndEnabled()) {
        object.SetActive(false);
        return;
    }
    StartClip(hide, true);
}

engine::Animation* CPanel::ClipPlayer(const std::string& clip) {
    engine::Animation* player = GetComponent<engine::Animation>();
    if (!player) {
        engine::Log::Error("Menus", DebugName() + ": clip '" + clip + "' needs an Animation on the panel; it changes without it");
        return nullptr;
    }
    if (!player->HasClip(clip)) {
        engine::Log::Error("Menus", DebugName() + ": the panel's Animation has no clip '" + clip + "'; it changes without it");
        return nullptr;
    }
    return player;
}

void CPanel::StartClip(const std::string& clip, bool hiding) {
    engine::Animation* player = ClipPlayer(clip);
    if (!player) {
        if (hiding) gameObject().SetActive(false);
        return;
    }
    player_ = player;
    currentClip = clip;
    hiding_ = hiding;
    clipTime_ = 0;
    clipLength_ = player->GetLength(clip);
    // A panel outside the running scene (under a hidden parent) would never
    // step its clip, so it takes the clip's last pose at once.
    if (clipLength_ <= 0 || !isActiveAndEnabled()) {
        FinishClip();
        return;
    }
    ApplyPose(0);
    startFrame_ = time().frameCount();
    hold_ = PanelClipHold(uiAnimation);
}

void CPanel::ApplyPose(double clipTime) {
    engine::Animation* player = player_.get();
    if (!player) return;
    // The player only poses the panel; left playing, it would advance the clip on game time.
    player->Play(currentClip);
    player->SetTime(currentClip, static_cast<float>(clipTime));
    player->Sample();
    player->Stop();
}

void CPanel::OnUpdate() {
    if (currentClip.empty() || time().frameCount() == startFrame_) return;
    const double step = std::min<double>(time().unscaledDeltaTimePrecise(), time().maximumDeltaTime());
    clipTime_ = std::min(clipTime_ + step, clipLength_);
    if (clipTime_ + kEndSlack >= clipLength_) {
        FinishClip();
        return;
    }
    ApplyPose(clipTime_);
}

void CPanel::FinishClip() {
    if (currentClip.empty()) return;
    const bool hiding = hiding_;
    if (!IsDestroying()) ApplyPose(clipLength_);
    EndClip();
    // Inside OnDisable under a hidden parent this changes only the panel's own
    // flag: the hooks of its objects have run already.
    if (hiding && !IsDestroying()) gameObject().SetActive(false);
}

void CPanel::EndClip() {
    currentClip.clear();
    hiding_ = false;
    hold_.Release();
}

void CPanel::OnDisable() { FinishClip(); }

void CPanel::OnDestroy() { EndClip(); }
