// The networked avatar template "Character": its hierarchy, layers and collision rules.
#pragma once

#include "engine/ragdoll/Humanoid.h"

namespace tumblix::game {

constexpr const char* kCharacterTemplate = "Character";
// The local player's rig (ThePlayer and its respawn effect), made by the match manager at the first show.
constexpr const char* kPlayerRigTemplate = "PlayerRig";
// The motor's capsule and the ragdoll's bodies: they never collide with each other, and the ragdoll is
// never ground for a motor.
constexpr int kCharacterLayer = 8;
constexpr int kRagdollLayer = 9;
// The drawn body's outline, a kinematic capsule on the mesh root: it meets nothing, but stands in the way
// of queries over every layer (the orbit camera's), which the ragdoll's slim bodies alone let pass where
// the drawn body is. A remote copy's motor capsule is off, so without it the camera would end up inside
// other players' bodies.
constexpr int kAvatarViewLayer = 10;

// Everything of the avatar but its network view and pose stream: a character this client controls (tests,
// benchmarks). The root must be inactive or be a template's root while it is built.
Humanoid BuildAvatar(GameObject& root);

// Registers both templates (the avatar's layer rules are applied whenever an avatar is built).
void RegisterCharacterTemplate();

} // namespace tumblix::game
