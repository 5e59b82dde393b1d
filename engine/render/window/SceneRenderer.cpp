/*
 * Draws one frame of the scene with a single lit shader program. Draw picks a camera, clears, sets
 * the uniforms that hold for the whole frame, then sorts the visible renderers into opaque and
 * see-through lists and issues one indexed draw for each that has triangles. Upload turns a mesh
 * into GPU buffers on first use and keeps them in meshes_, keyed by address; DropUnused releases
 * the entries whose mesh has gone. A GL context must be current from construction to destruction.
 */
#include "engine/render/window/SceneRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace tumblix {

namespace {
// The world position goes along because fog and near fade are measured per fragment as distance
// from the eye.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform vec2 uTexOffset;
uniform vec2 uTexScale;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vWorld = (uModel * vec4(aPos, 1.0)).xyz;
    vNormal = uNormal * aNormal;
    vUv = aUv * uTexScale + uTexOffset;
}
)";

// uLightDir points away from the light, hence the minus sign, and must have unit length for the
// dot product to be a cosine. Fog weight f is 1 up to the start and 0 from the end on: start 10,
// end 50 and distance 20 give 30 / 40, so 75% surface colour. The 0.001 keeps an equal start and
// end from dividing by zero. Near fade from 0.5 to 3 gives 1.25 / 2.5 at distance 1.75, half the
// alpha.
const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec4 uFogColor;
uniform vec3 uFog; // start, end, on
uniform vec2 uNearFade; // distances from the eye: none at the first, whole from the second; off at 0, 0
out vec4 fragColor;
void main() {
    vec4 base = texture(uTex, vUv) * uColor;
    vec3 n = normalize(vNormal);
    float lambert = max(dot(n, -uLightDir), 0.0);
    vec3 lit = base.rgb * (uAmbient + uLightColor * lambert);
    if (uFog.z > 0.5) {
        float d = distance(vWorld, uCamPos);
        float f = clamp((uFog.y - d) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        lit = mix(uFogColor.rgb, lit, f);
    }
    float a = base.a;
    if (uNearFade.y > 0.0)
        a *= clamp((distance(vWorld, uCamPos) - uNearFade.x) / (uNearFade.y - uNearFade.x), 0.0, 1.0);
    fragColor = vec4(lit, a);
}
)";

// Applied right to left: scale, then rotation, then translation, so the object turns about its own
// origin before it is moved into place.
glm::mat4 ModelMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation()) *
           glm::scale(glm::mat4(1), t.lossyScale());
}

// World units from the eye over which a see-through surface fades in.
constexpr float kNearFadeFrom = 0.5f, kNearFadeTo = 3.0f;

// Null when neither source has a camera; Draw then stops after clearing.
Camera* ViewCamera() {
    if (Camera* c = Camera::main()) return c;
    return Camera::allCameras().empty() ? nullptr : Camera::allCameras().front();
}
} // namespace

SceneRenderer::SceneRenderer() {
    program_ = gl::Program(kVertex, kFragment);
    auto at = [&](const char* name) { return glGetUniformLocation(program_, name); };
    // The order must follow the fields of Uniforms: all are GLint, so a swapped pair would compile
    // and send values to the wrong uniform. A name the linker dropped gives -1, which glUniform
    // calls ignore.
    u_ = {at("uMvp"),       at("uModel"),    at("uNormal"),   at("uColor"),      at("uTex"),
          at("uTexOffset"), at("uTexScale"), at("uLightDir"), at("uLightColor"), at("uAmbient"),
          at("uCamPos"),    at("uFogColor"), at("uFog"),        at("uNearFade")};
}

SceneRenderer::~SceneRenderer() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    glDeleteProgram(program_);
}

const SceneRenderer::GpuMesh& SceneRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes_.find(mesh.get());
    // The address alone does not prove this is the same mesh; the weak pointer does, since it
    // yields null once the old one has died.
    if (it != meshes_.end() && it->second.source.lock() == mesh) return it->second;
    if (it != meshes_.end()) { // the address was reused by a new mesh
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        meshes_.erase(it);
    }
    GpuMesh g;
    g.source = mesh;
    std::vector<float> data;
    data.reserve(mesh->vertices.size() * 8);
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        // Normals and uv are read at the vertex index, so both arrays must be at least as long as
        // vertices.
        const Vector3 p = mesh->vertices[i], n = mesh->normals[i];
        const Vector2 t = mesh->uv[i];
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ebo);
    // The vertex array object stores this binding, which is why g.vao is bound first and unbound
    // only at the end.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->triangles.size() * sizeof(std::uint32_t)),
                 mesh->triangles.data(), GL_STATIC_DRAW);
    // Eight floats make 32 bytes a vertex: position at 0, normal at 12, uv at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->triangles.size());
    return meshes_[mesh.get()] = g;
}

