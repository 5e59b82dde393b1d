// The window's OpenGL helpers: shader programs and the texture cache. Only the window's sources include
// this (it pulls in libepoxy's GL declarations).
#pragma once

#include <epoxy/gl.h>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tumblix::gl {

// Compiles and links; throws std::runtime_error with the driver's log.
GLuint Program(const char* vertexSource, const char* fragmentSource);

// Textures by id: "builtin/white", "builtin/stripes", "builtin/checker", or a PNG/JPEG file (an absolute
// path, or a path under the resources root, with or without the extension). An id that does not load gets
// the white texture and one error line.
class Textures {
public:
    ~Textures();
    GLuint Get(const std::string& id);
    // Whether the id names a built-in pattern or an image that loaded (not the white stand-in).
    bool Loaded(const std::string& id);
    // RGBA rows from the top.
    static GLuint Upload(const unsigned char* rgba, int width, int height, bool repeat, bool smooth);

private:
    std::unordered_map<std::string, GLuint> cache_;
    std::unordered_set<std::string> missing_;
};

} // namespace tumblix::gl
