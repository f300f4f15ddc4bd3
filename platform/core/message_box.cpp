// Modal message boxes.
#include <windows.h>

int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
