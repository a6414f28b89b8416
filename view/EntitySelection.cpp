#include "EntitySelection.h"

#include <algorithm>

void EntitySelection::Resize(int newSize) {
    const bool shrinking = newSize < size;
    size = std::max(newSize, 0);
    words.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
    high = std::min(high, words.size());
    low = std::min(low, high);
    if (shrinking && count != 0) {
        ClearTail();
        count = 0;
        for (std::size_t w = low; w < high; ++w) {
            count += std::popcount(words[w]);
        }
    }
}

bool EntitySelection::Add(int position) {
    if (position < 0 || position >= size || Contains(position)) {
        return false;
    }
    words[Word(position)] |= std::uint64_t(1) << Bit(position);
    Touch(Word(position));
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
    std::fill(words.begin() + static_cast<std::ptrdiff_t>(low),
              words.begin() + static_cast<std::ptrdiff_t>(high), 0);
    low = high = 0;
    count = 0;
}

void EntitySelection::AddAll() {
    std::fill(words.begin(), words.end(), ~std::uint64_t(0));
    ClearTail();
    TouchAll();
    count = size;
}

void EntitySelection::Invert() {
    for (std::uint64_t& word : words) {
        word = ~word;
    }
    ClearTail();
    TouchAll();
    count = size - count;
}

void EntitySelection::ClearTail() {
    if (size % 64 != 0) {
        words.back() &= (std::uint64_t(1) << (size % 64)) - 1;
    }
}

void EntitySelection::Touch(std::size_t word) {
    if (low >= high) {
        low = word;
        high = word + 1;
    } else {
        low = std::min(low, word);
        high = std::max(high, word + 1);
    }
}

void EntitySelection::TouchAll() {
    low = 0;
    high = words.size();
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
    high = std::min(high, words.size());
    low = std::min(low, high);
}

void EntitySelection::Removed(const std::vector<int>& positions) {
    // Each selected position moves up by the number of removed ones above it.
    const std::vector<int> selected = Positions();
    Clear();
    Resize(size - static_cast<int>(positions.size()));
    std::size_t k = 0;
    for (const int p : selected) {
        while (k < positions.size() && positions[k] < p) {
            ++k;
        }
        if (k == positions.size() || positions[k] != p) {
            Add(p - static_cast<int>(k));
        }
    }
}

void EntitySelection::Inserted(const std::vector<int>& positions) {
    // Each selected position moves down by the number of new ones that come before it.
    const std::vector<int> selected = Positions();
    Clear();
    Resize(size + static_cast<int>(positions.size()));
    std::size_t k = 0;
    for (const int p : selected) {
        while (k < positions.size() && positions[k] <= p + static_cast<int>(k)) {
            ++k;
        }
        Add(p + static_cast<int>(k));
    }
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
    // Nothing selected from position on: there is nothing to shift.
    if (first >= high) {
        return;
    }
    high = std::min(words.size(), high + 1);
    for (std::size_t w = high - 1; w > first; --w) {
        words[w] = (words[w] << 1) | (words[w - 1] >> 63);
    }
    const std::uint64_t lowBits = (std::uint64_t(1) << Bit(position)) - 1;
    const std::uint64_t word = words[first];
    words[first] = (word & lowBits) | ((word & ~lowBits) << 1);
    ClearTail();
}

void EntitySelection::Close(int position) {
    const std::size_t first = Word(position);
    if (first >= high) {
        return;
    }
    const std::uint64_t lowBits = (std::uint64_t(1) << Bit(position)) - 1;
    const std::uint64_t word = words[first];
    // The bit at position itself is already clear.
    words[first] = (word & lowBits) | ((word >> 1) & ~lowBits);
    // The words below low are zero; the lowest selected bit may move down into the word below it.
    const std::size_t from = std::max(first, low > 0 ? low - 1 : 0);
    for (std::size_t w = from; w + 1 < high; ++w) {
        words[w] |= words[w + 1] << 63;
        words[w + 1] >>= 1;
    }
    low = std::min(low, from);
}

bool EntitySelection::operator==(const EntitySelection& other) const {
    if (size != other.size || count != other.count) {
        return false;
    }
    // Outside both runs of words that may hold bits, both are zero.
    const std::size_t from = std::min(low, other.low);
    const std::size_t to = std::max(high, other.high);
    return std::equal(words.begin() + static_cast<std::ptrdiff_t>(from),
                      words.begin() + static_cast<std::ptrdiff_t>(to),
                      other.words.begin() + static_cast<std::ptrdiff_t>(from));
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
    for (std::size_t w = low; w < high; ++w) {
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
    for (std::size_t w = high; w-- > low;) {
        if (words[w] != 0) {
            return static_cast<int>(w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(words[w])));
        }
    }
    return -1;
}
