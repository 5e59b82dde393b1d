/*
 * Calls the registration functions in turn, sound player, course and character template first and
 * the three scenes after them.
 */
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "game/character/CharacterTemplate.h"
#include "game/course/CourseMaps.h"

namespace tumblix::game {

void RegisterGameScenes() {
    RegisterSoundPlayer();
    RegisterCourse();
    RegisterCharacterTemplate();
    RegisterBootScene();
    RegisterMenuScene();
    RegisterPlayScene();
}

} // namespace tumblix::game
