#include "UsageIndex.h"

void UsageIndex::Add(int value) {
    if (value < 1) {
        return;
    }
    ++held;
    // Must come before the value is placed, since the new limit decides where it belongs.
    GrowLimit();
    if (value >= limit) {
        ++far[value];
        return;
    }
    AddDense(value, 1);
}

void UsageIndex::AddFirst(int count) {
    if (held != 0 || count < 1) {
        for (int value = 1; value <= count; ++value) {
            Add(value);
        }
        return;
    }
    uses.assign(static_cast<std::size_t>(count) + 1, 1);
    uses[0] = 0;
    high = count;
    held = static_cast<std::size_t>(count);
    GrowLimit();
}

void UsageIndex::Remove(int value) {
    if (value < 1) {
        return;
    }
    if (value >= limit) {
        auto it = far.find(value);
        if (it == far.end()) {
            return;
        }
        if (--it->second == 0) {
            far.erase(it);
        }
        --held;
        return;
    }
    if (value > high || uses[value] == 0) {
        return;
    }
    --held;
    if (--uses[value] > 0) {
        return;
    }
    if (value < high) {
        gaps.insert(value);
        return;
    }
    // With 1 and 5 held, removing 5 also clears the gaps 4, 3 and 2 and leaves high at 1.
    high = value - 1;
    while (high > 0 && uses[high] == 0) {
        gaps.erase(high);
        --high;
    }
    uses.resize(static_cast<std::size_t>(high) + 1);
}

int UsageIndex::LeastFree() const {
    return gaps.empty() ? high + 1 : *gaps.begin();
}

void UsageIndex::Clear() {
    *this = UsageIndex();
}

void UsageIndex::AddDense(int value, std::uint32_t count) {
    if (value > high) {
        for (int v = high + 1; v < value; ++v) {
            gaps.insert(gaps.end(), v);
        }
        uses.resize(static_cast<std::size_t>(value) + 1, 0);
        high = value;
    } else if (uses[value] == 0) {
        gaps.erase(value);
    }
    uses[value] += count;
}

void UsageIndex::GrowLimit() {
    // The 32nd value held makes the bound 65, so a limit of 64 becomes 128.
    while (limit <= 2 * static_cast<std::int64_t>(held) + 1) {
        limit *= 2;
    }
    auto end = far.begin();
    while (end != far.end() && end->first < limit) {
        ++end;
    }
    for (auto it = far.begin(); it != end; ++it) {
        AddDense(it->first, it->second);
    }
    far.erase(far.begin(), end);
}
