/*
 * Turns collider entries into course volumes into match effects, once per crossing by the local
 * player's avatar. Each volume feeds its enter and exit events to its own TriggerCrossings and
 * acts when Enter returns true. A checkpoint stores the respawn zone in TumblixGame's statics, the
 * finish sets the local "SP" flag and reports the finish, and a kill zone leaves the meaning of a
 * fall to the match manager.
 */
#include "game/match/CourseTriggers.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/course/MapFormat.h"
#include "game/match/CameraShaker.h"
#include "game/match/CinematicIntro.h"
#include "game/match/FunctionLibrary.h"
#include "game/match/PlayerProgressManager.h"
#include "game/match/ShowDataContainer.h"
#include "game/match/TumblixGame.h"
#include "game/match/TumblixGameManager.h"
#include "game/sound/SoundMaster.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

#include <algorithm>
#include <iterator>

using namespace tumblix;
using Assets::Scripts::Gameplay::TumblixGameManager;

bool TriggerCrossings::Enter(Collider* other) {
    // Pruned first, so that an avatar whose colliders were all destroyed inside loses its old
    // entry and crossed flag and can cross afresh.
    Prune();
    NetworkView* view = CrossingView(other);
    if (!view) return false;
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [view](const Inside& in) { return in.avatar.get() == view; });
    if (it == inside_.end()) {
        inside_.push_back(Inside{Ref<NetworkView>(view), {}, false});
        it = std::prev(inside_.end());
    }
    const bool known = std::any_of(it->colliders.begin(), it->colliders.end(),
                                   [other](const Ref<Collider>& c) { return c.get() == other; });
    if (!known) it->colliders.emplace_back(other);
    // An entry that does not count yet is still tracked with crossed false, so a later collider of
    // the same avatar can begin the crossing. Once crossed is set, further ragdoll bodies return
    // false.
    if (it->crossed || !IsLocalAvatar(other)) return false;
    it->crossed = true;
    return true;
}

void TriggerCrossings::Exit(const Collider* other) {
    // Searches by collider instead of asking CrossingView, so the exit is matched even if the
    // collider's owner can no longer be found.
    for (Inside& in : inside_)
        std::erase_if(in.colliders, [other](const Ref<Collider>& c) { return c.get() == other; });
    Prune();
}

void TriggerCrossings::Prune() {
    // A collider destroyed inside says no goodbye.
    for (Inside& in : inside_)
        std::erase_if(in.colliders, [](const Ref<Collider>& c) { return !c; });
    std::erase_if(inside_, [](const Inside& in) { return !in.avatar || in.colliders.empty(); });
}

void CheckPoint::OnTriggerEnter(Collider* other) {
    // Enter runs before the Checked_ test, so the volume goes on tracking who is inside after it
    // has been used.
    if (!crossings_.Enter(other) || Checked_) return;
    Checked_ = true;
    Debug::Log("Trigger SAVE");
    // Centre and spread belong together: GetCheckPointLocation combines both, and updating one
    // alone would scatter respawns around the wrong place.
    TumblixGame::GameplayCheckPoint = SpawnZone ? SpawnZone->transform().position() : transform().position();
    TumblixGame::GameplayCheckPointSpawnZone = spawnZone;
    if (SpawnPoint) return;
    const Transform& at = other->transform();
    if (Confetti1) {
        Confetti1->transform().SetPosition(at.position() + at.right());
        Confetti1->Play();
    }
    if (Confetti2) {
        Confetti2->transform().SetPosition(at.position() - at.right());
        Confetti2->Play();
    }
    Sound::SoundMaster::Instance().PlaySound("Checkpoint");
    CameraShaker::Instance().ZoomShake.Play();
}

void FilishPoint::OnTriggerEnter(Collider* other) {
    if (!crossings_.Enter(other)) return;
    NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowCheck, true}});
    // Existing instead of Instance: touching the finish must not create a match manager where
    // there is none.
    if (TumblixGameManager* manager = TumblixGameManager::Existing())
        if (PlayerProgressManager* progress = manager->PlayerProgressManager.get())
            progress->PlayerFinishShow();
}

void KillZone::OnTriggerEnter(Collider* other) {
    if (!crossings_.Enter(other)) return;
    if (TumblixGameManager* manager = TumblixGameManager::Existing()) manager->PlayerFallOff();
}

void DrawSpawnPoint::OnValidate() {
    if (!Execute) return;
    Rebuild();
    Execute = false;
}

void DrawSpawnPoint::Rebuild() {
    drawPoints.clear();
    // 14 players give 10 rows and 15 give 5, the same split as GetMyStartSpawnLocation.
    Rows = PlayerNumber > 14 ? 5 : 10;
    const Transform& t = transform();
    // Lines are the outer loop, so point c * Rows + r is start slot c * Rows + r. The halves are
    // integer: 10 rows run from -5 to 4 spacings along forward, and 3 lines from -1 to 1 along
    // right.
    for (int c = 0; c < Colum; ++c)
        for (int r = 0; r < Rows; ++r)
            drawPoints.push_back(t.position() + t.forward() * (Spacing * static_cast<float>(r - Rows / 2)) +
                                 t.right() * (Spacing * static_cast<float>(c - Colum / 2)));
}

void RegisterMatchMapTypes() {
    using game::MapComponents;
    using game::MapFields;
    MapComponents::Register<CheckPoint>("CheckPoint", [](MapFields<CheckPoint>& f) {
        f.Object("SpawnZone", &CheckPoint::SpawnZone)
            .Vec3("spawnZone", &CheckPoint::spawnZone)
            .ComponentRef("Confetti1", &CheckPoint::Confetti1)
            .ComponentRef("Confetti2", &CheckPoint::Confetti2)
            .Bool("SpawnPoint", &CheckPoint::SpawnPoint);
    });
    MapComponents::Register<FilishPoint>("FilishPoint");
    MapComponents::Register<KillZone>("KillZone");
    MapComponents::Register<DrawSpawnPoint>("DrawSpawnPoint", [](MapFields<DrawSpawnPoint>& f) {
        f.Bool("Execute", &DrawSpawnPoint::Execute)
            .Vec3List("drawPoints", &DrawSpawnPoint::drawPoints)
            .Float("Spacing", &DrawSpawnPoint::Spacing)
            .Int("PlayerNumber", &DrawSpawnPoint::PlayerNumber)
            .Int("MyId", &DrawSpawnPoint::MyId)
            .Int("Rows", &DrawSpawnPoint::Rows)
            .Int("Colum", &DrawSpawnPoint::Colum, 0, 100);
    });
    ShowDataContainer::RegisterMapFields();
    CinematicIntro::RegisterMapFields();
}
