// tumblix-icons: draws the costume catalogue's icons at build time, from the pieces the avatar builder
// shows: each element's piece alone, each complete costume's seven pieces together, and each chest, in
// front view on a tile of its rarity's colour. Writes "<out>/Icons/<name>.png" for every icon the
// catalogue and the chests name, so that no tile shows a white square.
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/customization/CharacterCreator.h"
#include "game/customization/Costumes.h"
#include "game/scenes/SceneWidgets.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tumblix::Color;
using tumblix::PrimitiveType;
using tumblix::Vector3;

constexpr int kSize = 128;    // pixels; tiles show icons at about 70 px
constexpr int kSamples = 4;   // per pixel and axis, for smooth edges
constexpr float kFill = 0.7f; // of the tile the pieces fill

struct Canvas {
    std::vector<float> rgba = std::vector<float>(kSize * kSize * 4, 0.0f);
    void Blend(int x, int y, Color c, float coverage) {
        float* p = &rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
        const float a = c.a * coverage;
        for (int i = 0; i < 3; ++i)
            p[i] = p[i] * (1 - a) + (&c.r)[i] * a;
        p[3] = p[3] + a * (1 - p[3]);
    }
    bool Write(const fs::path& file) const {
        std::vector<unsigned char> px(rgba.size());
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<unsigned char>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255));
        return stbi_write_png(file.c_str(), kSize, kSize, 4, px.data(), kSize * 4) != 0;
    }
};

// One piece in front view (the viewer faces the character, so +x shows on the left): its centre and
// scale in character units.
struct Piece {
    PrimitiveType shape;
    float x, y, z;
    float sx, sy;
    Color color;
};

// Whether a point in the piece's own unit space is inside its outline; `n` gets the surface normal there.
bool Inside(PrimitiveType shape, float lx, float ly, Vector3& n) {
    auto dome = [&](float u, float v) {
        const float d = u * u + v * v;
        if (d > 1) return false;
        n = {u, v, std::sqrt(1 - d)};
        return true;
    };
    switch (shape) {
    case PrimitiveType::Sphere:
        return dome(lx * 2, ly * 2);
    case PrimitiveType::Capsule:
        if (std::abs(ly) <= 0.5f) return dome(lx * 2, 0);
        return dome(lx * 2, (std::abs(ly) - 0.5f) * 2 * (ly < 0 ? -1.0f : 1.0f));
    case PrimitiveType::Cylinder:
        return std::abs(ly) <= 1 && dome(lx * 2, 0);
    default: {
        if (std::abs(lx) > 0.5f || std::abs(ly) > 0.5f) return false;
        // A bevel along the edges, so a flat face still reads as a block.
        const float ex = std::abs(lx) > 0.42f ? (lx < 0 ? -1.0f : 1.0f) : 0.0f;
        const float ey = std::abs(ly) > 0.42f ? (ly < 0 ? -1.0f : 1.0f) : 0.0f;
        n = glm::normalize(Vector3(ex * 0.7f, ey * 0.7f, 1));
        return true;
    }
    }
}

// Half extents of the piece's outline in character units.
void Extent(const Piece& p, float& hx, float& hy) {
    hx = p.sx * 0.5f;
    hy = p.shape == PrimitiveType::Cylinder || p.shape == PrimitiveType::Capsule ? p.sy : p.sy * 0.5f;
}

Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

void Tile(Canvas& canvas, Color rarity) {
    const float r = 18, inset = 2;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Distance outside a rounded square.
            const float cx = std::max(std::abs(x + 0.5f - kSize / 2.0f) - (kSize / 2.0f - inset - r), 0.0f);
            const float cy = std::max(std::abs(y + 0.5f - kSize / 2.0f) - (kSize / 2.0f - inset - r), 0.0f);
            const float d = std::sqrt(cx * cx + cy * cy) - r;
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            const float t = static_cast<float>(y) / kSize; // lighter at the top
            Color c = Scaled(rarity, 0.62f - 0.22f * t);
            if (d > -4) c = Scaled(rarity, 1.1f); // the rim
            c.a = 1;
            canvas.Blend(x, y, c, coverage);
        }
}

