#pragma once

#include <cstddef>
#include <string>

// Writes a deterministic level of count mixed entities to path (about 200 bytes an entity):
// polygons of 6 to 12 points, roads of 4, 7 or 10 points, buildings, signs and trees, some
// of them textured, each with its points within spread units of a random place. Does nothing
// when the file already exists with the same count and spread.
void GenerateLevel(const std::string& path, std::size_t count, double spread = 400.0);

// The size of the benchmarks' generated level: MARVANE_BENCH_ENTITIES, 1,000,000 when unset.
std::size_t BenchLevelSize();

// Writes a level of count trees of one radius to path, their centres on a square grid 100 units
// apart around the origin: a file of a few kilobytes that a drawing sized by its numbers would make
// enormous.
void GenerateTrees(const std::string& path, std::size_t count, double radius);
