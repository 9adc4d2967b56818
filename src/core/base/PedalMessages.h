#pragma once

#include <QString>
#include <QStringList>

namespace gravoc {

// What the editor and the command-line program tell the user about the procedures with the pedal,
// built in this one place: the boxes, the questions, and the log lines that say why nothing was
// sent. It includes nothing else of the core, so that every layer of it can use it.
class PedalMessages {
public:
    // Who tells the user: the texts are the same, but where a message says what to do next, the
    // editor names its menus and buttons and the command-line program its commands.
    enum class FrontEnd { Editor, CommandLine };

    // Discovery and connection.
    static QString noDeviceFound();
    // No device found, with what to check: the ports named on the command line, if any.
    static QString noDeviceFoundAdvice(const QStringList& ports);
    static QString foundClickConnect(const QString& description);
    static QString foundPedal(const QString& name, const QString& serialNumber);
    static QString bootloaderConnected();
    static QString bootloaderConnectionFailed();
    // The synchronisation got no acknowledgement (`what` says how), and the bootloader could not
    // be brought back in step either.
    static QString bootloaderNotReached(const QString& what, FrontEnd frontEnd);
    static QString pedalDisconnected(FrontEnd frontEnd = FrontEnd::Editor);
    // The same text on one line, for the log.
    static QString pedalDisconnectedLine(FrontEnd frontEnd = FrontEnd::Editor);

    // Waits and exchanges.
    static QString noAnswer(const QString& what, int seconds);
    static QString bootloaderSynchronisation();
    static QString deviceInformationRequest();
    // The device-information request went unanswered: the first sentence says so, the rest what
    // to check (the pedal's power and cable, its port, its bootloader).
    static QString deviceInformationNoAnswer(int seconds, FrontEnd frontEnd);
    static QString algorithmUpload();
    static QString incompleteDeviceInformation(const QString& refusal);
    // The pedal answered the device-information request with its bootloader's NACK alone: it
    // waits there, most often after an upgrade that did not end. The first sentence is the same
    // for both front ends; the command line names the one command that finishes the upgrade.
    static QString answersAsBootloader(FrontEnd frontEnd = FrontEnd::Editor);
    // The editor's offer to finish that upgrade at once, and its status line and tooltip when the
    // player says No.
    static constexpr const char* FinishUpgradeQuestion =
        "The pedal is waiting in its bootloader, as after an interrupted firmware upgrade. Finish "
        "the upgrade now?";
    static QStringList upgradeLeftStatus();
    static QString upgradeLeftDetail();
    static QString busyClickIgnored();

    // Live parameters and the effect settings.
    static QString notSent(const QString& why, const QString& message);
    static QString presetNotSent(const QString& why, const QString& parameterNames);
    // The preset's values that were not taken: the pedal's own settings, shown as the pedal
    // holds them; the locked dials.
    static QString presetPedalsOwn(const QStringList& names);
    static QString presetLocked(const QStringList& names);
    static QString assignNeedsOpenEffect();
    static QString midiChannelOutOfRange(int channel);

    // The algorithm upload.
    static QString chooseEffectFirst();
    // The main window's status line while the pedal takes the image, and when it did not.
    static QString uploading();
    static QString uploadFailed();
    static QString uploadQuestion();
    static QString standInUploadQuestion(const QString& resourceName);
    static QString standInUploadCancelled(const QString& resourceName);
    static QString algorithmImageEmpty(const QString& resourceName);
    static QString algorithmImageDamaged(const QString& resourceName, qsizetype character);
    static QString algorithmImageTooLarge(const QString& resourceName, qsizetype bytes,
                                          int maximum);

    // The firmware upgrade.
    static constexpr const char* FirmwareCompleted =
        "Firmware Upgrade Complete, device will now restart";
    static constexpr const char* FirmwareStandInRefusal =
        "This build of the editor carries no real firmware: its FIRMWARE_2 is a stand-in, and a "
        "pedal given it would be left without working firmware. Nothing was sent.\n\nTo upgrade "
        "a pedal, put the maker's firmware image in resources/firmware/FIRMWARE_2.bin and build "
        "the editor again (see resources/README.md).";
    static QString chooseFirmwareFirst();
    static QString firmwareStandInRefused();
    static QString firmwareBusy();
    static QString firmwareImageEmpty();
    static QString firmwareImageTooLarge(qsizetype bytes, int maximum);
    static QString firmwareStoppedClosing();
    // `where` says where the upgrade stopped and how ("chunk 12 at address ...: ...").
    static QString firmwareStoppedUnplugged(const QString& where,
                                            FrontEnd frontEnd = FrontEnd::Editor);
    static QString firmwareResyncFailed(const QString& where, FrontEnd frontEnd = FrontEnd::Editor);
    static QString firmwareStopped(const QString& where, FrontEnd frontEnd = FrontEnd::Editor);
    // The flash was written but could not be read back, so the check could not be made and the
    // new firmware was not started; `where` says the last refusal. Says how to go on without the
    // check.
    static QString firmwareCheckNotMade(const QString& where, FrontEnd frontEnd = FrontEnd::Editor);
    // Go was not acknowledged; `unknown`: the pedal may have started the firmware all the same.
    static QString firmwareNotStarted(const QString& where, bool unknown,
                                      FrontEnd frontEnd = FrontEnd::Editor);
    // A stand-in firmware image refused before anything was sent; `name` is the image's.
    static QString firmwareStandInNotSent(const QString& name, FrontEnd frontEnd);
    // What a stand-in algorithm image is, and that it went nowhere without the user's word (on
    // the command line, where nobody is asked).
    static QString standInAlgorithm(const QString& resourceName);
    static QString standInAlgorithmNotSent(const QString& resourceName);

    // Restoring a settings backup.
    static QString restoreOtherEffect(const QString& backupEffect, const QString& pedalEffect,
                                      FrontEnd frontEnd);
    static QString restoreNotTaken(const QStringList& names);
    static QString restoreCannotSend(const QString& why);
};

} // namespace gravoc
