// The trigger volumes designers put on a course: checkpoints, the finish line, kill zones, and the start
// grid preview. Each acts for this client's own avatar only.
#pragma once

#include "engine/av/ParticleSystem.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <vector>

namespace tumblix {
class Collider;
class NetworkView;
} // namespace tumblix

// The colliders of each avatar inside one trigger volume. An avatar meets a volume with its capsule or with
// every body of its ragdoll; it crosses once, on the first entry that counts for the local player, and
// crosses again only once all of its colliders have left.
class TriggerCrossings {
public:
    // True when this entry begins a crossing by the local player's avatar.
    bool Enter(tumblix::Collider* other);
    void Exit(const tumblix::Collider* other);
    void Clear() { inside_.clear(); }

private:
    struct Inside {
        tumblix::Ref<tumblix::NetworkView> avatar;
        std::vector<tumblix::Ref<tumblix::Collider>> colliders;
        bool crossed = false;
    };
    void Prune();
    std::vector<Inside> inside_;
};

// Records the zone the local player respawns in after a fall; once per instance.
class CheckPoint : public tumblix::Component {
public:
    tumblix::Ref<tumblix::GameObject> SpawnZone;
    tumblix::Vector3 spawnZone{2, 0, 2}; // spread: ± x and ± z around the zone's centre
    tumblix::Ref<tumblix::ParticleSystem> Confetti1, Confetti2;
    bool SpawnPoint = false; // on the start grid: records silently

    bool Checked() const { return Checked_; }
    void OnTriggerEnter(tumblix::Collider* other) override;
    void OnTriggerExit(tumblix::Collider* other) override { crossings_.Exit(other); }
    void OnDisable() override { crossings_.Clear(); }

private:
    bool Checked_ = false;
    TriggerCrossings crossings_;
};

// The finish line; every crossing counts again.
class FilishPoint : public tumblix::Component {
public:
    void OnTriggerEnter(tumblix::Collider* other) override;
    void OnTriggerExit(tumblix::Collider* other) override { crossings_.Exit(other); }
    void OnDisable() override { crossings_.Clear(); }

private:
    TriggerCrossings crossings_;
};

// A fall volume: respawn or out of the show, by the show's type.
class KillZone : public tumblix::Component {
public:
    void OnTriggerEnter(tumblix::Collider* other) override;
    void OnTriggerExit(tumblix::Collider* other) override { crossings_.Exit(other); }
    void OnDisable() override { crossings_.Clear(); }

private:
    TriggerCrossings crossings_;
};

// A designer aid: the start grid's slots as preview points around the object, in slot order.
class DrawSpawnPoint : public tumblix::Component {
public:
    bool Execute = false;
    std::vector<tumblix::Vector3> drawPoints;
    float Spacing = 1;
    std::int32_t PlayerNumber = 0;
    std::int32_t MyId = 0;
    std::int32_t Rows = 0;
    std::int32_t Colum = 0;

    // With `Execute` ticked: rebuild the preview, then untick it.
    void OnValidate();
    void Rebuild();
};

// The map file's names and fields of the match's course components.
void RegisterMatchMapTypes();
