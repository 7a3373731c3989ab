/* The C interface's calls made by a C translation unit (from_c.c): 0 when every one kept its
 * promise, else the number of the first that did not. */
#ifndef ZO_TESTS_FROM_C_H
#define ZO_TESTS_FROM_C_H

#ifdef __cplusplus
extern "C" {
#endif

int calls_from_c(void);

#ifdef __cplusplus
}
#endif

#endif
