/* The C interface of the diagnostic heap: the global heap's allocation, its dump, its checks and
 * its statistics for a program in C (C11) or C++.
 *
 * Blocks. Every block lies in the library's simulated memory, in the global heap, and may carry a
 * use comment that the dump shows. A comment is kept by pointer: it must outlive the block (a
 * string literal does, or __FILE__ ":" a line number). Sizes are any the heap's region can hold
 * (some 470 KB); a block also takes one node of the heap's node table.
 *
 * Alignment. The blocks of zo_malloc, zo_calloc, zo_realloc, zo_strdup and zo_malloc_commented
 * are aligned to ZO_BLOCK_ALIGNMENT (2) bytes only, as the heap's blocks always are: a record
 * with wider members needs zo_aligned_alloc, which aligns to up to ZO_LARGEST_ALIGNMENT (16).
 *
 * Errors, the C way. A request the heap cannot meet (no free block large enough, the node table
 * full, a size beyond the region) answers NULL with errno set to ENOMEM. A pointer that is no
 * block in use of the heap, a damaged heap found by the checks (zo_check_every), and a guard's
 * finding call the error handler with the report: the call, the error's text and what the heap
 * found, one line each. The heap is then as it was before the call, which does nothing more
 * (an allocating call answers NULL). The default handler flushes standard output, writes
 * "zoheap: " and the report to standard error and calls abort(), so that a debugger stops there.
 *
 * Threads. The calls of this interface are serialized on one lock; ZOHEAP_OPTIONS=threads=0
 * removes it for a single-threaded program. The C++ interface of the library takes no lock: a
 * program that uses both from several threads serializes them itself. */
#ifndef ZOHEAP_ZOHEAP_H
#define ZOHEAP_ZOHEAP_H

#include <stddef.h>

#ifdef __cplusplus
#define ZO_NOTHROW noexcept
extern "C" {
#else
#define ZO_NOTHROW
#endif

#define ZO_BLOCK_ALIGNMENT 2
#define ZO_LARGEST_ALIGNMENT 16

/* n bytes; zo_malloc(0) answers a block of its own. */
void* zo_malloc(size_t n) ZO_NOTHROW;
/* count * size bytes, all zero; a product that overflows is refused (ENOMEM). */
void* zo_calloc(size_t count, size_t size) ZO_NOTHROW;
/* The block at p holding n bytes, its bytes kept up to the smaller of the two sizes and its
 * comment kept: in place when the block shrinks or the free block just above it is large
 * enough, else moved to a new block (p is then released). zo_realloc(NULL, n) is zo_malloc(n);
 * n = 0 leaves an empty block. On NULL the block at p is unchanged. */
void* zo_realloc(void* p, size_t n) ZO_NOTHROW;
/* Releases the block at p; zo_free(NULL) does nothing. */
void zo_free(void* p) ZO_NOTHROW;
/* A copy of the text s; NULL for s = NULL (errno EINVAL). */
char* zo_strdup(const char* s) ZO_NOTHROW;
/* n bytes at a multiple of alignment, a power of two up to ZO_LARGEST_ALIGNMENT (else NULL with
 * errno EINVAL); released by zo_free like any block. */
void* zo_aligned_alloc(size_t alignment, size_t n) ZO_NOTHROW;

/* n bytes with the use comment `comment`; and zo_calloc, zo_realloc, zo_strdup and
 * zo_aligned_alloc whose block then carries `comment` (zo_realloc_commented's in place of the
 * comment it had). */
void* zo_malloc_commented(size_t n, const char* comment) ZO_NOTHROW;
void* zo_calloc_commented(size_t count, size_t size, const char* comment) ZO_NOTHROW;
void* zo_realloc_commented(void* p, size_t n, const char* comment) ZO_NOTHROW;
char* zo_strdup_commented(const char* s, const char* comment) ZO_NOTHROW;
void* zo_aligned_alloc_commented(size_t alignment, size_t n, const char* comment) ZO_NOTHROW;
/* Replaces the use comment of the block at p (NULL: none). */
void zo_set_comment(void* p, const char* comment) ZO_NOTHROW;

/* Prints the heap's dump to standard output: one line per block, with its comment. */
void zo_dump(void) ZO_NOTHROW;
/* NULL for a sound heap, else the verdict of the whole-heap check as the checks as you go report
 * it ("heap check failed at operation N: node K, VERDICT", N counted by the checks as you go, 0
 * while they are off, and what the guards found); the text stays valid until the calling
 * thread's next zo_check. */
const char* zo_check(void) ZO_NOTHROW;
/* From now on, every n-th call that allocates, releases or comments first checks the whole heap;
 * 0 (the default) switches the checks off. */
void zo_check_every(unsigned n) ZO_NOTHROW;

/* The heap's totals at one moment. Sizes count the blocks' 2-byte headers. fragmentation is
 * 1 - largest_free / free_bytes: 0 for free bytes in one block, towards 1 as they scatter. */
struct zo_stats {
    unsigned blocks_in_use;
    unsigned free_blocks;
    size_t bytes_in_use;
    size_t free_bytes;
    size_t largest_free;
    unsigned ring_nodes;   /* nodes describing a block */
    unsigned spare_nodes;  /* nodes left for new blocks */
    unsigned lowest_spare; /* the fewest spare nodes there have been */
    double fragmentation;
};
struct zo_stats zo_get_stats(void) ZO_NOTHROW;

/* The page of the global heap, the page heaptest --html writes (any browser opens it), and its
 * map: zo_record records the heap as it is now, the moment named `label` (copied; NULL: no
 * name); zo_write_page and zo_write_map write the page (HTML) or the map (SVG) of the moments
 * recorded so far to a host path, as a temporary file in its folder renamed over the path once
 * it is whole. They answer NULL when written, else why not (the host's error text), valid until
 * the calling thread's next write (NULL for a NULL path: "no path given"). Once a moment is
 * recorded, a failure that goes to the error handler is recorded first, so that the page opens
 * on the fault. Memory and the page stay bounded however many moments are recorded. */
void zo_record(const char* label) ZO_NOTHROW;
const char* zo_write_page(const char* path) ZO_NOTHROW;
const char* zo_write_map(const char* path) ZO_NOTHROW;

/* The error handler: called with the report and the context given with it, outside the lock. A
 * handler that returns lets the failing call return (NULL where it answers a pointer). NULL
 * restores the default handler. */
typedef void (*zo_error_handler)(const char* report, void* context);
void zo_set_error_handler(zo_error_handler handler, void* context) ZO_NOTHROW;

#ifdef __cplusplus
}
#endif

