#include "tests/stats/compare/compare_fixture.h"
