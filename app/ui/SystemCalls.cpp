#include "app/ui/SystemCalls.h"

SystemCallTable SystemCalls;
