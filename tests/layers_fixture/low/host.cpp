// The lowest layer, the machine's, includes host headers.
#include <unistd.h>
