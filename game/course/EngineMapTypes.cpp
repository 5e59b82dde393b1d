// The engine components that course maps place, with the fields designers set on them.
#include "game/course/EngineMapTypes.h"

#include "engine/av/DollyCart.h"
#include "engine/av/LookAt.h"
#include "engine/av/ParticleSystem.h"
#include "engine/motor/PlatformMover.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Camera.h"
#include "game/course/MapFormat.h"

namespace tumblix::game {

// Binds map field names to engine components in two ways. Float, Bool, Object and ComponentRef
// take a pointer to a public member; Value takes a reader and a setter, for data that sits in a
// nested struct, needs its own checks or is changed through a method. The quoted names are what
// map files must spell, so renaming one breaks existing maps.
void RegisterEngineMapTypes() {
    // Registered without fields: a map can place this component but sets nothing on it.
    MapComponents::Register<PlatformMover>("PlatformMover");
    MapComponents::Register<NavMeshSurface>("NavMeshSurface", [](MapFields<NavMeshSurface>& f) {
        f.Bool("collectChildrenOnly", &NavMeshSurface::collectChildrenOnly);
        // The agent sizes sit inside `settings`, which a plain member pointer on the surface
        // cannot reach, hence the setters. Radius and height have lower bounds above zero.
        f.Value<float>(
            "agentRadius", [](const ResourceReader& r) { return r.AsFloat(0.05f, 10); },
            [](NavMeshSurface& s, float v) { s.settings.agentRadius = v; });
        f.Value<float>(
            "agentHeight", [](const ResourceReader& r) { return r.AsFloat(0.1f, 10); },
            [](NavMeshSurface& s, float v) { s.settings.agentHeight = v; });
        // Unlike radius and height, climb may be 0, for an agent that takes no steps.
        f.Value<float>(
            "agentMaxClimb", [](const ResourceReader& r) { return r.AsFloat(0, 10); },
            [](NavMeshSurface& s, float v) { s.settings.agentMaxClimb = v; });
    });
    MapComponents::Register<NavMeshAgent>("NavMeshAgent", [](MapFields<NavMeshAgent>& f) {
        // The trailing 0 is a lower bound; baseOffset has none, so it may be negative.
        f.Float("speed", &NavMeshAgent::speed, 0)
            .Float("angularSpeed", &NavMeshAgent::angularSpeed, 0)
            .Float("acceleration", &NavMeshAgent::acceleration, 0)
            .Float("stoppingDistance", &NavMeshAgent::stoppingDistance, 0)
            .Float("baseOffset", &NavMeshAgent::baseOffset)
            .Bool("autoBraking", &NavMeshAgent::autoBraking);
    });
    MapComponents::Register<DollyPath>("DollyPath", [](MapFields<DollyPath>& f) {
        f.Value<std::vector<Vector3>>(
            "waypoints",
            [](const ResourceReader& r) {
                std::vector<Vector3> points;
                // Elements are read in file order, which becomes the order of the points along the
                // path.
                for (const ResourceReader& e : r.Elements())
                    points.push_back(e.AsVector3());
                // One point gives no segment to travel along, so an empty list or a single
                // waypoint is reported as a failure on this field.
                if (points.size() < 2) r.Fail("expected at least two waypoints");
                return points;
            },
            [](DollyPath& p, std::vector<Vector3> points) { p.SetWaypoints(std::move(points)); });
    });
    MapComponents::Register<DollyCart>("DollyCart", [](MapFields<DollyCart>& f) {
        // With 0 as the lower bound, a map cannot ask for a cart that runs backwards.
        f.ComponentRef("path", &DollyCart::path).Float("speed", &DollyCart::speed, 0);
    });
    MapComponents::Register<Camera>("Camera", [](MapFields<Camera>& f) {
        // The range stops short of 0 and 180 degrees, where a perspective projection breaks down:
        // half of 180 is 90, whose tangent has no finite value.
        f.Value<float>(
            "fieldOfView", [](const ResourceReader& r) { return r.AsFloat(1, 179); },
            [](Camera& c, float v) { c.SetFieldOfView(v); });
        f.Value<float>(
            "depth", [](const ResourceReader& r) { return r.AsFloat(-100, 100); },
            [](Camera& c, float v) { c.SetDepth(v); });
    });
    MapComponents::Register<LookAt>("LookAt", [](MapFields<LookAt>& f) { f.Object("target", &LookAt::target); });
    MapComponents::Register<ParticleSystem>("ParticleSystem", [](MapFields<ParticleSystem>& f) {
        // Only a lower bound is given, so an effect may be as long as the designer likes.
        f.Value<float>(
            "duration", [](const ResourceReader& r) { return r.AsFloat(0); },
            [](ParticleSystem& p, float v) { p.SetDuration(v); });
        f.Value<bool>(
            "loop", [](const ResourceReader& r) { return r.AsBool(); },
            [](ParticleSystem& p, bool v) { p.SetLoop(v); });
    });
}

} // namespace tumblix::game
