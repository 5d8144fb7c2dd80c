// kvrun's command line: arguments, exit codes, the page on stdout and the message boxes on stderr.
#include <gtest/gtest.h>
