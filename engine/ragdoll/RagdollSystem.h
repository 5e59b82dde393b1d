// The per-step pass over every ragdoll (engine/ragdoll internal): behaviours first, then the drives, right
// before each Bullet step.
#pragma once

namespace tumblix {

class RagdollController;
class PuppetBehaviour;

namespace RagdollSystem {
void Add(RagdollController& ragdoll);
void Remove(RagdollController& ragdoll);
void Add(PuppetBehaviour& puppet);
void Remove(PuppetBehaviour& puppet);
// One pass as the physics step makes it (benchmarks and tests of the drives alone).
void Step(float dt);
} // namespace RagdollSystem

} // namespace tumblix
