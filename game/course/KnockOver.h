// Course objects that knock the local player's character over: a trigger volume unpins the avatar whose
// tagged collider enters it; a solid collider unpins the avatar whose tagged ragdoll body strikes it and hits
// that muscle with the contact's impulse, at most once per half second of real time per obstacle.
#pragma once

#include "engine/core/Component.h"

namespace tumblix::game {

class PuppetActivator : public Component {
public:
    static constexpr const char* kLocalPlayerTag = "LocalPlayer";
    static constexpr float kRearmSeconds = 0.5f;

    float unpin = 10;
    float force = 10;
    bool hit = false;

    void OnTriggerEnter(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;
    std::string TypeName() const override { return "PuppetActivator"; }
    static void RegisterMapFields();
};

// Marks an obstacle that pushes; the pushing itself comes from the object's pusher tag.
class ObstaclePusher : public Component {
public:
    std::string TypeName() const override { return "ObstaclePusher"; }
    static void RegisterMapFields();
};

} // namespace tumblix::game
