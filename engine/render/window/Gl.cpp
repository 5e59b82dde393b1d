/*
 * Turns shader sources into linked programs and texture ids into GL textures. An id takes one
 * path: Get looks in the cache, then either generates a built-in pattern or decodes an image file,
 * hands the pixels to Upload and stores the result. A failed id is stored too, pointing at the
 * white texture, so later requests neither read the disk nor log again. Program, Upload and the
 * texture destructor need the GL context to be current.
 */
#include "engine/render/window/Gl.h"

#include "engine/core/Log.h"
#include "engine/render/ImageFiles.h"

#include <filesystem>
#include <stb/stb_image.h>
#include <stdexcept>
#include <vector>

namespace tumblix::gl {

namespace {
GLuint Compile(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

// Opaque 64 by 64 RGBA greys; an id that is neither stripes nor checker stays plain white. Stripes
// are 8 rows high: row 5 gives 150 and row 12 gives 255. Both patterns repeat within 64 pixels a
// whole number of times, so they tile without a seam.
std::vector<unsigned char> Pattern(const std::string& id, int& w, int& h) {
    w = h = 64;
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4), 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char v = 255;
            if (id == "builtin/stripes") v = (y / 8) % 2 ? 255 : 150;
            if (id == "builtin/checker") v = ((x / 16) + (y / 16)) % 2 ? 255 : 190;
            unsigned char* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = p[1] = p[2] = v;
        }
    return px;
}

} // namespace

GLuint Program(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deletion only marks attached shaders; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return p;
}

Textures::~Textures() {
    for (auto& [id, tex] : cache_)
        glDeleteTextures(1, &tex);
}

GLuint Textures::Upload(const unsigned char* rgba, int width, int height, bool repeat, bool smooth) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Only level 0 is filled, so the minifying filter must be one without mipmaps; GL's default
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    return tex;
}

bool Textures::Loaded(const std::string& id) {
    // Get runs first because it is what fills missing_.
    Get(id);
    return !missing_.contains(id.empty() ? "builtin/white" : id);
}

GLuint Textures::Get(const std::string& id) {
    const std::string key = id.empty() ? "builtin/white" : id;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    GLuint tex = 0;
    if (key.rfind("builtin/", 0) == 0) {
        int w = 0, h = 0;
        const auto px = Pattern(key, w, h);
        tex = Upload(px.data(), w, h, true, true);
    } else {
        int w = 0, h = 0, n = 0;
        const std::filesystem::path path = ImageFiles::Locate(key);
        // The 4 makes stb_image convert the file to RGBA, the layout Upload expects.
        unsigned char* px = path.empty() ? nullptr : stbi_load(path.c_str(), &w, &h, &n, 4);
        if (px) {
            tex = Upload(px, w, h, true, true);
            stbi_image_free(px);
        } else {
            Debug::LogError("texture '" + key + "' not found or unreadable; drawn white");
            tex = Get("builtin/white");
            missing_.insert(key);
        }
    }
    cache_[key] = tex;
    return tex;
}

} // namespace tumblix::gl
