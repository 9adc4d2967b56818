#pragma once

#include "base/PedalMessages.h"
#include "firmware/BootloaderProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace gravoc {

class Connection;
class DebugLog;
class DeviceLink;
class Pacer;
class Prompts;

// The firmware upgrade as one procedure, with no window: choose an image by name, load it from the
// editor's resources, then erase, write every chunk, write the version marker, read the flash back
// and compare it with what was written (unless `verify` is off), pause (paced only), start the
// new firmware with Go and, once Go is acknowledged, tell the user that the upgrade is complete. A
// flash that differs gets no Go, and neither does one that could not be read back (the check could
// not be made): the user is told how to go on without the check.
//
// For its whole length the bridge's latency timer is set to 1 ms (DeviceLink::SetDeviceLowLatency),
// and put back as it was however it ends: each acknowledgement is passed on at once rather than
// after up to 16 ms. A port without the timer (a pseudo-terminal) upgrades as it is.
//
// It runs on the user-interface thread; its waits let the user interface process events, so a
// window stays responsive and follows the progress through the signals. A window or a
// command-line front end calls FirmwareSelect and LoadFirmwareImage, checks the image if it must,
// then calls run().
//
// Nothing is claimed that did not happen: every acknowledgement is checked; the first NACK, other
// byte or missing answer stops the run at once and the user is told which step failed. Before Go
// the pedal stays in its bootloader and the run can be started again at once; it starts again
// from the erase, after bringing the bootloader back in step (an attempt may have stopped in the
// middle of a frame). A Go that is not acknowledged gets one message of its own: the firmware is
// written, and the pedal is to be switched off and on.
class FirmwareUpgrade : public QObject {
    Q_OBJECT
public:
    static constexpr int RestartPauseMs = 2000;
    // The image ends below the version marker, which is written after it.
    static constexpr int MaxImageSize =
        int(BootloaderProtocol::VersionMarkerAddress - BootloaderProtocol::FlashStart);

    enum class Result {
        Completed,  // every step acknowledged, Go acknowledged
        Failed,     // a step before Go failed, the check found the flash different (failure.step
                    // Verify, outcome Differs), or the check could not be made (checkNotMade);
                    // lastOutcome().failure says which
        NotStarted, // the image and the marker are written, but Go was not acknowledged
        Refused,    // not started: empty or oversized image, or an upgrade or exchange under way
        Cancelled,  // the editor is closing
    };
    Q_ENUM(Result)

    struct Outcome {
        Result result = Result::Refused;
        BootloaderFailure failure; // for Failed and Cancelled
        QString message;           // what the user was told (empty when nothing was shown)
        // Completed: whether the flash was read back and found as written; false when the check
        // was off (verify).
        bool checked = false;
        // Failed: the flash could not be read back, so the check could not be made (no Go).
        bool checkNotMade = false;
    };

    FirmwareUpgrade(DeviceLink& link, Connection& connection, DebugLog& log, Pacer& pacer,
                    Prompts& prompts, QObject* parent = nullptr);

    // The text of the chosen list item, used as the resource name of the image, and the version
    // number formed by its last character.
    QString firmwareResourceName;
    int firmwareVersionNumber = 0;
    // Whose user is told what to do after a failure: the editor's menus or gravoc's commands.
    PedalMessages::FrontEnd frontEnd = PedalMessages::FrontEnd::Editor;
    // Read the flash back and compare it before Go (on by default).
    bool verify = true;
    // Frames go out whole with no fixed pauses, paced by the bootloader's acknowledgements
    // (BootloaderProtocol::fast), and Go follows the marker (or the check) without the pause of
    // RestartPauseMs. Off by default: paced.
    bool fast = false;

    // Records the choice of a list item ("Firmware_2") and logs it. An item whose last character
    // is not a digit raises an EditorError after the name was stored; the number stays as it was.
    void FirmwareSelect(const QString& itemText);
    // Loads the resource named firmwareResourceName (compared without regard to case) and logs its
    // size. A missing resource raises the EditorError "Resource <name> not found".
    void LoadFirmwareImage();
    // Takes an image directly, as a command-line front end or a test does.
    void setImage(const QByteArray& image);
    const QByteArray& image() const { return m_image; }

    // Runs the upgrade with the loaded image and firmwareVersionNumber. Returns when it has
    // completed, failed or was refused; the outcome is also emitted by finished() and kept in
    // lastOutcome(). An empty image, or one that reaches the version marker, is refused with a
    // message before anything is sent. A start while an upgrade (or another exchange with the
    // pedal) is under way is refused with a line in the log only, and leaves finished() and
    // lastOutcome() to the one under way. The run holds the connection's exchange, so no other
    // exchange starts in its middle.
    Outcome run();

    // Brings the pedal's bootloader back in step (BootloaderProtocol::Resynchronise: 0xFF 0x00
    // until NACK, within ResyncBoundMs), as a retry of the upgrade does first, and as a connect in
    // upgrade mode does when Get does not confirm its synchronisation byte
    // (BootloaderProtocol::Synchronise): a bootloader left inside a frame waits for the rest of
    // it. The caller holds the connection's exchange, with
    // the connection in upgrade mode. True when the bootloader is in step; otherwise *failure
    // (when given) says how it ended, and the console has the bytes.
    static bool resynchroniseBootloader(DeviceLink& link, Connection& connection, DebugLog& log,
                                        Pacer& pacer, BootloaderFailure* failure = nullptr);

    bool isRunning() const { return m_running; }
    // Asked between two steps and two chunks, never inside a frame: true ends the run there as
    // Cancelled, the pedal left in its bootloader (a command-line program that was interrupted).
    void setStopRequest(std::function<bool()> stopRequested);
    // Whether the next run first brings the bootloader back in step: after any run that failed.
    bool resynchronisesFirst() const { return m_resyncFirst; }
    const Outcome& lastOutcome() const { return m_outcome; }
    BootloaderProtocol& protocol() { return m_protocol; }

    static constexpr const char* CompletionMessage = PedalMessages::FirmwareCompleted;

signals:
    // Re-emitted from the protocol: the progress bar's maximum (the chunk count) and position
    // (the chunk being written, from 0; the chunk count once every chunk is written).
    void progressMaximumChanged(int maximum);
    void progressChanged(int position);
    // The check's phase ("Checking"): the block count, then the block being read, from 0; the
    // count once every block matched.
    void checkProgressMaximumChanged(int maximum);
    void checkProgressChanged(int position);
    // A step started, and how it ended.
    void stepStarted(gravoc::BootloaderStep step);
    void stepFinished(gravoc::BootloaderStep step, bool ok);
    // The upgrade started (true) or ended (false).
    void runningChanged(bool running);
    void finished(const gravoc::FirmwareUpgrade::Outcome& outcome);

private:
    bool step(BootloaderStep step, const std::function<bool()>& operation);
    Outcome refuse(const QString& message);
    Outcome stop();
    // Go was not acknowledged: the one message that says what the pedal holds and what to do.
    Outcome goFailed();
    // The flash could not be read back: no Go, and how to go on without the check.
    Outcome checkNotMade();
    Outcome finish(Outcome outcome);

    BootloaderProtocol m_protocol;
    Connection& m_connection;
    DebugLog& m_log;
    Pacer& m_pacer;
    Prompts& m_prompts;
    DeviceLink& m_link;
    QByteArray m_image;
    bool m_running = false;
    bool m_resyncFirst = false;
    Outcome m_outcome;
};

} // namespace gravoc
