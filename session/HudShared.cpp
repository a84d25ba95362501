/*
 * Looks up a level's saved best score, giving 0 without services or a saved entry.
 */
#include "session/HudShared.hpp"

#include <string>

#include "platform/Preferences.hpp"
#include "platform/Services.hpp"

namespace hud {

int BestScore(int level) {
    if (!engine::Services::main()) return 0;
    return engine::Services::main()->Prefs().GetInt("Best_Score_" + std::to_string(level), 0);
}

}  // namespace hud
