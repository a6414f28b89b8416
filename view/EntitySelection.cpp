#include "EntitySelection.h"

#include <algorithm>

void EntitySelection::Resize(int newSize) {
    const bool shrinking = newSize < size;
    size = std::max(newSize, 0);
    words.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
    if (shrinking && count != 0) {
        ClearTail();
        count = 0;
        for (const std::uint64_t word : words) {
            count += std::popcount(word);
        }
    }
}

bool EntitySelection::Add(int position) {
    if (position < 0 || position >= size || Contains(position)) {
        return false;
    }
    words[Word(position)] |= std::uint64_t(1) << Bit(position);
    ++count;
    return true;
}

bool EntitySelection::Remove(int position) {
    if (!Contains(position)) {
        return false;
    }
    words[Word(position)] &= ~(std::uint64_t(1) << Bit(position));
    --count;
    return true;
}

void EntitySelection::Clear() {
    if (count != 0) {
        std::fill(words.begin(), words.end(), 0);
        count = 0;
    }
}

void EntitySelection::AddAll() {
    std::fill(words.begin(), words.end(), ~std::uint64_t(0));
    ClearTail();
    count = size;
}

void EntitySelection::Invert() {
    for (std::uint64_t& word : words) {
        word = ~word;
    }
    ClearTail();
    count = size - count;
}

void EntitySelection::ClearTail() {
    if (size % 64 != 0) {
        words.back() &= (std::uint64_t(1) << (size % 64)) - 1;
    }
}

void EntitySelection::Inserted(int position) {
    if (position < 0 || position > size) {
        return;
    }
    ++size;
    words.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
    if (count != 0) {
        Open(position);
    }
}

void EntitySelection::Removed(int position) {
    if (position < 0 || position >= size) {
        return;
    }
    if (count != 0) {
        Remove(position);
        Close(position);
    }
    --size;
    words.resize((static_cast<std::size_t>(size) + 63) / 64);
}

void EntitySelection::Moved(int from, int to) {
    if (count == 0 || from == to || from < 0 || to < 0 || from >= size || to >= size) {
        return;
    }
    const bool selected = Remove(from);
    Close(from);
    Open(to);
    if (selected) {
        Add(to);
    }
}

void EntitySelection::Open(int position) {
    const std::size_t first = Word(position);
    for (std::size_t w = words.size() - 1; w > first; --w) {
        words[w] = (words[w] << 1) | (words[w - 1] >> 63);
    }
    const std::uint64_t low = (std::uint64_t(1) << Bit(position)) - 1;
    const std::uint64_t word = words[first];
    words[first] = (word & low) | ((word & ~low) << 1);
    ClearTail();
}

void EntitySelection::Close(int position) {
    const std::size_t first = Word(position);
    const std::uint64_t low = (std::uint64_t(1) << Bit(position)) - 1;
    const std::uint64_t word = words[first];
    // The bit at position itself is already clear.
    words[first] = (word & low) | ((word >> 1) & ~low);
    for (std::size_t w = first; w + 1 < words.size(); ++w) {
        words[w] |= words[w + 1] << 63;
        words[w + 1] >>= 1;
    }
}

std::vector<int> EntitySelection::Positions() const {
    std::vector<int> positions;
    positions.reserve(static_cast<std::size_t>(count));
    ForEach([&](int position) { positions.push_back(position); });
    return positions;
}

int EntitySelection::First() const {
    if (count == 0) {
        return -1;
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (words[w] != 0) {
            return static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(words[w])));
        }
    }
    return -1;
}

int EntitySelection::Last() const {
    if (count == 0) {
        return -1;
    }
    for (std::size_t w = words.size(); w-- > 0;) {
        if (words[w] != 0) {
            return static_cast<int>(w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(words[w])));
        }
    }
    return -1;
}
