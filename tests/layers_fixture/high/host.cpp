// A host header above the machine's layer: the check reports the second include only.
#include <cstdio>
#include <unistd.h>