void SceneRenderer::DropUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();)
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
}

void SceneRenderer::Draw(int width, int height, gl::Textures& textures) {
    drawn_ = 0;
    // Sweeps on frames 120, 240 and so on; a dead mesh can hold its buffers until then.
    if (++frames_ % 120 == 0) DropUnused();
    glViewport(0, 0, width, height);
    Camera* cam = ViewCamera();
    const Color bg = cam ? cam->backgroundColor() : Color{0.1f, 0.1f, 0.12f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The engine's meshes run clockwise seen from the front; the view's z flip keeps that in OpenGL.
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const glm::mat4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
    const RenderSettings& rs = RenderSettings::current();
    // Without a main light the scene is lit from this fixed direction in a warm white.
    Vector3 lightDir = Rotate(Euler(50, -30, 0), Vector3(0, 0, 1));
    Color lightColor{1, 0.96f, 0.84f, 1};
    float intensity = 1;
    if (Light* l = Light::main()) {
        lightDir = l->direction();
        lightColor = l->color();
        intensity = l->intensity();
    }
    glUseProgram(program_);
    glUniform3f(u_.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(u_.lightColor, lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity);
    glUniform3f(u_.ambient, rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b);
    // Fog, near fade and the sorting below share this one eye position.
    const Vector3 camPos = cam->drawnPosition();
    glUniform3f(u_.camPos, camPos.x, camPos.y, camPos.z);
    glUniform4f(u_.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, 1);
    glUniform3f(u_.fog, rs.fogStartDistance, rs.fogEndDistance, rs.fog ? 1.0f : 0.0f);
    glUniform1i(u_.tex, 0);
    glActiveTexture(GL_TEXTURE0);

    // Opaque first, then the see-through ones far to near. A see-through surface fades out as the eye
    // comes near it: a camera at a translucent volume's face, or a step into it, still sees the course
    // (its back faces are culled like every other).
    std::vector<MeshRenderer*> opaque, clear;
    // The material's alpha alone decides: a texture with holes on a material of alpha 1 counts as
    // opaque and still writes depth. visible() is relied on to give renderers that have a
    // material.
    for (MeshRenderer* r : MeshRenderer::visible())
        (r->sharedMaterial()->color.a < 1 ? clear : opaque).push_back(r);
    std::sort(clear.begin(), clear.end(), [&](MeshRenderer* a, MeshRenderer* b) {
        return Distance(a->transform().position(), camPos) > Distance(b->transform().position(), camPos);
    });
    for (auto* list : {&opaque, &clear}) {
        // See-through surfaces test depth but do not write it: opaque ones in front still hide
        // them, while one pane does not block another drawn later.
        glDepthMask(list == &opaque ? GL_TRUE : GL_FALSE);
        if (list == &opaque)
            glUniform2f(u_.nearFade, 0, 0);
        else
            glUniform2f(u_.nearFade, kNearFadeFrom, kNearFadeTo);
        for (MeshRenderer* r : *list) {
            if (!r->mesh() || r->mesh()->triangles.empty()) continue;
            const GpuMesh& g = Upload(r->mesh());
            const Material& m = *r->sharedMaterial();
            const glm::mat4 model = ModelMatrix(r->transform());
            const glm::mat4 mvp = viewProj * model;
            // Scaling x by 2 must scale a normal's x by 1/2 to keep it perpendicular; the shader
            // restores the length.
            const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(u_.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(u_.normal, 1, GL_FALSE, glm::value_ptr(normal));
            glUniform4f(u_.color, m.color.r, m.color.g, m.color.b, m.color.a);
            glUniform2f(u_.texOffset, m.mainTextureOffset.x, m.mainTextureOffset.y);
            glUniform2f(u_.texScale, m.mainTextureScale.x, m.mainTextureScale.y);
            glBindTexture(GL_TEXTURE_2D, textures.Get(m.mainTexture));
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++drawn_;
        }
    }
    glBindVertexArray(0);
    // glClear respects the depth mask, so leaving it off would carry this frame's depth values
    // into the next one.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

} // namespace tumblix
