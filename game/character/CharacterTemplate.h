// The networked avatar template "Character": its hierarchy, layers and collision rules.
#pragma once

namespace tumblix::game {

constexpr const char* kCharacterTemplate = "Character";
// The motor's capsule and the ragdoll's bodies: they never collide with each other, and the ragdoll is
// never ground for a motor.
constexpr int kCharacterLayer = 8;
constexpr int kRagdollLayer = 9;

// Registers the template (and its layer rules, applied whenever an avatar is built).
void RegisterCharacterTemplate();

} // namespace tumblix::game
