/*
 * Builds one error line, such as "Test on 'Dropper' has no target; it does nothing", and leaves
 * the stopping to the caller.
 */
#include "game/course/CourseLog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tumblix::game {

void LogInert(const Component& obstacle, std::string_view missing) {
    Debug::LogError(obstacle.TypeName() + " on '" + obstacle.gameObject().name() + "' has no " +
                    std::string(missing) + "; it does nothing");
}

} // namespace tumblix::game
