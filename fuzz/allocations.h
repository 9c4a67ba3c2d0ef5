// Counts heap allocations, so that a fuzz target can check that a piece of code makes none.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>

// Allocations made since installAllocationCounter(); the fuzz targets run on one thread.
inline std::size_t allocationCount = 0;

inline void countAllocation(const volatile void* /*pointer*/, std::size_t /*size*/) {
  ++allocationCount;
}

inline void ignoreFree(const volatile void* /*pointer*/) {}

inline void installAllocationCounter() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
  (void)installed;
}
