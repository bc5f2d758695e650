#include "services/UserSession.h"

UserSession g_UserSession;
