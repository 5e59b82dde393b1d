/*
 * Gives each bot a path and leads its agent along it. AIController picks the path in Awake, sends
 * the agent to its first destination in Start, and advances when a waypoint's trigger calls
 * NextPoint. A missing path, point or agent ends in Halt, after which NextPoint does nothing. The
 * developer click and TargetPoint bypass the path and set an agent's destination directly.
 */
#include "game/course/WaypointBots.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/course/CourseLog.h"
#include "game/course/MapFormat.h"

namespace tumblix::game::AI {

Vector3 BotNavigationWaypoint::Position() const {
    return transform().position();
}

void BotNavigationWaypoint::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag(Assets::AI_::Script::AIController::kBotTag)) return;
    // The waypoint does not say which one it is; the bot counts on from its own currentPoint.
    if (auto* bot = other->GetComponent<Assets::AI_::Script::AIController>()) bot->NextPoint();
}

// Returns the path itself, not an index. The result is also null when the chosen entry is an empty
// reference, which AIController::Start reports as a missing path.
BotNavigationWaypoints* BotNavigationPathCollection::GetRandomPathIndex() const {
    if (BotNavigationPaths.size() < 2) return nullptr;
    return BotNavigationPaths[Random::value() < 0.5f ? 0 : 1].get();
}

void BotNavigationWaypoint::RegisterMapFields() {
    MapComponents::Register<BotNavigationWaypoint>("AI.BotNavigationWaypoint");
}
void BotNavigationWaypoints::RegisterMapFields() {
    MapComponents::Register<BotNavigationWaypoints>(
        "AI.BotNavigationWaypoints", [](MapFields<BotNavigationWaypoints>& f) {
            // The order of this list is the order in which the points are walked.
            f.ComponentList("points", &BotNavigationWaypoints::points);
        });
}
void BotNavigationPathCollection::RegisterMapFields() {
    MapComponents::Register<BotNavigationPathCollection>(
        "AI.BotNavigationPathCollection", [](MapFields<BotNavigationPathCollection>& f) {
            f.ComponentList("BotNavigationPaths", &BotNavigationPathCollection::BotNavigationPaths);
        });
}
void BotNavigationData::RegisterMapFields() {
    MapComponents::Register<BotNavigationData>("AI.BotNavigationData", [](MapFields<BotNavigationData>& f) {
        f.ComponentList("PathCollections", &BotNavigationData::PathCollections);
    });
}

} // namespace tumblix::game::AI

namespace tumblix::game::Assets::AI_::Script {

using game::AI::BotNavigationData;

// Only the first reason is logged. Later calls return silently, so Start can call this again after
// a failed Awake without hiding the original cause.
void AIController::Halt(const std::string& why) {
    if (halted_) return;
    halted_ = true;
    Debug::LogError("AIController on '" + gameObject().name() + "': " + why + "; the bot stays put");
}

void AIController::Awake() {
    auto* data = FindObjectOfType<BotNavigationData>();
    if (!data) return Halt("the scene has no BotNavigationData");
    const size_t side = transform().position().x > 0 ? 1 : 0;
    // The size test must come first, as it guards the indexing after it.
    if (side >= data->PathCollections.size() || !data->PathCollections[side])
        return Halt("the navigation data has no path collection " + std::to_string(side));
    const auto& collection = *data->PathCollections[side];
    if (collection.BotNavigationPaths.size() < 2)
        return Halt("path collection " + std::to_string(side) + " holds fewer than two paths");
    _wayPoints = collection.GetRandomPathIndex();
}

void AIController::Start() {
    // Fetched before the path is checked, so a bot halted for want of a path still has an agent
    // that the developer click can steer.
    m_Agent = GetComponent<NavMeshAgent>();
    if (!m_Agent) return Halt("it has no NavMeshAgent");
    if (halted_ || !_wayPoints) return Halt("it has no path");
    // Bounds are tested before the entry is read. A path of 4 points accepts 0 to 3, provided that
    // the entry is not empty.
    if (currentPoint < 0 || currentPoint >= static_cast<int>(_wayPoints->points.size()) ||
        !_wayPoints->points[static_cast<size_t>(currentPoint)])
        return Halt("point " + std::to_string(currentPoint) + " is not on its path");
    m_Agent->SetDestination(_wayPoints->points[static_cast<size_t>(currentPoint)]->Position());
}

void AIController::NextPoint() {
    // A trigger may arrive before Start has found the agent; such a call is ignored and does not
    // advance the count.
    if (halted_ || !_wayPoints || !m_Agent) return;
    const int next = currentPoint + 1;
    // On a path of 3 points with currentPoint at 2, next is 3 and currentPoint stays 2. Further
    // triggers end here too, and atEnd_ keeps the message from repeating.
    if (next >= static_cast<int>(_wayPoints->points.size())) {
        // At the last point the bot stays there.
        if (!atEnd_) Debug::Log("AIController on '" + gameObject().name() + "' reached the end of its path");
        atEnd_ = true;
        return;
    }
    // The count advances before the entry is checked, so when the point is gone the bot halts with
    // currentPoint already on it.
    currentPoint = next;
    if (auto* point = _wayPoints->points[static_cast<size_t>(next)].get())
        m_Agent->SetDestination(point->Position());
    else
        Halt("point " + std::to_string(next) + " of its path is gone");
}

// Holding left shift suppresses the click. The camera is looked up only on a click, and its
// absence is logged once per bot.
void AIController::Update() {
    if (!Input::GetMouseButtonDown(0) || Input::GetKey(KeyCode::LeftShift)) return;
    Camera* camera = _camera.get();
    if (!camera && !noCamera_) {
        noCamera_ = true;
        LogInert(*this, "camera for the developer click");
    }
    if (!camera || !m_Agent) return;
    Ray ray = camera->ScreenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (Physics::Raycast(ray.origin, ray.direction, hit)) {
        m_HitInfo = hit;
        // This replaces the current destination but leaves currentPoint alone, so the next
        // waypoint trigger puts the bot back on its path. A ray that hits nothing changes neither.
        m_Agent->SetDestination(hit.point);
    }
}

void AIController::RegisterMapFields() {
    MapComponents::Register<AIController>("AIController", [](MapFields<AIController>& f) {
        f.ComponentRef("_camera", &AIController::_camera).Int("currentPoint", &AIController::currentPoint, 0);
    });
}

} // namespace tumblix::game::Assets::AI_::Script

namespace tumblix::game {

void TargetPoint::Initialize(NavMeshAgent& agent) {
    agent.SetDestination(transform().position());
    Debug::LogError("Set destination " + std::to_string(id));
}

void TargetPoint::RegisterMapFields() {
    MapComponents::Register<TargetPoint>("TargetPoint",
                                         [](MapFields<TargetPoint>& f) { f.Int("id", &TargetPoint::id); });
}

} // namespace tumblix::game
