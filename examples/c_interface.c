/* A C program on the diagnostic heap: blocks with use comments, a block resized and one aligned
 * for doubles, the dump and the statistics, a request the heap cannot meet, a block released
 * twice, whose report goes to a handler of the program's own, and the page of the heap. */
#include <zoheap/zoheap.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* The program's error handler: it counts the reports and prints them; returning, it lets the
 * failing call return, which has done nothing. */
static void print_report(const char* report, void* context) {
    int* reports = context;
    ++*reports;
    printf("reported: %s\n", report);
}

int main(void) {
    /* A comment is kept by pointer: a literal outlives every block. */
    char* name = zo_malloc_commented(24, "customer name");
    strcpy(name, "Ada");
    char* words = zo_strdup("one,two");
    words = zo_realloc(words, 100); /* grown where it lies: the block above is free */
    strcat(words, ",three");
    zo_set_comment(words, "word list");
    /* Blocks are 2-byte aligned; a record of doubles asks for its alignment. */
    double* sums = zo_aligned_alloc(_Alignof(double), 4 * sizeof(double));
    sums[0] = 0.5;

    printf("%s: %s\n", name, words);
    zo_dump();
    zo_record("four blocks"); /* a moment of the heap's page */
    struct zo_stats s = zo_get_stats();
    printf("in use: %u blocks, %lu bytes; largest free %lu bytes\n", s.blocks_in_use,
           (unsigned long)s.bytes_in_use, (unsigned long)s.largest_free);

    /* The heap holds some 470 KB: a request beyond it is NULL with ENOMEM. */
    errno = 0;
    void* too_large = zo_malloc(1000000);
    printf("1000000 bytes: %s, %s\n", too_large == NULL ? "NULL" : "a block",
           errno == ENOMEM ? "ENOMEM" : "no ENOMEM");

    int reports = 0;
    zo_set_error_handler(print_report, &reports);
    zo_free(name);
    zo_free(name); /* released twice */
    zo_set_error_handler(NULL, NULL);

    zo_free(sums);
    zo_free(words);
    zo_record("all released");
    /* The page holds the two moments and, between them, the failure reported. */
    const char* unwritten = zo_write_page("c_interface.html");
    printf("the page: %s\n", unwritten == NULL ? "c_interface.html" : unwritten);
    return reports == 1 && unwritten == NULL && zo_check() == NULL ? 0 : 1;
}
