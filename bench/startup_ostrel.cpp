#include "first_frame.h"
#include "host.h"

// The real host start-up, ended at the window's first frame.
int main(int argc, char **argv)
{
    return runOstrelHost(argc, argv, [](QQuickWindow *window) { exitAtFirstFrame(window, "ostrel"); });
}
