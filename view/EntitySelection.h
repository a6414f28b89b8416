#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Which positions of a level's drawing order are selected: one bit a position, so that selecting
// or clearing a million entities is a pass over a few thousand words, a membership test is one
// bit, and the members come out in drawing order. The owner keeps it in step with the list
// (Inserted, Removed, Moved, Resize), which shifts the bits after the change as the list shifts
// its entities. Only the run of words that can hold selected bits is cleared, shifted or visited,
// so that a selection of a few entities costs a few words in a list of millions.
class EntitySelection {
public:
    // The positions the list has; new ones are not selected, those cut off are dropped.
    void Resize(int size);
    int Size() const { return size; }
    int Count() const { return count; }
    bool Empty() const { return count == 0; }
    bool Contains(int position) const {
        return position >= 0 && position < size && ((words[Word(position)] >> Bit(position)) & 1u) != 0;
    }

    // False (nothing changes) for a position outside the list.
    bool Add(int position);
    bool Remove(int position);
    void Clear();
    void AddAll();
    // The positions that were selected are not, and the others are.
    void Invert();

    // The list got a position at position, not selected; those after it moved down by one.
    void Inserted(int position);
    // The list lost position; those after it moved up by one.
    void Removed(int position);
    // The list lost the positions (ascending, as they were), all at once.
    void Removed(const std::vector<int>& positions);
    // The list got new positions (ascending, as they are now), not selected, all at once.
    void Inserted(const std::vector<int>& positions);
    // The entry at from now stands at to, those in between shifted by one towards from.
    void Moved(int from, int to);

    // The same positions of a list of the same size selected.
    bool operator==(const EntitySelection& other) const;

    // The selected positions, from the top of the drawing order.
    std::vector<int> Positions() const;
    // The first and the last selected position; -1 when none is selected.
    int First() const;
    int Last() const;
    // Calls visit(position) for every selected position, from the top of the drawing order.
    template <typename Visit> void ForEach(Visit visit) const {
        if (count == 0) {
            return;
        }
        for (std::size_t w = low; w < high; ++w) {
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                visit(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }

    // Calls visit(position) for every position selected in this or in other but not in both, from
    // the top of the drawing order: a pass over the words either may hold bits in.
    template <typename Visit> void ForEachDifference(const EntitySelection& other, Visit visit) const {
        std::size_t from = SIZE_MAX;
        std::size_t to = 0;
        for (const EntitySelection* s : {this, &other}) {
            if (s->count != 0) {
                from = std::min(from, s->low);
                to = std::max(to, s->high);
            }
        }
        for (std::size_t w = from; w < to; ++w) {
            for (std::uint64_t bits = WordAt(w) ^ other.WordAt(w); bits != 0; bits &= bits - 1) {
                visit(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }

private:
    std::uint64_t WordAt(std::size_t w) const { return count != 0 && w >= low && w < high ? words[w] : 0; }
    static std::size_t Word(int position) { return static_cast<std::size_t>(position) / 64; }
    static unsigned Bit(int position) { return static_cast<unsigned>(position) % 64; }
    // Shifts the bits from position on by one towards the end (opening position) or towards the
    // start (closing it).
    void Open(int position);
    void Close(int position);
    void ClearTail();
    void Touch(std::size_t word);
    void TouchAll();

    std::vector<std::uint64_t> words;
    // Every word outside [low, high) is zero.
    std::size_t low = 0;
    std::size_t high = 0;
    int size = 0;
    int count = 0;
};
