// The highest layer, the tests', drives the code from the host and includes host headers.
#include <sys/wait.h>
#include <unistd.h>
