#pragma once

#include <cstddef>
#include <string>

// Writes a deterministic level of count mixed entities to path (about 200 bytes an entity):
// polygons of 6 to 12 points, roads of 4, 7 or 10 points, buildings, signs and trees, some
// of them textured. Does nothing when the file already exists with the same count.
void GenerateLevel(const std::string& path, std::size_t count);
