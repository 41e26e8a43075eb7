#pragma once

// Gives the heap's free pages back to the system.  After a page or
// thousands of widgets are gone, the allocator keeps most of what they held
// in small blocks all over the heap unless asked to let it go.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
