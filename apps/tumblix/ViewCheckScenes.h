// Scenes that the render tests start the client with (--scene NAME) to look at what a player sees of a
// show map, the first race map, at a moment frozen so that any later frame shows it:
//   "GameplayCheck"  the match's orbit camera behind the start grid, as a show begins;
//   "IntroCheck"     the map's intro playing, frozen once its look-at cart is half way;
//   "ZoomCheck"      the gameplay view with the checkpoint zoom frozen at its narrowest;
//   "GateCheck"      the orbit camera just short of the first checkpoint's translucent gate, on its face.
// Each logs "view check: ready" with the drawn camera's pose once frozen.
#pragma once

namespace tumblix::apps {

inline constexpr const char* kGameplayCheckScene = "GameplayCheck";
inline constexpr const char* kIntroCheckScene = "IntroCheck";
inline constexpr const char* kZoomCheckScene = "ZoomCheck";
inline constexpr const char* kGateCheckScene = "GateCheck";

void RegisterViewCheckScenes();

} // namespace tumblix::apps
