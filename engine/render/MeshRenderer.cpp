/*
 * Holds a mesh and a list of materials that is kept non-empty, and lists the enabled renderers for
 * drawing. The first material is copied on write: the shared setters clear ownsFirst_, and
 * material() makes a copy when it is clear.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace tumblix {

namespace {
std::vector<MeshRenderer*>& Visible() {
    static std::vector<MeshRenderer*> list;
    return list;
}
} // namespace

MeshRenderer::MeshRenderer() : MeshRenderer(PrimitiveType::Cube) {}

MeshRenderer::MeshRenderer(PrimitiveType primitive, const Color& color)
    : mesh_(Mesh::Primitive(primitive)), materials_{std::make_shared<Material>()} {
    materials_.front()->color = color;
    // The material was made here, so the first call to material() needs no copy.
    ownsFirst_ = true;
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh) {
    // A refused mesh leaves the previous one in place.
    if (!mesh || !mesh->Valid()) {
        Debug::LogError("MeshRenderer '" + gameObject().name() + "': an invalid mesh was refused");
        return;
    }
    mesh_ = std::move(mesh);
}

void MeshRenderer::SetPrimitive(PrimitiveType type) {
    mesh_ = Mesh::Primitive(type);
}

bool MeshRenderer::primitive(PrimitiveType* type) const {
    for (int i = 0; i < kPrimitiveTypeCount; ++i)
        if (const auto t = static_cast<PrimitiveType>(i); mesh_ == Mesh::Primitive(t)) {
            if (type) *type = t;
            return true;
        }
    return false;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (!material) material = std::make_shared<Material>();
    materials_.front() = std::move(material);
    // Makes the next material() call copy instead of writing to the caller's material.
    ownsFirst_ = false;
}

Material& MeshRenderer::material() {
    if (!ownsFirst_) {
        materials_.front() = std::make_shared<Material>(*materials_.front());
        ownsFirst_ = true;
    }
    return *materials_.front();
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // Dropping nulls moves later materials forward: {null, A, B} becomes {A, B}, with A first.
    std::erase(materials, nullptr);
    if (materials.empty()) materials.push_back(std::make_shared<Material>());
    materials_ = std::move(materials);
    ownsFirst_ = false;
}

const std::vector<MeshRenderer*>& MeshRenderer::visible() {
    return Visible();
}

void MeshRenderer::OnEnable() {
    Visible().push_back(this);
}

void MeshRenderer::OnDisable() {
    auto& list = Visible();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace tumblix
