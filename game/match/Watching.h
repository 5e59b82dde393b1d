// The camera-follow points of the other players' avatars: once the local player has finished or is out,
// the orbit camera follows one of them, and the finish screen's button steps to the next.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/profile/Singleton.h"

#include <cstdint>
#include <vector>

class CharacterCamera;

class SpectatorManager : public Singleton<SpectatorManager> {
public:
    tumblix::Ref<CharacterCamera> myCamera;

    void SetPlayer(tumblix::Transform* playerTransform);
    // The same point may be listed twice.
    void AddSpectator(tumblix::Transform* newSpectator);
    // Its first occurrence, when listed.
    void RemoveSpectator(tumblix::Transform* newSpectator);

    void SpectacleStart();
    void SpectacleStop();
    void SpectacleSpectatorNext();
    void SpectacleSpectatorUpdate() {}

    // Points are held through their objects: a point whose avatar is gone reads as none.
    tumblix::Transform* playerTarget() const { return PointOf(playerTarget_); }
    tumblix::Transform* spectatorTarget() const { return PointOf(spectatorTarget_); }
    std::int32_t spectatorIndex() const { return spectatorIndex_; }
    std::size_t spectatorCount() const { return playerList_.size(); }
    // The point the orbit camera was last told to follow (none before the first).
    tumblix::Transform* following() const { return PointOf(following_); }

private:
    using Point = tumblix::Ref<tumblix::GameObject>;
    static tumblix::Transform* PointOf(const Point& p) { return p ? &p->transform() : nullptr; }
    static Point ToPoint(tumblix::Transform* t) { return t ? Point(&t->gameObject()) : Point(); }
    void Follow(const Point& target);

    Point playerTarget_;
    Point spectatorTarget_;
    Point following_;
    std::int32_t spectatorIndex_ = 0;
    std::vector<Point> playerList_;
};
