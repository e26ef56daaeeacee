#include "tests/common/TestRuntime.h"
