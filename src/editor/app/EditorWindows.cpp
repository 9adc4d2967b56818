/*
 * Creates the editor's windows, owns them through unique pointers, and hands the secondary ones to
 * the main window once they exist. Either the constructor builds all of them, or it builds only
 * the main window and showMainWindow builds the rest from a zero-delay timer. createOtherWindows
 * must run only once, and formPrint being set is the mark that it has.
 */
#include "app/EditorWindows.h"

#include "app/ControlHints.h"
#include "app/MainWindow.h"
#include "app/PrintConsole.h"
#include "base/DebugLog.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "preferences/FXInfoWindow.h"
#include "widgets/StatusLine.h"

#include <QTimer>

namespace gravoc {

EditorWindows::EditorWindows(EditorContext& context, Creation creation) : m_context(context)
{
    // The main window is built and given its hints before any other window exists, so its
    // constructor's start-up work cannot reach them.
    formMain = std::make_unique<TformMain>(context);
    addControlHints(formMain.get());
    if (creation == Creation::AllAtOnce)
        createOtherWindows();
}

void EditorWindows::showMainWindow()
{
    // formMain is the timer's context object, so if the main window is destroyed before the timer
    // fires, the lambda is dropped and never runs.
    formMain->show();
    // A zero timer runs before the input events that queue behind it.
    QTimer::singleShot(0, formMain.get(), [this] {
        // formPrint stays null until createOtherWindows runs. With AllAtOnce the timer finds it
        // set and does nothing.
        if (!formPrint)
            createOtherWindows();
    });
}

void EditorWindows::createOtherWindows()
{
    EditorContext& context = m_context;
    formFirmwareUpgrade = std::make_unique<TformFirmwareUpgrade>(context);
    formPrint = std::make_unique<TformPrint>(context.log, context.prompts, context.documentsFolder);
    formFXInfo = std::make_unique<tformFXInfo>(context);
    formFXsettings = std::make_unique<TformFXsettings>(context);
    formNoteTrackingFilter = std::make_unique<TformNoteTrackingFilter>(context);
    for (QWidget* window : std::initializer_list<QWidget*>{
             formFirmwareUpgrade.get(), formPrint.get(), formFXInfo.get(), formFXsettings.get(),
             formNoteTrackingFilter.get()})
        addControlHints(window);

    // The main window gets raw pointers only: ownership stays with the unique pointers here.
    formMain->setConsoleWindow(formPrint.get());
    formMain->setSettingsWindow(formFXsettings.get());
    formMain->setFirmwareWindow(formFirmwareUpgrade.get());
    formMain->setFXInfoWindow(formFXInfo.get());
    formMain->setNoteCutWindow(formNoteTrackingFilter.get());
    StatusLine& status = formMain->statusLine();
    // status is captured by reference. It lives inside formMain, which is also the connection's
    // context object, so the connection ends when the main window does.
    QObject::connect(formNoteTrackingFilter.get(), &TformNoteTrackingFilter::noteCutSent,
                     formMain.get(),
                     [&status](const ProcedureOutcome& outcome, const QString& sent) {
                         status.showOutcome(outcome, sent);
                     });
}

// Members go in reverse order of creation: the main window last.
EditorWindows::~EditorWindows() = default;

} // namespace gravoc
