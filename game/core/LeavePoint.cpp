#include "game/core/LeavePoint.h"