#undef ZO_NOTHROW

/* Routing a C program's allocations to the heap without changing its calls: a translation unit
 * that defines ZOHEAP_ROUTE_MALLOC before it includes this header has its calls of malloc, calloc,
 * realloc, free, strdup and aligned_alloc made through this interface, each block commented with
 * the place of the call that made it or last resized it ("parser.c:112"; the file's path where
 * the compiler has no __FILE_NAME__). The C library's <stdlib.h> and <string.h> come first, so
 * that their declarations stay as they are. Only calls are routed: a function pointer to malloc
 * or free is still the C library's (whose blocks zo_free reports as lying outside simulated
 * memory), and C++'s std::malloc and operator new are left alone. The blocks are aligned as the
 * heap's are (see Alignment above). */
#ifdef ZOHEAP_ROUTE_MALLOC
#include <stdlib.h>
#include <string.h>
#ifdef __FILE_NAME__
#define ZO_CALL_FILE __FILE_NAME__
#else
#define ZO_CALL_FILE __FILE__
#endif
#define ZO_CALL_LINE_TEXT(line) #line
#define ZO_CALL_LINE(line) ZO_CALL_LINE_TEXT(line)
#define ZO_CALL_PLACE ZO_CALL_FILE ":" ZO_CALL_LINE(__LINE__)
#define malloc(n) zo_malloc_commented((n), ZO_CALL_PLACE)
#define calloc(count, size) zo_calloc_commented((count), (size), ZO_CALL_PLACE)
#define realloc(p, n) zo_realloc_commented((p), (n), ZO_CALL_PLACE)
#define free(p) zo_free(p)
#define strdup(s) zo_strdup_commented((s), ZO_CALL_PLACE)
#define aligned_alloc(alignment, n) zo_aligned_alloc_commented((alignment), (n), ZO_CALL_PLACE)
#endif

#endif
