// The networked avatar template "Character": its hierarchy, layers and collision rules.
#pragma once

namespace tumblix::game {

constexpr const char* kCharacterTemplate = "Character";
// The local player's rig (ThePlayer and its respawn effect), made by the match manager at the first show.
constexpr const char* kPlayerRigTemplate = "PlayerRig";
// The motor's capsule and the ragdoll's bodies: they never collide with each other, and the ragdoll is
// never ground for a motor.
constexpr int kCharacterLayer = 8;
constexpr int kRagdollLayer = 9;

// Registers both templates (the avatar's layer rules are applied whenever an avatar is built).
void RegisterCharacterTemplate();

} // namespace tumblix::game
