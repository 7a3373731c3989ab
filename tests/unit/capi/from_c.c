/* The C interface called from C11: the header compiles as C with every warning an error, and
 * the calls keep their promises seen from C. */
#include "zoheap/zoheap.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "unit/capi/from_c.h"

int calls_from_c(void) {
    char* text = zo_strdup("from C");
    char* grown = zo_realloc(text, 200);
    if (grown == NULL || strcmp(grown, "from C") != 0) {
        return 1;
    }
    unsigned char* zeros = zo_calloc(10, 4); /* bytes: a block is 2-byte aligned */
    if (zeros == NULL || zeros[39] != 0) {
        return 2;
    }
    double* wide = zo_aligned_alloc(_Alignof(double), 4 * sizeof(double));
    if (wide == NULL || (uintptr_t)wide % _Alignof(double) != 0) {
        return 3;
    }
    errno = 0;
    if (zo_calloc(SIZE_MAX, 2) != NULL || errno != ENOMEM) {
        return 4;
    }
    struct zo_stats s = zo_get_stats();
    if (s.blocks_in_use == 0 || s.free_bytes == 0 || zo_check() != NULL) {
        return 5;
    }
    zo_free(wide);
    zo_free(zeros);
    zo_free(grown);
    zo_free(NULL);
    return 0;
}
