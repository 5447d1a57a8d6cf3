/*
 * Enters the program through the shared host, whose result becomes the exit code.
 */
#include "host.h"

int main(int argc, char **argv)
{
    return runOstrelHost(argc, argv);
}
