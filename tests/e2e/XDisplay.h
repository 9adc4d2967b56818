#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace gravoc::test {

// A small Xlib client for whole-program tests: finds top-level windows by title and asks them to
// close, as a window manager's close button does.
class XDisplay {
public:
    explicit XDisplay(const QString& name);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The first mapped window whose title is exactly the text.
    std::optional<unsigned long> findViewableWindow(const QString& title);
    // The titles of all mapped windows, for failure messages.
    QStringList viewableTitles();
    // Sends WM_DELETE_WINDOW; false when the window does not take that protocol.
    bool requestClose(unsigned long window);

private:
    void* m_display = nullptr;
};

} // namespace gravoc::test
