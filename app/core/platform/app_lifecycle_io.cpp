#include "core/platform/app_lifecycle_io.h"

#include <cstdio>
#include <unistd.h>

void hardExit()
{
    // Everything the client persists is written synchronously, so only the standard streams need
    // flushing before the process goes.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}
