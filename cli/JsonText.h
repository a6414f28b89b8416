#pragma once

#include "Vector3.h"

#include <iosfwd>
#include <string_view>

// A JSON string. Valid UTF-8 passes as it is; other bytes (file names may hold any) stand as the
// code points 0x80..0xFF, so that nothing is lost.
void WriteJsonString(std::ostream& out, std::string_view text);
// The shortest form that reads back to the same double; JSON has no NaN or infinity, so those are
// written as the strings JavaScript uses for them.
void WriteJsonNumber(std::ostream& out, double value);
// [x, y]
void WriteJsonPoint(std::ostream& out, const Vector3& p);
