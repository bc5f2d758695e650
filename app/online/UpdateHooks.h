// What the update engine (services/Update.h) asks of the program: the
// message boxes, the statistics report and the description of a hardware
// fault. The update entries of CProgramServices install them before a
// check starts.
#pragma once

void InstallUpdateHooks();