void Draw(Canvas& canvas, std::vector<Piece> pieces) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Piece& p : pieces) {
        p.x = -p.x; // front view
        float hx = 0, hy = 0;
        Extent(p, hx, hy);
        x0 = std::min(x0, p.x - hx);
        x1 = std::max(x1, p.x + hx);
        y0 = std::min(y0, p.y - hy);
        y1 = std::max(y1, p.y + hy);
    }
    const float scale = kSize * kFill / std::max(x1 - x0, y1 - y0); // pixels per character unit
    const float midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.z < b.z; });
    const Vector3 light = glm::normalize(Vector3(-0.45f, 0.6f, 0.66f));
    const Vector3 half = glm::normalize(light + Vector3(0, 0, 1));
    const float outline = 2.5f / scale; // a dark rim keeps a piece apart from a tile of its own colour
    for (int pass = 0; pass < 2; ++pass)
        for (const Piece& p : pieces) {
            float hx = 0, hy = 0;
            Extent(p, hx, hy);
            const float grow = pass == 0 ? outline : 0;
            const float sx = p.sx + 2 * grow;
            const float sy = p.sy + (p.shape == PrimitiveType::Cylinder || p.shape == PrimitiveType::Capsule
                                         ? grow
                                         : 2 * grow);
            for (int py = 0; py < kSize; ++py)
                for (int px = 0; px < kSize; ++px) {
                    Color sum{0, 0, 0, 0};
                    int hits = 0;
                    for (int s = 0; s < kSamples * kSamples; ++s) {
                        const float fx = px + (s % kSamples + 0.5f) / kSamples;
                        const float fy = py + (s / kSamples + 0.5f) / kSamples;
                        const float wx = (fx - kSize / 2.0f) / scale + midX;
                        const float wy = (kSize / 2.0f - fy) / scale + midY;
                        Vector3 n{0, 0, 1};
                        if (!Inside(p.shape, (wx - p.x) / sx, (wy - p.y) / sy, n)) continue;
                        ++hits;
                        if (pass == 0) continue;
                        const float diffuse = std::max(0.0f, glm::dot(n, light));
                        const float spec = std::pow(std::max(0.0f, glm::dot(n, half)), 24.0f) * 0.35f;
                        const Color c = Scaled(p.color, 0.38f + 0.62f * diffuse);
                        sum.r += c.r + spec;
                        sum.g += c.g + spec;
                        sum.b += c.b + spec;
                    }
                    if (hits == 0) continue;
                    const float coverage = static_cast<float>(hits) / (kSamples * kSamples);
                    if (pass == 0) {
                        canvas.Blend(px, py, {0.05f, 0.05f, 0.08f, 0.75f}, coverage);
                    } else {
                        const float k = 1.0f / static_cast<float>(hits);
                        canvas.Blend(px, py, {sum.r * k, sum.g * k, sum.b * k, 1}, coverage);
                    }
                }
        }
}

Piece PieceOf(const Body& body) {
    const auto& look = CharacterCreator::LookOf(static_cast<int>(body.bodyType));
    return {look.shape, look.position.x, look.position.y, look.position.z, look.scale.x, look.scale.y,
            body.color};
}

// A chest: a box with a lid, a band and a lock, in the colour of its rarity.
std::vector<Piece> ChestPieces(Color rarity) {
    const Color wood{0.55f, 0.33f, 0.16f, 1};
    const Color metal = Scaled(rarity, 1.15f);
    return {
        {PrimitiveType::Cube, 0, 0, 0, 1.6f, 0.8f, wood},
        {PrimitiveType::Capsule, 0, 0.55f, -0.1f, 1.6f, 0.25f, Scaled(wood, 1.15f)},
        {PrimitiveType::Cube, 0, 0.1f, 0.1f, 1.7f, 0.16f, metal},
        {PrimitiveType::Cube, 0, 0.1f, 0.2f, 0.3f, 0.36f, Color{0.98f, 0.85f, 0.3f, 1}},
    };
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Draws the costume and chest icons from the designer data"};
    std::string out;
    app.add_option("--out", out, "folder to write Icons/<name>.png under")->required();
    CLI11_PARSE(app, argc, argv);

    using namespace tumblix;
    const fs::path dir = fs::path(out) / "Icons";
    std::error_code ec;
    fs::create_directories(dir, ec);
    int written = 0, failed = 0;
    auto write = [&](const std::string& icon, Color rarity, const std::vector<Piece>& pieces) {
        const std::string prefix = "Icons/";
        if (icon.rfind(prefix, 0) != 0 || icon.find('/', prefix.size()) != std::string::npos) {
            std::cerr << "tumblix-icons: icon '" << icon << "' is not under Icons/\n";
            ++failed;
            return;
        }
        Canvas canvas;
        Tile(canvas, rarity);
        Draw(canvas, pieces);
        const fs::path file = dir / (icon.substr(prefix.size()) + ".png");
        if (canvas.Write(file)) {
            ++written;
        } else {
            std::cerr << "tumblix-icons: cannot write " << file << "\n";
            ++failed;
        }
    };
    auto rarityColor = [](ERarityType r) { return game::kRarity[static_cast<int>(r)]; };

    for (int slot = 0; slot < 7; ++slot)
        for (const auto& body : Costumes::LoadSlot(static_cast<EBodyPart>(slot)))
            write(body->elementIcon, rarityColor(body->rarity), {PieceOf(*body)});
    for (const auto& costume : Costumes::LoadCharacters()) {
        std::vector<Piece> pieces;
        for (const auto& body : costume->component)
            if (body) pieces.push_back(PieceOf(*body));
        write(costume->elementIcon, rarityColor(costume->rarity), pieces);
    }
    for (const std::string& file : Resources::ListFolder("Chests")) {
        std::ifstream in(Resources::Root() / (file + ".json"));
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("elementIcon") || !doc.contains("rarity")) continue;
        const std::string rarity = doc["rarity"].is_string() ? doc["rarity"].get<std::string>() : "";
        const ERarityType r = rarity == "Epic" ? ERarityType::Epic
                              : rarity == "Rare" ? ERarityType::Rare
                                                 : ERarityType::Standart;
        if (doc["elementIcon"].is_string())
            write(doc["elementIcon"].get<std::string>(), rarityColor(r), ChestPieces(rarityColor(r)));
    }
    std::cout << "tumblix-icons: " << written << " icons in " << dir.string() << "\n";
    return failed == 0 && written > 0 ? 0 : 1;
}
