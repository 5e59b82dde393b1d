/*
 * Turns a course map's JSON into checked plain data, and that data into game objects in a scene.
 * Parsing gathers all ids first, then reads the objects in file order and turns component fields
 * into setters to be run later. Building creates the objects, then adds colliders, bodies, models
 * and components, and runs the setters last, once there is something for references to point at.
 * Lifecycle callbacks stay suspended during this, so a setter that throws can have the whole map
 * removed before it wakes. A set of map names remembers which builds failed.
 */
#include "game/course/MapLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

#include <map>
#include <set>

namespace tumblix::game {
namespace {

// Rejects keys outside the list. Without this a misspelled optional key would go unnoticed and its
// default would be used instead.
void CheckKeys(const ResourceReader& in, std::initializer_list<std::string_view> allowed) {
    if (!in.Json().is_object()) in.Fail("expected an object");
    for (const auto& [key, value] : in.Json().items()) {
        bool known = false;
        for (std::string_view a : allowed)
            known = known || a == key;
        // Fails through the child reader so that the error points at the offending key rather than
        // at the enclosing object.
        if (!known) in.Field(key).Fail("unknown field");
    }
}

// Each index must lie between 0 and vertexCount - 1. With no vertices the upper bound is -1, so no
// index can pass, while an empty list is accepted.
std::vector<int> ReadIndices(const ResourceReader& in, size_t vertexCount) {
    std::vector<int> out;
    for (const ResourceReader& e : in.Elements())
        out.push_back(e.AsInt(0, static_cast<int>(vertexCount) - 1));
    // Seven indices leave a remainder of 1 and are refused; six make two triangles.
    if (out.size() % 3 != 0) in.Fail("expected three indices per triangle");
    return out;
}

std::vector<Vector3> ReadPoints(const ResourceReader& in) {
    std::vector<Vector3> out;
    for (const ResourceReader& e : in.Elements())
        out.push_back(e.AsVector3());
    return out;
}

// Measures are range-checked whatever the shape is, so a negative radius fails even on a box,
// although AddCollider hands on only what the chosen shape needs.
MapData::ColliderData ReadCollider(const ResourceReader& in) {
    CheckKeys(in, {"shape", "size", "radius", "height", "direction", "center", "trigger", "friction",
                   "bounciness", "vertices", "indices"});
    MapData::ColliderData c;
    c.shape = in.Enum<MapData::Shape>("shape", {{"box", MapData::Shape::Box},
                                                {"sphere", MapData::Shape::Sphere},
                                                {"capsule", MapData::Shape::Capsule},
                                                {"mesh", MapData::Shape::Mesh}});
    c.size = in.Vec3Or("size", c.size);
    // The vector reader takes no range, so the signs are checked here. The default size passes,
    // which means this can fail only when the file gives a size.
    if (c.size.x < 0 || c.size.y < 0 || c.size.z < 0) in.Field("size").Fail("expected sizes >= 0");
    c.radius = in.FloatOr("radius", c.radius, 0);
    c.height = in.FloatOr("height", c.height, 0);
    c.direction = in.IntOr("direction", c.direction, 0, 2);
    c.center = in.Vec3Or("center", c.center);
    c.trigger = in.BoolOr("trigger", false);
    c.friction = in.FloatOr("friction", c.friction, 0);
    c.bounciness = in.FloatOr("bounciness", c.bounciness, 0, 1);
    // Vertices are read before indices because their count sets the allowed index range.
    if (c.shape == MapData::Shape::Mesh) {
        c.vertices = ReadPoints(in.Field("vertices"));
        c.indices = ReadIndices(in.Field("indices"), c.vertices.size());
    }
    return c;
}

MapData::BodyData ReadBody(const ResourceReader& in) {
    CheckKeys(in, {"mass", "kinematic", "gravity", "drag", "angularDrag", "constraints"});
    MapData::BodyData b;
    // The lower bound keeps zero and negative masses out of the physics body.
    b.mass = in.FloatOr("mass", b.mass, 1e-6f);
    b.kinematic = in.BoolOr("kinematic", false);
    b.gravity = in.BoolOr("gravity", true);
    b.drag = in.FloatOr("drag", b.drag, 0);
    b.angularDrag = in.FloatOr("angularDrag", b.angularDrag, 0);
    static const std::map<std::string, int> kBits = {{"FreezePositionX", kFreezePositionX},
                                                     {"FreezePositionY", kFreezePositionY},
                                                     {"FreezePositionZ", kFreezePositionZ},
                                                     {"FreezeRotationX", kFreezeRotationX},
                                                     {"FreezeRotationY", kFreezeRotationY},
                                                     {"FreezeRotationZ", kFreezeRotationZ},
                                                     {"FreezePosition", kFreezePosition},
                                                     {"FreezeRotation", kFreezeRotation},
                                                     {"FreezeAll", kFreezeAll}};
    // Constraints combine as bits, so FreezePositionX with FreezeRotationY sets both, and naming
    // one twice changes nothing.
    for (const ResourceReader& e : in.ArrayOr("constraints")) {
        auto it = kBits.find(e.AsString());
        if (it == kBits.end()) e.Fail("unknown constraint");
        b.constraints |= it->second;
    }
    return b;
}

MapData::ModelData ReadModel(const ResourceReader& in) {
    CheckKeys(in, {"primitive", "vertices", "triangles", "color", "texture", "textureScale"});
    MapData::ModelData m;
    if (in.Has("primitive")) {
        if (in.Has("vertices")) in.Field("vertices").Fail("a model is a primitive or a mesh, not both");
        m.primitive = in.Enum<PrimitiveType>("primitive", {{"Sphere", PrimitiveType::Sphere},
                                                           {"Capsule", PrimitiveType::Capsule},
                                                           {"Cylinder", PrimitiveType::Cylinder},
                                                           {"Cube", PrimitiveType::Cube},
                                                           {"Plane", PrimitiveType::Plane},
                                                           {"Quad", PrimitiveType::Quad}});
    } else {
        m.vertices = ReadPoints(in.Field("vertices"));
        m.triangles = ReadIndices(in.Field("triangles"), m.vertices.size());
    }
    if (in.Has("color")) m.color = detail::ReadColor(in.Field("color"));
    m.texture = in.StringOr("texture", "");
    if (in.Has("textureScale")) {
        ResourceReader s = in.Field("textureScale");
        if (s.Size() != 2) s.Fail("expected [x, y]");
        m.textureScale = Vector2(s.At(0).AsFloat(), s.At(1).AsFloat());
    }
    return m;
}

// Reads one component entry against its registered type. CheckKeys does not fit here, since the
// allowed keys depend on the type the entry names. That type has to be registered before the map
// is parsed.
MapData::ComponentData ReadComponent(const ResourceReader& in, const std::set<std::string>& ids) {
    if (!in.Json().is_object()) in.Fail("expected an object");
    MapData::ComponentData c;
    c.type = in.String("type", false);
    const MapComponents::Type* type = MapComponents::Find(c.type);
    if (!type) in.Field("type").Fail("unknown component type \"" + c.type + "\"");
    // Copies the factory, so the data does not depend on the registry entry after parsing.
    c.add = type->add;
    for (const auto& [key, value] : in.Json().items()) {
        if (key == "type") continue;
        auto it = type->fields.find(key);
        if (it == type->fields.end()) in.Field(key).Fail("unknown field of " + c.type);
        ResourceReader field = in.Field(key);
        if (value.is_null()) continue; // keeps the component's default
        // The value is checked now, but what is stored is a setter that Build runs later. Passing
        // the ids lets a reference to an unknown object fail here, before anything is created.
        c.fields.emplace_back(key, it->second(field, ids));
    }
    return c;
}

std::string ObjectLabel(const std::string& name) {
    return "object \"" + name + "\": ";
}

} // namespace

MapData MapData::FromJson(const ResourceReader& in) {
    CheckKeys(in, {"objects"});
    std::vector<ResourceReader> entries = in.Array("objects");
    MapData map;
    // Ids first, so that fields may name objects further down the file.
    std::set<std::string> ids;
    // Runs parallel to entries, so the second pass can take the id of object i without working out
    // the default again.
    std::vector<std::string> idOf;
    for (const ResourceReader& e : entries) {
        std::string name = e.String("name", false);
        // The name doubles as the id. Two objects both named Wall therefore clash unless at least
        // one is given an id of its own.
        std::string id = e.StringOr("id", name);
        if (id.empty()) e.Field("id").Fail("expected a non-empty id");
        if (!ids.insert(id).second)
            throw ResourceError(ObjectLabel(name) + "field \"" + e.FieldPath() + ".id\": the id \"" + id +
                                "\" is used by an earlier object");
        idOf.push_back(id);
    }
    // Holds only objects already read, so a parent must come earlier in the file. This rules out
    // cycles and lets Build create each parent before its children. If Base is object 0, a later
    // object with parent Base stores 0; listed the other way round, the map fails.
    std::map<std::string, int> indexOf;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ResourceReader& e = entries[i];
        ObjectData o;
        // Read outside the try block because the handler needs the name to label the error.
        o.name = e.String("name");
        try {
            CheckKeys(e, {"name", "id", "tag", "layer", "parent", "active", "position", "rotation", "scale",
                          "colliders", "body", "model", "components"});
            o.id = idOf[i];
            o.tag = e.StringOr("tag", o.tag);
            o.layer = e.IntOr("layer", 0, 0, 31);
            if (e.Has("parent")) {
                std::string parent = e.String("parent");
                auto it = indexOf.find(parent);
                if (it == indexOf.end())
                    e.Field("parent").Fail("no object \"" + parent + "\" before this one");
                o.parent = it->second;
            }
            o.active = e.BoolOr("active", true);
            o.position = e.Vec3Or("position", o.position);
            o.rotation = Euler(e.Vec3Or("rotation", Vector3(0)));
            o.scale = e.Vec3Or("scale", o.scale);
            for (const ResourceReader& c : e.ArrayOr("colliders"))
                o.colliders.push_back(ReadCollider(c));
            if (e.Has("body")) o.body = ReadBody(e.Field("body"));
            if (e.Has("model")) o.model = ReadModel(e.Field("model"));
            for (const ResourceReader& c : e.ArrayOr("components"))
                o.components.push_back(ReadComponent(c, ids));
        } catch (const ResourceError& error) {
            // Puts the object's name in front of the reader's message, then lets the failure end
            // the whole parse.
            throw ResourceError(ObjectLabel(o.name) + error.what());
        }
        // Entered only after the object has been read, so an object cannot name itself as parent.
        indexOf[o.id] = static_cast<int>(i);
        map.objects.push_back(std::move(o));
    }
    return map;
}

