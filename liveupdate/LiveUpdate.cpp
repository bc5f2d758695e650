// LiveUpdate.dll: the updater library the program loads beside itself. The
// program calls nothing in it; its one export answers 0 and does nothing, so
// that a library found there never acts on the program's behalf.
#include <windows.h>

extern "C" int WINAPI UpdateEx(int, int, int, int, int, int) { return 0; }
