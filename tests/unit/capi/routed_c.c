/* A C translation unit routed to the heap by ZOHEAP_ROUTE_MALLOC: its own calls of the C
 * library's allocation routines, each of which must answer a block of the heap commented with
 * the call's place. */
#define ZOHEAP_ROUTE_MALLOC
#include "zoheap/zoheap.h"

#include "unit/capi/routed_c.h"

void routed_calls(struct routed_call calls[routed_call_count]) {
    char* text = strdup("routed");
    calls[0].line = __LINE__ - 1;
    calls[0].block = text;
    calls[1].block = malloc(10);
    calls[1].line = __LINE__ - 1;
    calls[2].block = calloc(3, 4);
    calls[2].line = __LINE__ - 1;
    calls[3].block = realloc(NULL, 7);
    calls[3].line = __LINE__ - 1;
    calls[4].block = realloc(text, 300); /* grown, in place or moved */
    calls[4].line = __LINE__ - 1;
    calls[5].block = aligned_alloc(8, 16);
    calls[5].line = __LINE__ - 1;
}

void routed_free(struct routed_call calls[routed_call_count]) {
    for (int i = 1; i < routed_call_count; ++i) {
        free(calls[i].block);
    }
}
