/*
 * Entry point that passes the command line to RunReader and returns its exit code.
 */
#include "reader/Program.h"

int main(int argc, char** argv)
{
    return RunReader(argc, argv);
}
