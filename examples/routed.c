/* A C program whose own calls of malloc, realloc, strdup and free go to the diagnostic heap,
 * unchanged: ZOHEAP_ROUTE_MALLOC, defined before the C interface's header, routes them, and each
 * block carries the place of the call that made it. The checks as you go then name a write past
 * the end of a block by those places. */
#define ZOHEAP_ROUTE_MALLOC
#include <zoheap/zoheap.h>

#include <stdio.h>

static void print_report(const char* report, void* context) {
    (void)context;
    printf("reported: %s\n", report);
}

/* A growing text: "one" to "one two three", resized by realloc. */
static char* append(char* text, const char* word) {
    size_t n = text == NULL ? 0 : strlen(text);
    text = realloc(text, n + strlen(word) + 2);
    if (n == 0) {
        text[0] = '\0';
    } else {
        strcat(text, " ");
    }
    return strcat(text, word);
}

int main(void) {
    char* words = append(append(append(NULL, "one"), "two"), "three");
    char* name = strdup("Ada");
    char* city = malloc(7);
    strcpy(city, "London");
    printf("%s, %s: %s\n", name, city, words);
    zo_dump();

    /* A longer name copied over the short one: past its end, over the header of the block above. */
    zo_set_error_handler(print_report, NULL);
    zo_check_every(1);
    strcpy(name, "Augusta");
    free(city);
    return zo_check() != NULL ? 0 : 1;
}
