#pragma once

#include "algorithms/AlgorithmUpload.h"
#include "backup/DeviceRestore.h"
#include "base/PedalMessages.h"
#include "device/Connection.h"
#include "device/DeviceInformation.h"
#include "device/FtdiDriver.h"
#include "firmware/FirmwareUpgrade.h"
#include "notecut/NoteCutMessage.h"
#include "parameters/ParameterMessages.h"
#include "procedures/ProcedureOutcome.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace gravoc {

class DebugLog;
class DeviceLink;
class EffectLibrary;
class Pacer;
class ParameterSet;
class PedalWatch;
class Prompts;

// Every procedure with the pedal, with no window: finding it, connecting to it (in normal or
// upgrade mode) and letting it go, asking for its device information, the messages that set its
// parameters, assignments, footswitch, stored values, MIDI channel and note cut, the algorithm
// upload and the firmware upgrade. The editor's windows and the command-line program both run
// them.
//
// Each procedure that talks to the pedal holds the connection's exchange for as long as it does,
// so none starts in the middle of another: a second one is refused as Busy, with a line in the log.
// Each returns a ProcedureOutcome. What the user must read (a silence past its bound, a refusal, a
// bad image...) is shown through Prompts::showMessage at the moment it is known, while the pedal is
// still held, and the outcome carries the same text. A procedure never asks a question: the answers
// a front end has to get from the user come in as arguments. Driver failures are shown by the
// device link, as everywhere.
//
// The procedures keep no state of their own beyond the firmware upgrade's: what they know of the
// pedal is the connection's.
class PedalProcedures : public QObject {
    Q_OBJECT
public:
    // Time the pedal is given to take a stored-settings, assign, note-cut or running-effect
    // message before the next one.
    static constexpr int SettingsMessagePauseMs = 100;

    PedalProcedures(DeviceLink& link, Connection& connection, DebugLog& log, Pacer& pacer,
                    Prompts& prompts, QObject* parent = nullptr);

    // What the connection knows.
    bool isConnected() const;
    bool isBusy() const;
    // The text of the last driver failure shown, for a caller that says it once more (a status
    // line); empty before the first.
    QString lastDriverFailure() const;
    bool upgradeMode() const;
    // Whether the messages say what to do next in the editor's words or gravoc's.
    void setFrontEnd(PedalMessages::FrontEnd frontEnd);
    // Connect opens the pedal's bootloader rather than the effect while upgrade mode is on.
    void setUpgradeMode(bool on);
    // The serial number of the device that Connect opens.
    QString chosenSerialNumber() const;
    void choosePedal(const QString& serialNumber);
    // 115200 baud, 8 data bits, one stop bit, no parity, for the next Connect.
    void SetUartDefaults();
    // The program is closing: every wait under way ends at once.
    void cancelWaits();
    // Asked before each message to the pedal: true calls every wait off, as cancelWaits does, and
    // nothing more is sent (a command-line program that was interrupted).
    void setStopRequest(std::function<bool()> stopRequested)
    {
        m_stopRequested = std::move(stopRequested);
    }
    // A watch over the attached devices and the open pedal (see PedalWatch).
    PedalWatch* createWatch(QObject* parent);

    // --- Discovery ---
    struct FoundPedal {
        QString serialNumber;
        QByteArray description;
        // False when the driver failed to give the serial number or the description (the device
        // link has shown which); the entry then holds what the link held.
        bool listed = true;
        // What the editor calls the device: the pedal, when its bridge has its factory
        // description.
        QString name() const { return pedalName(description); }
    };
    static QString pedalName(const QByteArray& description);
    enum class Listing {
        Quiet,  // as at start-up: nothing is logged
        Logged, // as Scan: the count and every serial number go to the log
    };
    // The attached devices as the driver lists them, in its order. onFound sees each entry as
    // soon as it is read.
    QList<FoundPedal> findPedals(Listing listing,
                                 const std::function<void(const FoundPedal&)>& onFound = {});
    // The watch saw the attached devices change while no pedal is connected: the last one listed
    // becomes the one Connect opens, and the log says so. Nothing when none is attached.
    std::optional<FoundPedal> takeAttachedPedal(const QList<FtDeviceEntry>& devices);

