// How long the editor takes to show its main window, beside a bare Qt 6 window of the same size
// started the same way, on the same display, in the same run: from the start of the process to
// the moment its first window is mapped, as the X server reports it. The two are started in
// turn, so that a busy moment of the machine falls on both alike. Also the editor's resident
// memory once it is up.
//
//   Xvfb :5 & DISPLAY=:5 ./bench/bench_startup [runs] [-- editor arguments]

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double nowMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) /
           1e3;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits for the next top-level window mapped on the display, at most timeoutMs.
bool waitForMap(Display* display, double timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                return true;
        }
        const double left = end - nowMs();
        if (left <= 0)
            return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{long(left / 1000), long(std::fmod(left, 1000.0) * 1000)};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
}

double residentMb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Start {
    double mapMs;
    double rssMb;
};

Start startOnce(Display* display, std::vector<std::string> argv)
{
    XSync(display, True); // drop what came before
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const double t0 = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        fail("cannot start " + argv[0]);
    const bool mapped = waitForMap(display, 10'000);
    const double t1 = nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double rss = residentMb(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!mapped)
        fail(argv[0] + " mapped no window within 10 s");
    return {t1 - t0, rss};
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 12;
    std::vector<std::string> editorArgs{GRAVOC_EDITOR_PATH};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            for (++i; i < argc; ++i)
                editorArgs.emplace_back(argv[i]);
            break;
        }
        runs = std::max(1, std::atoi(argv[i]));
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        fail("no X display: run it under Xvfb with DISPLAY set");
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    // Both programs keep their files in a scratch home, so no run sees another's.
    QTemporaryDir home;
    if (!home.isValid())
        fail("no temporary folder");
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_DOCUMENTS_DIR", qPrintable(home.filePath(QStringLiteral("Documents"))), 1);
    unsetenv("QT_QPA_PLATFORM");
    setenv("XDG_RUNTIME_DIR", qPrintable(home.path()), 1);

    const std::vector<std::string> bareArgs{GRAVOC_BARE_WINDOW_PATH, "354", "244"};
    // One start of each first, unmeasured, so that both find their libraries in the page cache.
    startOnce(display, bareArgs);
    startOnce(display, editorArgs);

    std::vector<double> bare, editor, rss, bareRss;
    for (int i = 0; i < runs; ++i) {
        const Start b = startOnce(display, bareArgs);
        const Start e = startOnce(display, editorArgs);
        bare.push_back(b.mapMs);
        bareRss.push_back(b.rssMb);
        editor.push_back(e.mapMs);
        rss.push_back(e.rssMb);
    }
    std::printf("runs:                      %d of each, in turn\n", runs);
    std::printf("bare Qt window mapped:     %.1f ms (median), %.1f MB resident\n", median(bare),
                median(bareRss));
    std::printf("editor main window mapped: %.1f ms (median), %.1f MB resident\n", median(editor),
                median(rss));
    std::printf("editor / bare:             %.2f\n", median(editor) / median(bare));
    XCloseDisplay(display);
    return 0;
}
