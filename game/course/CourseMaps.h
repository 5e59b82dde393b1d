// Registers the course with the engine: the map vocabulary of the engine and course components, the ball
// template, and one scene builder per shipped map.
#pragma once

#include <array>

namespace tumblix::game {

// The show maps the match plays, and the map that carries the waypoint bots.
// "ShortTestMap" is a straight run for the end-to-end tests.
inline constexpr std::array<const char*, 9> kMapScenes = {"RaceMap1", "RaceMap2",       "RaceMap3",
                                                          "TestMap",  "EliminationMap", "SurvivalMap",
                                                          "PlazaMap", "BotsMap",        "ShortTestMap"};
inline constexpr const char* kBotsMap = "BotsMap";

void RegisterCourseMapTypes();
void RegisterCourse();

} // namespace tumblix::game