namespace {

// Names of maps whose latest build did not finish. Build is the only writer.
std::set<std::string>& FailedMaps() {
    static std::set<std::string> failed;
    return failed;
}

std::string MapPath(const std::string& mapName) {
    return std::string(Maps::kFolder) + "/" + mapName;
}

void AddCollider(GameObject& g, const MapData::ColliderData& c) {
    Collider* collider = nullptr;
    switch (c.shape) {
    case MapData::Shape::Box:
        collider = &g.AddComponent<BoxCollider>(c.size);
        break;
    case MapData::Shape::Sphere:
        collider = &g.AddComponent<SphereCollider>(c.radius);
        break;
    case MapData::Shape::Capsule:
        collider = &g.AddComponent<CapsuleCollider>(c.radius, c.height, c.direction);
        break;
    case MapData::Shape::Mesh:
        collider = &g.AddComponent<MeshCollider>(c.vertices, c.indices);
        break;
    }
    // These settings are common to all shapes, so they are applied once through the base pointer
    // that each case has set.
    collider->SetCenter(c.center);
    collider->SetTrigger(c.trigger);
    collider->SetMaterial({c.friction, c.bounciness});
}

void AddBody(GameObject& g, const MapData::BodyData& b) {
    auto& body = g.AddComponent<Rigidbody>();
    body.SetMass(b.mass);
    body.SetKinematic(b.kinematic);
    body.SetUseGravity(b.gravity);
    body.SetDrag(b.drag);
    body.SetAngularDrag(b.angularDrag);
    body.SetConstraints(b.constraints);
}

void AddModel(GameObject& g, const MapData::ModelData& m) {
    auto& renderer = g.AddComponent<MeshRenderer>();
    if (m.primitive) {
        renderer.SetPrimitive(*m.primitive);
    } else {
        Mesh mesh;
        mesh.name = g.name();
        mesh.vertices = m.vertices;
        // ReadIndices has already refused negative values, so the cast to unsigned loses nothing.
        for (int i : m.triangles)
            mesh.triangles.push_back(static_cast<std::uint32_t>(i));
        // The map format has no normals or texture coordinates, so both arrays are filled to match
        // the vertex count: each normal is (0, 1, 0) and each coordinate is zero.
        mesh.normals.assign(mesh.vertices.size(), Vector3(0, 1, 0));
        mesh.uv.assign(mesh.vertices.size(), Vector2(0, 0));
        renderer.SetMesh(std::make_shared<const Mesh>(std::move(mesh)));
    }
    // Works on a copy, since changing the shared material in place would recolor every other
    // renderer using it.
    auto material = std::make_shared<Material>(*renderer.sharedMaterial());
    material->color = m.color;
    material->mainTexture = m.texture;
    material->mainTextureScale = m.textureScale;
    renderer.SetSharedMaterial(std::move(material));
}

// Id lookup used while the setters run. The pointers are borrowed from the scene, and the linker
// lives only as long as one Build call.
class Linker : public MapLinker {
public:
    std::map<std::string, GameObject*> objects;
    GameObject* Object(const std::string& id) const override {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
};

} // namespace

std::shared_ptr<const MapData> Maps::Load(const std::string& mapName) {
    return Resources::Load<MapData>(MapPath(mapName));
}

// Also false for a map that was never built, as a name enters the set only when Build starts.
bool Maps::BuildFailed(const std::string& mapName) {
    return FailedMaps().count(mapName) > 0;
}

bool Maps::Build(Scene& scene, const std::string& mapName) {
    // Counted as failed from the start, so each early return leaves the mark in place and only the
    // success path removes it.
    FailedMaps().insert(mapName);
    std::shared_ptr<const MapData> map = Load(mapName);
    if (!map) return false;

    // Built with creation callbacks held back: fields go on before any component wakes, and a failure
    // takes everything away before anything has run.
    Lifecycle::Suspend();
    Linker link;
    std::vector<GameObject*> built;
    std::vector<GameObject*> roots;
    std::string failure;
    for (const MapData::ObjectData& o : map->objects) {
        // The built list follows the order of the data, and a parent index always refers to an
        // earlier object, so the parent already exists here.
        GameObject& g = o.parent < 0 ? scene.CreateObject(o.name)
                                     : built[static_cast<size_t>(o.parent)]->CreateChild(o.name);
        // Only roots are collected, because destroying or activating a root takes its children
        // along.
        if (o.parent < 0) roots.push_back(&g);
        g.SetTag(o.tag);
        g.SetLayer(o.layer);
        g.transform().SetLocalPosition(o.position);
        g.transform().SetLocalRotation(o.rotation);
        g.transform().SetLocalScale(o.scale);
        if (!o.active) g.SetActive(false);
        built.push_back(&g);
        link.objects[o.id] = &g;
    }
    // Pairs each new component with its data. The data pointers stay valid because the map
    // variable holds the parsed data until Build returns.
    std::vector<std::pair<Component*, const MapData::ComponentData*>> components;
    for (size_t i = 0; i < map->objects.size(); ++i) {
        const MapData::ObjectData& o = map->objects[i];
        GameObject& g = *built[i];
        for (const auto& c : o.colliders)
            AddCollider(g, c);
        if (o.body) AddBody(g, *o.body);
        if (o.model) AddModel(g, *o.model);
        for (const auto& c : o.components)
            components.emplace_back(&c.add(g), &c);
    }
    // Waits until every component on every object exists. A field may refer to a component on an
    // object further down the file, and looking that up any earlier would report it missing.
    for (auto& [component, data] : components) {
        try {
            for (const auto& [name, apply] : data->fields)
                apply(*component, link);
        } catch (const std::exception& e) {
            failure = ObjectLabel(component->gameObject().name()) + e.what();
            // The first failure is enough, as all the objects are about to be destroyed anyway.
            break;
        }
    }
    // Must come before Resume, so that no callback reaches a component whose fields are only
    // partly set.
    if (!failure.empty()) {
        for (GameObject* root : roots)
            DestroyImmediate(root);
    }
    Lifecycle::Resume();
    if (!failure.empty()) {
        Debug::LogError("Resources: " + (Resources::Root() / (MapPath(mapName) + ".json")).string() + ": " +
                        failure);
        return false;
    }
    FailedMaps().erase(mapName);
    // Roots are woken here only when no outer suspension is in force and the scene has already
    // loaded. Roots the map marks inactive are skipped and stay asleep.
    if (!Lifecycle::suspended() && scene.isLoaded())
        for (GameObject* root : roots)
            if (root->activeSelf()) Lifecycle::Activate(*root);
    return true;
}

void Maps::RegisterScene(const std::string& mapName) {
    // The lambda keeps its own copy of the name because it outlives this call. The result of Build
    // is dropped here; BuildFailed reports it afterwards.
    SceneManager::Register(mapName, -1, [mapName](Scene& scene) { Build(scene, mapName); });
}

} // namespace tumblix::game
