// The subset of the Win32 API that loQuarn and the layer's own controls use, declared
// for builds on systems other than Windows. Sizes follow 64-bit Windows: LONG and DWORD
// are 32 bits, WPARAM, LPARAM and LRESULT are pointer-sized. Values are the documented ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef NULL
// A fallback: stddef.h above already defines NULL, and the guard keeps that definition, so this
// one matters only if it was undefined again.
#define NULL 0
#endif
#define FALSE 0
#define TRUE 1
#define INFINITE 0xFFFFFFFF

// An int, not bool: nonzero means true, so test a result against 0 and not by comparing it with
// TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
// Fixed width because plain `long` is 64 bits on 64-bit Linux, which would double the fields of
// POINT and RECT.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef char CHAR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
// Wide enough to hold a pointer, so an object's address survives a trip through SetWindowLongPtrA
// and back; a LONG would lose its upper half.
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef WORD ATOM;

// Gives each handle its own struct pointer type, so passing an HMENU where an HWND is expected
// fails to compile. DECLARE_HANDLE(HWND) makes struct HWND__ and the typedef HWND for a pointer to
// it; the use supplies the last semicolon.
#define DECLARE_HANDLE(name) \
    struct name##__ {        \
        int unused;          \
    };                       \
    typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
// A type apart from HICON, whereas the Windows SDK makes the two aliases: code that mixes cursors
// and icons needs a cast here.
DECLARE_HANDLE(HCURSOR);
#undef DECLARE_HANDLE
typedef HINSTANCE HMODULE;
// Untyped, so an HBRUSH converts to it without a cast for DeleteObject, but C++ needs a cast to
// turn GetStockObject's result into an HBRUSH.
typedef void* HGDIOBJ;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

// Right and bottom lie just outside the area, so width is right - left: {10, 20, 110, 70} is 100
// by 50.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

// WM_GETMINMAXINFO's lParam: the sizes a window may take, which its procedure may change.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

// The size and position run cy, cx, y, x, the reverse of CreateWindowExA's parameters; filling
// this by position in the call's order would swap them.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, though CreateWindowExA takes the style as a DWORD: a style with the top bit set
    // reads as negative here, so test bits with a mask and not by comparing sizes.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;

// The cast to uintptr_t accepts pointers as well as integers. The result is unsigned: a packed
// coordinate of -5 comes out as 65531, and needs a cast to short, as in GET_X_LPARAM, to be
// negative again.
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
// Carries a 16-bit number in a string parameter. The result is no address, so whoever receives
// such a name must check for a value below 65536 before reading it as text.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define LOBYTE(w) ((BYTE)(((uintptr_t)(w)) & 0xff))
// Masks each half to 16 bits, so a negative low half can't spill into the high one: MAKELONG(-5,
// 20) is 0x0014FFFB. The high half is shifted as a DWORD because 0x8000 << 16 would overflow an
// int.
#define MAKELONG(a, b)                                                                         \
    ((LONG)(((WORD)(((uintptr_t)(a)) & 0xffff)) | ((DWORD)((WORD)(((uintptr_t)(b)) & 0xffff))) \
                                                      << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Passing through DWORD keeps the upper 32 bits zero. With a high half of 0x8000, MAKELONG is
// negative, and widening it directly would sign-extend it to 0xFFFFFFFF80000000.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Red sits in the lowest byte, the opposite of 0xRRGGBB notation: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The cut to WORD drops blue before the shift: 0x000080FF becomes 0x80FF, then 0x80, which is 128.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#include "win32_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declared inside extern "C", so a program's definition that follows this header takes C linkage
// too and links under the unmangled name.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Window classes.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);

// Windows.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsWindowEnabled(HWND window);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsChild(HWND parent, HWND window);
HWND WINAPI GetParent(HWND window);
HWND WINAPI GetAncestor(HWND window, UINT flags);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI DrawMenuBar(HWND window);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Carries 32 bits only; a pointer kept with the window has to go through the LONG_PTR pair below.
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// `count` includes the terminator while GetWindowTextLengthA leaves it out, so a buffer for the
// whole text needs that length plus one.
int WINAPI GetWindowTextA(HWND window, LPSTR text, int count);
int WINAPI GetClassNameA(HWND window, LPSTR name, int count);
int WINAPI GetWindowTextLengthA(HWND window);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
int WINAPI GetDlgCtrlID(HWND window);
int WINAPI GetSystemMetrics(int index);

// Messages.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
BOOL WINAPI TranslateMessage(const MSG* message);
LRESULT WINAPI DispatchMessageA(const MSG* message);
// Queues the message and returns before it is handled, so what a pointer in lParam refers to must
// outlive the caller's scope. SendMessageA returns only once the window procedure has answered.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Lets a replacement procedure hand messages on to the one it replaced, as returned by
// SetWindowLongPtrA.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Painting.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Clears the update region, which is what stops WM_PAINT from coming again; each call needs its
// EndPaint, with the same structure.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);

// Focus, capture and keyboard.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
// The high bit means the key is down, so the signed result is then negative; the low bit is the
// toggle state, as for Caps Lock.
SHORT WINAPI GetKeyState(int virtualKey);
BOOL WINAPI MessageBeep(UINT type);
UINT WINAPI GetDoubleClickTime(void);
UINT WINAPI GetCaretBlinkTime(void);

// Timers.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
// Milliseconds in 32 bits wrap after about 49.7 days. Subtract two readings as DWORDs to get the
// elapsed time, since comparing them directly fails across the wrap.
DWORD WINAPI GetTickCount(void);

// The pointer.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor(void);

// Menus.
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
// With MF_POPUP, `idOrPopup` holds a submenu's HMENU instead of a command id, hence the
// pointer-sized type.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL WINAPI SetMenu(HWND window, HMENU menu);
HMENU WINAPI GetMenu(HWND window);
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window,
                           const RECT* rect);

// Message boxes.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Icons.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                         UINT flags);
BOOL WINAPI DestroyIcon(HICON icon);

// GDI.
HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
HGDIOBJ WINAPI GetStockObject(int object);
// For objects the caller created, such as CreateSolidBrush's; brushes from GetSysColorBrush belong
// to the system and are not to be deleted.
BOOL WINAPI DeleteObject(HGDIOBJ object);
DWORD WINAPI GetSysColor(int index);
HBRUSH WINAPI GetSysColorBrush(int index);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
int WINAPI SetBkMode(HDC dc, int mode);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Drawn by XOR, so a second call with the same rectangle removes it; an unpaired call leaves the
// mark inverted.
BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
int WINAPI GetClipBox(HDC dc, LPRECT rect);

// Rectangles.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
// Leaves out the right and bottom edges: {0, 0, 10, 10} contains (9, 9) but not (10, 10), so
// adjoining rectangles don't both claim a point.
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI IntersectRect(LPRECT result, const RECT* a, const RECT* b);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Moves both opposite sides, so dx = 2 widens the rectangle by 4; negative values shrink it.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI IsRectEmpty(const RECT* rect);

#ifdef __cplusplus
}
#endif
