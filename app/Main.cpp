// The program's entry: the program's online services behind
// OnlineServices() and the web page dialog behind the feedback page, then
// the start-up (app/StartUp.h) on this, the UI, thread.
#include "app/StartUp.h"
#include "app/StartupClock.h"
#include "app/online/ProgramServices.h"
#include "app/online/WebBrowserDlg.h"
#include "app/ui/WebPages.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    MarkStartup(StartupMark::kEntered);
    // Lives as long as the settings and the session it serves: threads the
    // exit wait let go may still reach it while the process ends.
    static CProgramServices services;
    SetOnlineServices(&services);
    SetBrowserDialogOpener(&OpenBrowserDialog);
    return RunStartUp(instance, commandLine);
}