    // --- Connection ---
    // Opens the chosen pedal at the UART settings; onOpened runs once it is open (before the
    // bootloader is asked in upgrade mode). In upgrade mode the bootloader's synchronisation
    // byte goes out and its acknowledgement is awaited: Done only when it came, and the user is
    // told either way. NoPedal when the device cannot be opened; then nothing is sent.
    // isConnected() says afterwards whether the pedal is open.
    ProcedureOutcome connectPedal(const std::function<void()>& onOpened = {});
    // The pedal is open in normal mode and answers as its bootloader: upgrade mode is turned on
    // and the bootloader synchronised on the open port, as Connect does in upgrade mode, without
    // closing it. Done when the bootloader acknowledged; told like Connect, except that a
    // synchronisation that succeeded is only logged when `announce` is false.
    ProcedureOutcome connectOpenBootloader(bool announce);
    // Closes the pedal. A close the driver fails leaves the connection as it was.
    ProcedureOutcome disconnectPedal();
    // The pedal went away (cable pulled): what is left of its handle is released, quietly, so
    // that it can be opened again when it comes back.
    void releaseLostPedal();
    // Tells the user that the pedal went away (the log always; a box unless the exchange it
    // interrupted has told them).
    void tellPedalLost(bool alreadyTold);

    // --- Device information ---
    // Asks the pedal for its device information. Done with the information in `information`;
    // Refused when the answer was not one whole record (nothing changes); otherwise the wait's
    // outcome. A pedal that answers as its bootloader is Refused with answersAsBootloader and not
    // told: the front end says what to do (Connection::lastRecordCheck().bootloader tells it).
    ProcedureOutcome request(DeviceInformation* information = nullptr);

    // --- Messages that set the pedal's parameters ---
    // Why live parameter messages may not go out now, or nothing when they may.
    std::optional<QString> liveMessagesBlocked(const ParameterSet& parameters) const;
    // The live parameter message: no exchange, no pause, no answer. When it may not go out it is
    // dropped with one line in the log (NoPedal or BadInput), never a box.
    ProcedureOutcome sendLiveParameter(std::uint16_t address, std::uint32_t value,
                                       const ParameterSet& parameters);
    // The assignments of the three control knobs and the remote footswitch.
    struct Assignments {
        // 1 for each of Control I, II, III and the remote footswitch that is assigned.
        std::array<std::uint8_t, 4> flags{};
        std::uint16_t control1 = NotAssignedTarget;
        std::uint16_t control2 = NotAssignedTarget;
        std::uint16_t remote = NotAssignedTarget;
    };
    // Refused as BadInput until the open effect's parameter addresses are read: an assignment
    // made before then would erase the pedal's.
    ProcedureOutcome assign(const Assignments& assignments, const ParameterSet& parameters);
    ProcedureOutcome setFootswitch(bool shortPressChangesPreset, bool longPressBypasses);
    // Has the pedal store the values of the four assignable parameters.
    ProcedureOutcome storeParameters(const ParameterSet& parameters);
    // 0 for OMNI, else 1 to 16.
    ProcedureOutcome setMidiChannel(int channel);
    // The notes checked (index = note code), at most two; `sent` gets the message.
    ProcedureOutcome setNoteCut(const std::array<bool, NoteCutMessage::NoteCount>& checked,
                                NoteCutMessage* sent = nullptr);
    // Asks the pedal which effect it runs; its answer is not read.
    ProcedureOutcome askRunningEffect();

    // --- Restoring a settings backup ---
    struct RestoreReport {
        RestorePlan plan;
        // What went out, in order, by name ("Dry", "the assignments", "the footswitch mode").
        QStringList sent;
        // What the pedal reports otherwise after the restore, by name.
        QStringList notTaken;
    };
    // Writes a settings backup back to the pedal. `parameters` holds the addresses of the
    // backup's effect; `effectText` names an effect by its number for the messages. It asks the
    // pedal for its device information; a backup of another effect than the pedal runs, or with
    // assignments the settings window cannot send, is BadInput and nothing is sent. Then it
    // sends what differs and a message may set (messageRule: the locked dials only when
    // `allParametersEnabled`), "Assign" and "Set Footswitch Mode", each given its time,
    // and asks again: Done when the pedal reports everything sent, Refused (report->notTaken)
    // when not. The whole restore is one exchange.
    ProcedureOutcome restoreSettings(const DeviceBackup& backup, const ParameterSet& parameters,
                                     bool allParametersEnabled,
                                     const std::function<QString(int)>& effectText,
                                     RestoreReport* report);

