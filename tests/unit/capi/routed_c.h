/* The calls of a C translation unit routed to the heap (routed_c.c): each block made and the line
 * of the call that made it. */
#ifndef ZO_TESTS_ROUTED_C_H
#define ZO_TESTS_ROUTED_C_H

#ifdef __cplusplus
extern "C" {
#endif

enum { routed_call_count = 6 };
struct routed_call {
    void* block;
    int line;
};

/* strdup, malloc, calloc, realloc of NULL, realloc of the strdup's block, aligned_alloc. */
void routed_calls(struct routed_call calls[routed_call_count]);
/* free of each block but the first, which the realloc replaced. */
void routed_free(struct routed_call calls[routed_call_count]);

#ifdef __cplusplus
}
#endif

#endif
