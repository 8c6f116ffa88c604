#pragma once
// What the main window asks of the window system beyond what Qt tells it.

class QWidget;

namespace orvanta {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Whether the window system gives the keyboard focus to the top-level `window` now. Right after a
    // global hotkey, Qt's own idea of the active window can lag behind.
    virtual bool isActive(QWidget& window) const = 0;
    // Moves the top-level `window`, when it stands on another workspace than the one the user is on, to
    // the user's. Nothing where there are no workspaces or the window is on all of them.
    virtual void moveToCurrentWorkspace(QWidget& window) = 0;
    // Whether the program places its windows and knows where they are. Where it does not (Wayland: the
    // compositor places them), the stored place of the main window is kept as it was read.
    virtual bool placesWindows() const { return true; }
};

} // namespace orvanta
