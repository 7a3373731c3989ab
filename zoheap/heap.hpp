// The first include of a program that uses the library: the diagnostic heap (zoheap/zoheap.hpp),
// the global heap and the routing of allocations to it (zoheap/global.hpp), the errors they
// raise (except/error_classes.hpp, zoheap/heap_errors.hpp), the heap in the standard library's
// shapes (zoheap/allocator.hpp), a heap of one's own (zoheap/own_heap.hpp) and the library's
// version (zoheap/version.hpp). A consumer includes it as <zoheap/heap.hpp>; the rest of the
// library is included by folder. A program in C includes <zoheap/zoheap.h> instead.
#pragma once

#include "except/error_classes.hpp"
#include "zoheap/allocator.hpp"
#include "zoheap/global.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/own_heap.hpp"
#include "zoheap/version.hpp"
#include "zoheap/zoheap.hpp"