    // --- The algorithm upload ---
    // The first checks of an upload, before anything is asked: Busy while an exchange waits,
    // BadInput (and the user is told) when no effect is chosen.
    ProcedureOutcome checkUploadChoice(const QString& effectName);
    // The image of the effect selected in the library. A missing resource raises its
    // EditorError.
    AlgorithmUpload::Image loadAlgorithmImage(EffectLibrary& effects);
    static bool isStandIn(const AlgorithmUpload::Image& image);
    // What the window follows of an upload: the image went out; an answer so far.
    struct UploadProgress {
        std::function<void()> sent;
        std::function<void(const QString&)> answer;
    };
    // Sends the image and reads the pedal's answer. A stand-in image not accepted is Cancelled
    // (logged); an image that cannot go out is BadInput (and the user is told).
    ProcedureOutcome uploadAlgorithm(const AlgorithmUpload::Image& image, bool standInAccepted,
                                     const UploadProgress& progress = {});

    // --- The firmware upgrade ---
    FirmwareUpgrade& firmwareUpgrade() { return m_firmware; }
    // The chosen firmware image (FirmwareUpgrade::FirmwareSelect), loaded from the resources and
    // run. A missing resource raises its EditorError.
    ProcedureOutcome upgradeFirmware(bool standInAllowed);
    // Runs the image the upgrade holds (loaded, or set directly). A stand-in image is refused
    // unless allowed: it is no firmware at all.
    ProcedureOutcome runFirmwareUpgrade(bool standInAllowed);

signals:
    // An exchange with the pedal started (true) or ended (false).
    void busyChanged(bool busy);
    // The pedal went away while open; see Connection::pedalDisconnected.
    void pedalDisconnected(const QString& reason, bool alreadyTold);
    // A live parameter message went out whole: what the editor knows the pedal holds.
    void liveParameterSent(std::uint16_t address, std::uint32_t value);

private:
    // Logs the message, shows it and returns the outcome.
    ProcedureOutcome tell(ProcedureOutcome::Kind kind, const QString& message);
    // The outcome of a wait for `what` that ended without an answer.
    ProcedureOutcome waitEnded(WaitOutcome outcome, const QString& what);
    // Another exchange was under way (the connection has logged the refusal).
    ProcedureOutcome busy() const;
    // Puts the hex text of a message the pedal does not answer into the transmit buffer and
    // writes it, after a purge of the transmit side when `purge`: Done, Disconnected or
    // DriverFailed.
    ProcedureOutcome sendMessage(QStringView hexText, int byteCount, bool purge);
    // The bootloader's synchronisation, in upgrade mode.
    ProcedureOutcome synchroniseBootloader(bool announce = true);
    // The device-information request, within an exchange already held.
    ProcedureOutcome readDeviceInformation(DeviceInformation* information);
    // "Assign", as the settings window logs it, sent and given its time: for Assign and a
    // restore alike.
    ProcedureOutcome sendAssignMessage(const Assignments& assignments);
    // "Set Footswitch Mode", as the settings window logs it. The pedal's time to take it is owed
    // to the next read of its record (readDeviceInformation), which waits out what is left of it.
    ProcedureOutcome sendFootswitchMessage(bool shortPressChangesPreset, bool longPressBypasses);
    // The messages of a restore, within its exchange.
    ProcedureOutcome sendRestorePlan(const RestorePlan& plan, const DeviceBackup& backup,
                                     const ParameterSet& parameters, QStringList* sent);

    DeviceLink& m_link;
    Connection& m_connection;
    DebugLog& m_log;
    Pacer& m_pacer;
    Prompts& m_prompts;
    FirmwareUpgrade m_firmware;
    PedalMessages::FrontEnd m_frontEnd = PedalMessages::FrontEnd::Editor;
    std::function<bool()> m_stopRequested;
    // Until when (the pacer's clock) the pedal is still taking a message it was just sent; a read
    // of its record before then waits for it. -1: nothing owed.
    double m_settlesAtMs = -1;

    // True when the waits are called off (or a stop is asked for now, which calls them off):
    // nothing more may go to the pedal.
    bool stopped();
};

} // namespace gravoc
