/*
 * Keeps a list of points to watch and steps the camera through it by index. Starting picks the
 * first entry, each further step moves on by one, and stopping returns to the player's own point.
 * Every change of target goes through Follow, which also records it.
 */
#include "game/match/Watching.h"

#include "game/character/CharacterCamera.h"
#include "game/match/CameraShaker.h"

#include <algorithm>

using namespace tumblix;

void SpectatorManager::SetPlayer(Transform* playerTransform) {
    playerTarget_ = ToPoint(playerTransform);
}

void SpectatorManager::AddSpectator(Transform* newSpectator) {
    playerList_.push_back(ToPoint(newSpectator));
}

void SpectatorManager::RemoveSpectator(Transform* newSpectator) {
    const Point p = ToPoint(newSpectator);
    auto it = std::find(playerList_.begin(), playerList_.end(), p);
    if (it != playerList_.end()) playerList_.erase(it);
}

void SpectatorManager::SpectacleStart() {
    if (playerList_.empty()) return;
    spectatorIndex_ = 0;
    spectatorTarget_ = playerList_[0];
    Follow(spectatorTarget_);
}

void SpectatorManager::SpectacleSpectatorNext() {
    if (playerList_.empty()) return;
    const auto count = static_cast<std::int32_t>(playerList_.size());
    // Wraps at the end: three points give 0, 1, 2, 0. An index left too high by removals, such as
    // 4 with three points, also returns to 0.
    spectatorIndex_ = spectatorIndex_ < count - 1 ? spectatorIndex_ + 1 : 0;
    spectatorTarget_ = playerList_[static_cast<std::size_t>(spectatorIndex_)];
    Follow(spectatorTarget_);
    CameraShaker::Instance().ZoomShake.Play();
}

void SpectatorManager::SpectacleStop() {
    if (playerTarget_) Follow(playerTarget_);
}

void SpectatorManager::Follow(const Point& target) {
    // Recorded even when no camera is set, so following() reports the last request.
    following_ = target;
    if (myCamera && target) myCamera->SetFollowTransform(target.get());
}
