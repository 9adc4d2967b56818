// The bare Qt 6 window that bench_startup sets beside the editor: an application object and one
// empty top-level window of the editor's main window size, shown at once.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(argc > 2 ? std::atoi(argv[1]) : 400, argc > 2 ? std::atoi(argv[2]) : 300);
    window.show();
    return app.exec();
}
