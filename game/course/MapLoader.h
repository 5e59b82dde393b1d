// Course maps as designer data: assets/maps/<name>.json lists the map's objects (name, id, tag, layer,
// parent, local position, Euler rotation in degrees, scale, active flag), their colliders, rigid body,
// renderer model and components by registered type name (MapFormat.h). The whole file is read and checked
// before anything is built; a bad file is one error line naming the file, the object and the field, and
// builds nothing.
#pragma once

#include "engine/core/PrimitiveType.h"
#include "engine/core/Resources.h"
#include "engine/math/Types.h"
#include "game/course/MapFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tumblix {
class Scene;
}

namespace tumblix::game {

struct MapData {
    enum class Shape { Box, Sphere, Capsule, Mesh };
    struct ColliderData {
        Shape shape = Shape::Box;
        Vector3 size{1, 1, 1};
        float radius = 0.5f;
        float height = 2;
        int direction = 1;
        Vector3 center{0, 0, 0};
        bool trigger = false;
        float friction = 0.6f;
        float bounciness = 0;
        std::vector<Vector3> vertices;
        std::vector<int> indices;
    };
    struct BodyData {
        float mass = 1;
        bool kinematic = false;
        bool gravity = true;
        float drag = 0;
        float angularDrag = 0.05f;
        int constraints = 0;
    };
    struct ModelData {
        std::optional<PrimitiveType> primitive; // else a mesh of its own
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        Color color{1, 1, 1, 1};
        std::string texture;
        Vector2 textureScale{1, 1};
    };
    struct ComponentData {
        std::string type;
        std::function<Component&(GameObject&)> add;
        std::vector<std::pair<std::string, MapFieldApply>> fields;
    };
    struct ObjectData {
        std::string name;
        std::string id;
        std::string tag = "Untagged";
        int layer = 0;
        int parent = -1; // index of an earlier object
        bool active = true;
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1, 1, 1};
        std::vector<ColliderData> colliders;
        std::optional<BodyData> body;
        std::optional<ModelData> model;
        std::vector<ComponentData> components;
    };

    std::vector<ObjectData> objects;

    static MapData FromJson(const ResourceReader& in);
};

class Maps {
public:
    static constexpr const char* kFolder = "maps";

    // The map's data, read and validated (cached like every asset); null after its error line.
    static std::shared_ptr<const MapData> Load(const std::string& mapName);
    // Builds the map into the scene: true when every object is there, false (one error line) when nothing
    // was built.
    static bool Build(Scene& scene, const std::string& mapName);
    // The last build of this map failed (its scene loads empty).
    static bool BuildFailed(const std::string& mapName);
    // A scene builder under the map's name (loadable by name only).
    static void RegisterScene(const std::string& mapName);
};

} // namespace tumblix::game
