#include "Finding.h"

#include <charconv>
#include <cmath>

namespace {

struct CheckInfo {
    const char* name;
    Severity severity;
};

constexpr CheckInfo kChecks[] = {
    {"road-gap", Severity::Warning},
    {"road-kink", Severity::Warning},
    {"road-fold", Severity::Error},
    {"road-width", Severity::Error},
    {"degenerate", Severity::Error},
    {"polygon-self-crossing", Severity::Warning},
    {"missing-texture", Severity::Warning},
    {"outlier", Severity::Info},
    {"overlap", Severity::Info},
};

} // namespace

int CompareNames(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && digit(b[ej])) {
                ++ej;
            }
            // Leading zeros aside, the longer run is the larger number.
            std::size_t si = i;
            std::size_t sj = j;
            while (si + 1 < ei && a[si] == '0') {
                ++si;
            }
            while (sj + 1 < ej && b[sj] == '0') {
                ++sj;
            }
            if (ei - si != ej - sj) {
                return ei - si < ej - sj ? -1 : 1;
            }
            if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) {
                return c;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return a.compare(b);
}

const char* CheckName(CheckKind check) {
    return kChecks[static_cast<int>(check)].name;
}

Severity CheckSeverity(CheckKind check) {
    return kChecks[static_cast<int>(check)].severity;
}

const char* SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Info:
        break;
    }
    return "info";
}

bool ParseSeverity(std::string_view word, Severity& severity) {
    for (const Severity s : {Severity::Error, Severity::Warning, Severity::Info}) {
        if (word == SeverityName(s)) {
            severity = s;
            return true;
        }
    }
    return false;
}

bool FindingBefore(const Finding& a, const Finding& b) {
    if (a.GetSeverity() != b.GetSeverity()) {
        return a.GetSeverity() > b.GetSeverity();
    }
    if (a.check != b.check) {
        return a.check < b.check;
    }
    const std::size_t names = std::min(a.names.size(), b.names.size());
    for (std::size_t i = 0; i < names; ++i) {
        if (const int c = CompareNames(a.names[i], b.names[i]); c != 0) {
            return c < 0;
        }
    }
    if (a.names.size() != b.names.size()) {
        return a.names.size() < b.names.size();
    }
    if (a.place.x != b.place.x) {
        return a.place.x < b.place.x;
    }
    if (a.place.y != b.place.y) {
        return a.place.y < b.place.y;
    }
    if (a.message != b.message) {
        return a.message < b.message;
    }
    return a.entities < b.entities;
}

std::string FormatAmount(double value) {
    if (!std::isfinite(value)) {
        return value != value ? "nan" : value > 0 ? "inf" : "-inf";
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}
