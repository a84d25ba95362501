/*
 * Polls the store for its save problem on every update, asks it to retry at intervals, and turns
 * the answer into showing or hiding the banner. An outage lasts until the store reports an empty
 * problem; what was reported is remembered apart from what is shown.
 */
#include "platform/ui/SaveProblemBanner.hpp"

#include "platform/GameObject.hpp"
#include "platform/Preferences.hpp"
#include "platform/Services.hpp"
#include "platform/Time.hpp"
#include "platform/ui/Graphic.hpp"

namespace engine {

void SaveProblemBanner::OnStart() {
    Show(false);
    nextRetry_ = time().realtimePrecise() + retrySeconds;
}

void SaveProblemBanner::OnUpdate() {
    Preferences* store = Services::main() ? Services::main()->preferences : nullptr;
    if (!store) return;
    const double now = time().realtimePrecise();
    if (now >= nextRetry_) {
        nextRetry_ = now + retrySeconds;
        store->RetryPendingWrites();
    }
    const std::string problem = store->SaveProblem();
    if (problem.empty()) {
        // Saving works again: the next outage is news.
        reported_.clear();
        if (!shown_.empty()) Show(false);
        return;
    }
    if (problem != reported_) {
        reported_ = problem;
        shown_ = problem;
        if (Text* text = label.get()) text->text = problem;
        Show(true);
        hideAt_ = now + showSeconds;
    } else if (!shown_.empty() && now >= hideAt_) {
        // Clears shown_ but keeps reported_, so the same problem does not open the banner again
        // after its time is up.
        Show(false);
    }
}

void SaveProblemBanner::Show(bool visible) {
    if (!visible) shown_.clear();
    if (GameObject* object = banner.get()) object->SetActive(visible);
}

}  // namespace engine
