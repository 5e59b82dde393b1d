// Draws the scene from the main camera (else the first enabled camera), as its drawn view: every visible
// mesh renderer with its first material, lit by the main directional light and the ambient light, faded
// into the fog; see-through ones after the rest, fading out close to the eye.
#pragma once

#include "engine/render/window/Gl.h"

#include <memory>
#include <unordered_map>

namespace tumblix {

struct Mesh;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void Draw(int width, int height, gl::Textures& textures);
    // Renderers drawn by the last Draw.
    int drawn() const { return drawn_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        std::weak_ptr<const Mesh> source;
    };
    const GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
    void DropUnused();

    GLuint program_ = 0;
    struct Uniforms {
        GLint mvp, model, normal, color, tex, texOffset, texScale, lightDir, lightColor, ambient, camPos,
            fogColor, fog, nearFade;
    } u_{};
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    int drawn_ = 0;
    int frames_ = 0;
};

} // namespace tumblix
