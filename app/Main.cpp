// The program's entry: the program's online services behind
// OnlineServices(), then the start-up (app/StartUp.h) on this, the UI,
// thread.
#include "app/StartUp.h"
#include "app/online/ProgramServices.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // Lives as long as the settings and the session it serves: threads the
    // exit wait let go may still reach it while the process ends.
    static CProgramServices services;
    SetOnlineServices(&services);
    return RunStartUp(instance, commandLine);
}
