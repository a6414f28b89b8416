#pragma once

#include <cstddef>

// Running out of memory on purpose: while an AllocationBudget lives, operator new throws
// std::bad_alloc whenever the memory allocated since its start and not yet freed would pass the
// budget. Freeing gives memory back, as it does under a real limit.
class AllocationBudget {
public:
    explicit AllocationBudget(std::size_t bytes);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // Whether an allocation has been refused.
    bool Refused() const;
};
