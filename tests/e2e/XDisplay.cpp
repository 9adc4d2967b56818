/*
 * Wraps one Xlib connection, held as an opaque pointer and closed by the destructor when it
 * opened, and walks the window tree depth-first from the root. Both lookups share that walk: each
 * viewable window's title is read from _NET_WM_NAME as UTF-8, or else from WM_NAME.
 * findViewableWindow stops the walk at its first match, while viewableTitles visits everything.
 * requestClose sends WM_DELETE_WINDOW only to windows that list it in WM_PROTOCOLS.
 */
#include "XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace gravoc::test {

namespace {

// The header keeps the connection as void* so it needs no Xlib include; this turns it back.
Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}

QString windowTitle(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length is in 32-bit units, so up to 4096 bytes are read; with 8-bit UTF8_STRING data,
    // count is the byte count.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        return title;
    }
    // With no _NET_WM_NAME, the title falls back to WM_NAME, and it is empty when neither is set.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

void forEachViewable(Display* display, const std::function<bool(Window)>& visit)
{
    // A std::function lets the lambda recurse; a true from visit unwinds every level of the walk.
    std::function<bool(Window)> walk = [&](Window parent) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count))
            return false;
        bool stop = false;
        for (unsigned int i = 0; i < count && !stop; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                stop = visit(children[i]);
            // The walk descends into every child, even windows that are not viewable.
            if (!stop)
                stop = walk(children[i]);
        }
        if (children)
            XFree(children);
        return stop;
    };
    walk(DefaultRootWindow(display));
}

} // namespace

XDisplay::XDisplay(const QString& name) : m_display(XOpenDisplay(name.toLocal8Bit().constData())) {}

XDisplay::~XDisplay()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

std::optional<unsigned long> XDisplay::findViewableWindow(const QString& title)
{
    std::optional<unsigned long> found;
    forEachViewable(dpy(m_display), [&](Window w) {
        if (windowTitle(dpy(m_display), w) == title)
            found = w;
        // Returning true ends the walk, so "first" means depth-first in XQueryTree's bottom-to-top
        // stacking order.
        return found.has_value();
    });
    return found;
}

QStringList XDisplay::viewableTitles()
{
    QStringList titles;
    forEachViewable(dpy(m_display), [&](Window w) {
        const QString t = windowTitle(dpy(m_display), w);
        if (!t.isEmpty())
            titles.append(t);
        return false;
    });
    return titles;
}

bool XDisplay::requestClose(unsigned long window)
{
    Display* d = dpy(m_display);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom* supported = nullptr;
    int count = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(d, window, &supported, &count)) {
        for (int i = 0; i < count; ++i)
            takesDelete = takesDelete || supported[i] == deleteWindow;
        XFree(supported);
    }
    if (!takesDelete)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    // Format 32 lets data.l carry the protocol atom and the timestamp, as the WM_PROTOCOLS
    // client-message convention expects.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    // XSendEvent only queues the event; flushing sends it before the caller waits on the process.
    XFlush(d);
    return true;
}

} // namespace gravoc::test
