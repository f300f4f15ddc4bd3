// A plain top-level window holding one control, with the notifications its parent got.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

namespace controls {

struct ControlSettings {
    const char* className;
    const char* text;
    DWORD style;
    RECT place;  // left, top, width, height in the parent's client area
    int id;
    int limit;  // sent with EM_LIMITTEXT when not 0
};

struct Notification {
    int id;
    int code;
    HWND from;
    HWND captureAtTheTime;
};

class ControlHost {
  public:
    explicit ControlHost(const ControlSettings& settings);

    harness::Session& session() { return session_; }
    HWND top() const;
    HWND control() const;

    // Runs on the program's thread and waits until it is idle again.
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    std::string text();
    HWND capture();
    // EM_GETSEL's start and end.
    std::pair<DWORD, DWORD> selection();
    // The width of a text in the control's font.
    int textWidth(const std::string& text);

    std::vector<Notification> notifications() const;
    int count(int code) const;
    void clearNotifications();

    // A left click with Shift held, which the harness's own click does not offer.
    void shiftClick(int x, int y);

  private:
    harness::Session session_;
};

}  // namespace controls
