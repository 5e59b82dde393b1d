// Draws a mesh with its materials: a built-in primitive or a triangle mesh of its own, one material per
// mesh (more are kept for the game's data; the window draws the first). Shown while the component is
// enabled and its object active in the hierarchy. Materials are shared until a renderer asks for its own
// copy (material()), so a change through one renderer never shows on another that shares the material.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <vector>

namespace tumblix {

class MeshRenderer : public Component {
public:
    MeshRenderer();
    explicit MeshRenderer(PrimitiveType primitive, const Color& color = {1, 1, 1, 1});

    const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    void SetPrimitive(PrimitiveType type);
    // The primitive the mesh is, or none for a triangle mesh of its own.
    bool primitive(PrimitiveType* type) const;

    // The first material as shared with other renderers (never none).
    const std::shared_ptr<Material>& sharedMaterial() const { return materials_.front(); }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of its first material, made on the first call.
    Material& material();
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    // Shortcuts through material(): colour and main texture offset.
    void SetColor(const Color& c) { material().color = c; }
    void SetTextureOffset(const Vector2& offset) { material().mainTextureOffset = offset; }

    // Enabled renderers on active objects, in the order they were enabled: what the window draws.
    static const std::vector<MeshRenderer*>& visible();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownsFirst_ = false;
};

} // namespace tumblix
