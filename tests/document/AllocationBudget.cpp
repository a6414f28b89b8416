/*
 * Replaces the global operator new and operator delete so that a live AllocationBudget can make
 * allocations fail on demand. The constructor and destructor switch the counting on and off
 * through state shared by the whole file, so one budget can run at a time.
 */
#include "AllocationBudget.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

bool armed = false;
bool refused = false;
std::size_t budget = 0;
// Signed: memory allocated before the budget started and freed under it only adds room.
long long used = 0;

} // namespace

AllocationBudget::AllocationBudget(std::size_t bytes) {
    budget = bytes;
    used = 0;
    refused = false;
    armed = true;
}

AllocationBudget::~AllocationBudget() {
    armed = false;
}

bool AllocationBudget::Refused() const {
    return refused;
}

void* operator new(std::size_t size) {
    if (armed && used + static_cast<long long>(size) > static_cast<long long>(budget)) {
        refused = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    if (armed) {
        // Counts what malloc really handed out, which can exceed size, because delete has just the
        // pointer and must subtract the same amount.
        used += static_cast<long long>(malloc_usable_size(p));
    }
    return p;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* p) noexcept {
    if (armed && p != nullptr) {
        used -= static_cast<long long>(malloc_usable_size(p));
    }
    std::free(p);
}

void operator delete[](void* p) noexcept {
    operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
