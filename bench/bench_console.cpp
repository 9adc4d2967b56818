// How the debug console copes with a long session: appends 100,000 lines to a visible console
// with the scroll to the end after each, then measures the steps a user takes on a full log.
//
//   QT_QPA_PLATFORM=offscreen ./bench/bench_console [lines]

#include "app/PrintConsole.h"
#include "app/WidgetPrompts.h"
#include "base/DebugLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>

using namespace gravoc;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100'000;

    DebugLog log;
    WidgetPrompts prompts; // "Save Log…" is not pressed here
    TformPrint console(log, prompts);
    console.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    qint64 worstNs = 0;
    QElapsedTimer one;
    for (int i = 0; i < lines; ++i) {
        one.start();
        log.PrintToConsole(QStringLiteral("FT_Write frame %1: 31 CE 08 00 00 00 00 00").arg(i));
        worstNs = qMax(worstNs, one.nsecsElapsed());
        if (i % 1000 == 0)
            QApplication::processEvents(); // the wait loops let the UI repaint between polls
    }
    const qint64 appendMs = timer.elapsed();

    timer.restart();
    QApplication::processEvents();
    const qint64 repaintMs = timer.elapsed();

    timer.restart();
    console.btnScrollTop->click();
    QApplication::processEvents();
    const qint64 upMs = timer.elapsed();

    timer.restart();
    log.PrintToConsole(QStringLiteral("one more line"));
    QApplication::processEvents();
    const qint64 backToEndMs = timer.elapsed();

    timer.restart();
    console.btnClear->click();
    QApplication::processEvents();
    const qint64 clearMs = timer.elapsed();

    std::printf("lines appended:            %d\n", lines);
    std::printf("total append time:         %lld ms (%.1f us per line)\n", appendMs,
                1000.0 * double(appendMs) / lines);
    std::printf("slowest single append:     %.2f ms\n", double(worstNs) / 1e6);
    std::printf("repaint after the run:     %lld ms\n", repaintMs);
    std::printf("\"UP\" on the full log:      %lld ms\n", upMs);
    std::printf("next line back to the end: %lld ms\n", backToEndMs);
    std::printf("\"Clear\" on the full log:   %lld ms\n", clearMs);
    return 0;
}
