// The toolkit's own file dialog, as the editor opens it, driven as a user would: a name typed,
// the question about replacing a file answered.

#include "app/WidgetPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace gravoc;

namespace {

// Plays the user at whatever modal window is up: types the name into the file dialog and
// accepts it, answers each question about replacing a file, and closes the dialog if a "No"
// leaves it open.
class DialogUser : public QObject {
public:
    DialogUser(const QString& typed, bool replace) : m_typed(typed), m_replace(replace)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogUser::act);
        m_timer.start(10);
    }

    QStringList questions;

private:
    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            box->button(m_replace ? QMessageBox::Yes : QMessageBox::No)->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        if (!m_typedIn) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return;
            edit->setText(m_typed);
            m_typedIn = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (!questions.isEmpty()) {
            dialog->reject(); // "No" kept the dialog open: the user gives up
        }
    }

    QString m_typed;
    bool m_replace;
    bool m_typedIn = false;
    QTimer m_timer;
};

} // namespace

class TestWidgetPrompts : public QObject {
    Q_OBJECT

private slots:
    void saveDialogAsksAboutTheFileItWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file already in the folder, if any
        QTest::addColumn<bool>("replace");     // the answer to the question, if one comes
        QTest::addColumn<QString>("asked");    // the file the question names; empty: none
        QTest::addColumn<QString>("chosen");   // the dialog's answer; empty: cancelled
        QTest::newRow("no extension, the .txt file exists, replaced")
            << "p1"
            << "p1.txt" << true << "p1.txt"
            << "p1.txt";
        QTest::newRow("no extension, the .txt file exists, kept")
            << "p1"
            << "p1.txt" << false << "p1.txt" << QString();
        QTest::newRow("no extension, nothing there")
            << "p1" << QString() << true << QString() << "p1.txt";
        QTest::newRow("no extension, a file without one exists")
            << "p1"
            << "p1" << true << QString() << "p1.txt";
        QTest::newRow("the extension typed, the file exists") << "p1.txt"
                                                              << "p1.txt" << true << "p1.txt"
                                                              << "p1.txt";
        QTest::newRow("another extension kept")
            << "p1.bak" << QString() << true << QString() << "p1.bak";
    }
    void saveDialogAsksAboutTheFileItWrites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        QFETCH(QString, asked);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        WidgetPrompts prompts;
        DialogUser user(typed, replace);
        const QString result =
            prompts.saveFileName(QStringLiteral("Save Preset File"), dir.path(),
                                 QStringLiteral("Preset files (*.txt)"), QStringLiteral("txt"));

        if (asked.isEmpty()) {
            QVERIFY2(user.questions.isEmpty(), qPrintable(user.questions.join('|')));
        } else {
            QCOMPARE(user.questions.size(), 1);
            QVERIFY2(user.questions.first().startsWith(asked + QStringLiteral(" already exists")),
                     qPrintable(user.questions.first()));
        }
        QCOMPARE(result, chosen.isEmpty() ? QString() : dir.filePath(chosen));
    }
};

QTEST_MAIN(TestWidgetPrompts)
#include "tst_widgetprompts.moc"
