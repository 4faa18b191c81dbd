// The Windows library entry point: no global state to set up, so it does
// nothing and reports success for every reason.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
