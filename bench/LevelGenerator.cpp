#include "LevelGenerator.h"

#include "Building.h"
#include "KVPolygon.h"
#include "LevelWriter.h"
#include "ReplacedFile.h"
#include "Road.h"
#include "Sign.h"
#include "TextureLibrary.h"
#include "Tree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

void GenerateLevel(const std::string& path, std::size_t count, double spread) {
    const std::string stamp = path + ".count";
    {
        std::ifstream in(stamp);
        std::size_t written = 0;
        double writtenSpread = 400.0;
        if (in >> written && written == count && (!(in >> writtenSpread) || writtenSpread == spread) &&
            std::filesystem::exists(path)) {
            return;
        }
    }
    TextureLibrary library;
    library.Add("textures/grass.png", std::make_unique<Texture>(std::nullopt));
    library.Add("textures/asphalt.png", std::make_unique<Texture>(std::nullopt));

    std::mt19937 random(2026);
    std::uniform_real_distribution<double> coordinate(-100000.0, 100000.0);
    std::uniform_real_distribution<double> offset(-spread, spread);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> polygonPoints(6, 12);
    std::uniform_int_distribution<int> roadSegments(1, 3);

    std::vector<std::unique_ptr<Entity>> entities;
    entities.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int k = kind(random);
        std::unique_ptr<Entity> e;
        int points = 2;
        if (k < 3) {
            e = std::make_unique<KVPolygon>();
            points = polygonPoints(random);
        } else if (k < 6) {
            e = std::make_unique<Road>();
            points = 3 * roadSegments(random) + 1;
        } else if (k < 7) {
            e = std::make_unique<Building>();
        } else if (k < 8) {
            e = std::make_unique<Sign>();
        } else {
            e = std::make_unique<Tree>();
        }
        const double x = coordinate(random);
        const double y = coordinate(random);
        for (int p = 0; p < points; ++p) {
            e->InsertPoint(Vector3(x + offset(random), y + offset(random), 0.0), -1);
        }
        if (i % 5 == 0) {
            auto binding = std::make_unique<TextureBinding>();
            binding->texture = library.GetTextureAt(static_cast<int>(i / 5 % 2));
            binding->scale = 1.5;
            e->SetTexture(std::move(binding));
        }
        entities.push_back(std::move(e));
    }
    std::string error;
    LevelWriter(library, entities.size(), [&](std::size_t i) -> const Entity& {
        return *entities[i];
    }).SaveFile(path, error);
    ReplacedFile stamped(stamp);
    stamped.Out() << count << ' ' << spread;
    stamped.Commit();
}

void GenerateTrees(const std::string& path, std::size_t count, double radius) {
    ReplacedFile written(path);
    std::ostream& out = written.Out();
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    char line[128];
    for (std::size_t i = 0; i < count; ++i) {
        const double x = (static_cast<double>(i % side) - side / 2.0) * 100.0;
        const double y = (static_cast<double>(i / side) - side / 2.0) * 100.0;
        std::snprintf(line, sizeof line, "Tree 255 0 0 null 1.0 2 %g %g %g %g\r\n", x, y, x + radius, y);
        out << line;
    }
    written.Commit();
}

std::size_t BenchLevelSize() {
    const char* size = std::getenv("MARVANE_BENCH_ENTITIES");
    return size ? std::stoul(size) : 1000000;
}
