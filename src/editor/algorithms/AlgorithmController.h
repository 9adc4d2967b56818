#pragma once

#include <QObject>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QTimer;
class QWidget;

namespace gravoc {

struct EditorContext;
class StatusLine;
class TformFXsettings;

// The main window's effect list and what goes with it: clicking an effect opens its settings,
// the arrow keys move one entry, "Upload Selected" sends the effect's algorithm image to the
// pedal, and File > "Load IR" writes an impulse response into the IR-loader algorithm's image.
class AlgorithmController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QListWidget* lstEffects = nullptr;
        // The status line: "Uploading...", the pedal's answer as it came, "Upload Failed".
        StatusLine* status = nullptr;
        // Turns the status line to "Upload Failed" while the pedal keeps silent after the image
        // went out.
        QTimer* UploadCheckTimer = nullptr;
    };

    // The settings window opens beside `mainWindow`.
    AlgorithmController(EditorContext& context, const Controls& controls, QWidget* mainWindow);

    void setSettingsWindow(TformFXsettings* settings) { m_formFXsettings = settings; }

    // The effect list's entries, and its arrow keys (one entry per key).
    void FillEffectList();
    void move_up_or_down(int key);
    void effetto_cliccato(QListWidgetItem* item);
    // The hidden "Open FX" button: asks the pedal which effect it runs.
    void btnOpenEffectClick();
    // "Upload Selected".
    void btnUploadClick();
    void UploadCheckTimerTimer();
    // File > "Load IR" (hidden): an impulse response from a WAV file into irAlgorithmText.
    void menuLoadIRClick();
    void LoadImpulseResponse();
    // The image of the IR-loader algorithm last prepared by "Load IR"; nothing sends it.
    QString irAlgorithmText;

signals:
    // An effect of the list was chosen; its settings window opened.
    void effectChosen();
    void effectOpened();

private:
    EditorContext& m_context;
    Controls m_ui;
    QWidget* m_mainWindow;
    TformFXsettings* m_formFXsettings = nullptr;
};

} // namespace gravoc
