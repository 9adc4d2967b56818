/*
 * Builds the user-facing texts about the pedal: connection results, time-outs, refusals of uploads
 * and firmware images, the firmware upgrade's stopping points, and restore results. Each function
 * returns a new QString and holds no state, so they may be called in any order. Many are built
 * from smaller ones; for example, noAnswer takes a request name from deviceInformationRequest, and
 * pedalDisconnectedLine reshapes pedalDisconnected. Functions taking a FrontEnd give the editor's
 * menu wording for FrontEnd::Editor and the command-line wording for any other value.
 */
#include "base/PedalMessages.h"

namespace gravoc {

QString PedalMessages::noDeviceFound()
{
    return QStringLiteral("No device found");
}

QString PedalMessages::noDeviceFoundAdvice(const QStringList& ports)
{
    // With no ports the advice names none. Otherwise the ports are joined with ", ", so two ports
    // give "No device found on A, B: check the path, ...".
    if (ports.isEmpty())
        return noDeviceFound() +
               QStringLiteral(": check the pedal's USB cable, and that you may open its port (the "
                              "udev rule installed with the package gives that right).");
    return noDeviceFound() +
           QStringLiteral(" on %1: check the path, the pedal's USB cable, and that you may open "
                          "the port (the udev rule installed with the package gives that right).")
               .arg(ports.join(QStringLiteral(", ")));
}

QString PedalMessages::foundClickConnect(const QString& description)
{
    // The description leads as given: "Pedal" gives "Pedal found, click Connect".
    return description + QStringLiteral(" found, click Connect");
}

QString PedalMessages::foundPedal(const QString& name, const QString& serialNumber)
{
    // arg with two strings fills %1 and %2 in one pass, so a name that itself holds "%2" is not
    // filled a second time.
    return QStringLiteral("Found %1 (serial number %2): click Connect").arg(name, serialNumber);
}

QString PedalMessages::bootloaderConnected()
{
    return QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade");
}

QString PedalMessages::bootloaderConnectionFailed()
{
    return QStringLiteral("Connection to bootloader failed");
}

QString PedalMessages::bootloaderNotReached(const QString& what, FrontEnd frontEnd)
{
    // what leads the message and a blank line follows. Only the closing instruction differs by
    // front end.
    return what +
           QStringLiteral("\n\nThe pedal's bootloader did not answer, not even to the commands "
                          "that bring it back in step. Switch the pedal off and on into its "
                          "bootloader, then ") +
           (frontEnd == FrontEnd::Editor ? QStringLiteral("connect again with Upgrade Mode on.")
                                         : QStringLiteral("run the command again."));
}

QString PedalMessages::pedalDisconnected(FrontEnd frontEnd)
{
    return frontEnd == FrontEnd::Editor
               ? QStringLiteral("The pedal was disconnected.\n\nCheck its USB cable. When the "
                                "pedal is plugged back in, the editor finds it and Connect works "
                                "again.")
               : QStringLiteral("The pedal was disconnected.\n\nCheck its USB cable, and run the "
                                "command again once the pedal is plugged back in.");
}

QString PedalMessages::pedalDisconnectedLine(FrontEnd frontEnd)
{
    // The blank line between the news and the advice becomes one space, giving the same text on a
    // single line.
    return pedalDisconnected(frontEnd).replace(QStringLiteral("\n\n"), QStringLiteral(" "));
}

QString PedalMessages::noAnswer(const QString& what, int seconds)
{
    // Two chained arg calls fill %1 with the request name, then %2 with the count:
    // noAnswer(algorithmUpload(), 5) ends "to the algorithm upload within 5 seconds."
    return QStringLiteral("No answer from the pedal to %1 within %2 seconds.")
        .arg(what)
        .arg(seconds);
}

QString PedalMessages::bootloaderSynchronisation()
{
    // The request names begin in lower case because they are slotted mid-sentence into noAnswer.
    return QStringLiteral("the bootloader synchronisation");
}

QString PedalMessages::deviceInformationRequest()
{
    return QStringLiteral("the device-information request");
}

// Built on noAnswer for the device-information request, followed by a blank line and a checklist.
// The checklist's pointers, menu path or command options, depend on the front end.
QString PedalMessages::deviceInformationNoAnswer(int seconds, FrontEnd frontEnd)
{
    // A pedal in its bootloader keeps silent to a request it does not know, as one switched off
    // or on another port does.
    return noAnswer(deviceInformationRequest(), seconds) + QStringLiteral("\n\n") +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Check that the pedal is switched on and plugged in, that the "
                                 "device named on the main window is the pedal (Connection > "
                                 "Scan), and that it is not in its bootloader for a firmware "
                                 "upgrade: then finish the upgrade with Upgrade Mode on, or "
                                 "switch the pedal off and on.")
                : QStringLiteral(
                      "Check that the pedal is switched on and plugged in, that "
                      "gravoc talks to its port (gravoc list; --port or --serial), "
                      "and that it is not in its bootloader for a firmware upgrade: "
                      "then finish the upgrade with gravoc firmware upgrade, or switch the "
                      "pedal off and on."));
}

QString PedalMessages::algorithmUpload()
{
    return QStringLiteral("the algorithm upload");
}

QString PedalMessages::incompleteDeviceInformation(const QString& refusal)
{
    // refusal fills %1 between a colon and the closing sentence.
    return QStringLiteral("The pedal's device information was incomplete: %1. Nothing was changed.")
        .arg(refusal);
}

// The first sentence is shared by both front ends; the second names either the editor's menu steps
// or the command to run.
QString PedalMessages::answersAsBootloader(FrontEnd frontEnd)
{
    // Switched off and on, a pedal whose upgrade stopped part-way has no whole firmware to
    // start: finishing the upgrade is the way out.
    return QStringLiteral("The pedal is waiting in its bootloader, as after an interrupted "
                          "firmware upgrade. ") +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Finish the upgrade: Firmware Upgrade > Upgrade Mode, Connect, "
                                 "Start Firmware Upgrade.")
                : QStringLiteral("Finish the upgrade with gravoc firmware upgrade."));
}

// Index 0 holds the full status and index 1 a shorter form of it.
QStringList PedalMessages::upgradeLeftStatus()
{
    // The line is narrow: the short form is what fits, the whole news is in its tooltip.
    return {QStringLiteral("Pedal in its bootloader: upgrade not finished"),
            QStringLiteral("Pedal in its bootloader")};
}

QString PedalMessages::upgradeLeftDetail()
{
    // Names two ways to finish the upgrade later: click Request and answer Yes, or the Upgrade
    // Mode, Connect, Start sequence.
    return QStringLiteral("It runs no effect until the upgrade is finished. To finish it later, "
                          "click Request and answer Yes, or turn Firmware Upgrade > Upgrade Mode "
                          "on, Connect, and Start Firmware Upgrade.");
}

QString PedalMessages::busyClickIgnored()
{
    return QStringLiteral("Busy: still waiting for the pedal, the click was ignored");
}

QString PedalMessages::notSent(const QString& why, const QString& message)
{
    // Plain concatenation rather than arg, so any % signs in why or message come through
    // unchanged: notSent("no port", "CC 7") gives "Not sent, no port: CC 7".
    return QStringLiteral("Not sent, ") + why + QStringLiteral(": ") + message;
}

QString PedalMessages::presetNotSent(const QString& why, const QString& parameterNames)
{
    // Same shape as notSent with the preset wording; parameterNames arrives already joined by the
    // caller.
    return QStringLiteral("Preset not sent, ") + why + QStringLiteral(": ") + parameterNames;
}

QString PedalMessages::presetPedalsOwn(const QStringList& names)
{
    // names are joined with ", " after the colon. An empty list leaves the text ending in ": ".
    return QStringLiteral("Preset values not taken, being the pedal's own settings, which the "
                          "editor never sends: ") +
           names.join(QStringLiteral(", "));
}

QString PedalMessages::presetLocked(const QStringList& names)
{
    // Same joining as presetPedalsOwn, with the locked-dials reason and the menu path that unlocks
    // them.
    return QStringLiteral("Preset values not taken, the dials being locked (Settings > Enable All "
                          "Parameters): ") +
           names.join(QStringLiteral(", "));
}

QString PedalMessages::assignNeedsOpenEffect()
{
    return QStringLiteral("Nothing was assigned: open the effect in the list first. Until its "
                          "parameter addresses are read, the lists cannot show the pedal's "
                          "assignments.");
}

QString PedalMessages::midiChannelOutOfRange(int channel)
{
    // channel is shown as given, against the stated range of 0 for OMNI and 1 to 16: 17 gives
    // "MIDI channel 17 is none of OMNI (0) and 1 to 16."
    return QStringLiteral("MIDI channel %1 is none of OMNI (0) and 1 to 16. Nothing was sent.")
        .arg(channel);
}

QString PedalMessages::chooseEffectFirst()
{
    return QStringLiteral("Choose an effect in the list first.");
}

QString PedalMessages::uploading()
{
    return QStringLiteral("Uploading...");
}

QString PedalMessages::uploadFailed()
{
    return QStringLiteral("Upload Failed");
}

QString PedalMessages::uploadQuestion()
{
    return QStringLiteral("Upload the selected algorithm?");
}

QString PedalMessages::standInUploadQuestion(const QString& resourceName)
{
    // Reuses standInAlgorithm's text, so this question and standInAlgorithmNotSent describe the
    // image in the same words. The question follows after a blank line.
    return standInAlgorithm(resourceName) + QStringLiteral("\n\nUpload it anyway?");
}

QString PedalMessages::standInUploadCancelled(const QString& resourceName)
{
    return QStringLiteral("Upload cancelled: the algorithm image %1 is a stand-in.")
        .arg(resourceName);
}

QString PedalMessages::algorithmImageEmpty(const QString& resourceName)
{
    return QStringLiteral("The algorithm image %1 is empty. Nothing was sent.").arg(resourceName);
}

QString PedalMessages::algorithmImageDamaged(const QString& resourceName, qsizetype character)
{
    return QStringLiteral("The algorithm image %1 is damaged: character %2 is not a hex "
                          "digit. Nothing was sent.")
        .arg(resourceName)
        .arg(character);
}

QString PedalMessages::algorithmImageTooLarge(const QString& resourceName, qsizetype bytes,
                                              int maximum)
{
    // Three chained arg calls fill %1, %2 and %3 in turn: ("A.hex", 300, 256) gives "A.hex is too
    // large: 300 bytes, but at most 256 go out in one write."
    return QStringLiteral("The algorithm image %1 is too large: %2 bytes, but at most %3 "
                          "go out in one write. Nothing was sent.")
        .arg(resourceName)
        .arg(bytes)
        .arg(maximum);
}

QString PedalMessages::chooseFirmwareFirst()
{
    return QStringLiteral("Choose a firmware image in the list first.");
}

QString PedalMessages::firmwareStandInRefused()
{
    return QStringLiteral("Firmware upgrade refused: FIRMWARE_2 is the stand-in image.");
}

QString PedalMessages::firmwareBusy()
{
    return QStringLiteral("Busy: a firmware upgrade is running, the click was ignored");
}

QString PedalMessages::firmwareImageEmpty()
{
    return QStringLiteral("The firmware image is empty. Nothing was sent to the pedal.");
}

QString PedalMessages::firmwareImageTooLarge(qsizetype bytes, int maximum)
{
    // Both numbers are shown as plain integers: 1200 and 1000 give "holds 1200 bytes, more than
    // the 1000 bytes below the pedal's version marker."
    return QStringLiteral("The firmware image holds %1 bytes, more than the %2 bytes below the "
                          "pedal's version marker. Nothing was sent to the pedal.")
        .arg(bytes)
        .arg(maximum);
}

QString PedalMessages::firmwareStoppedClosing()
{
    return QStringLiteral("Firmware upgrade stopped: the editor is closing.");
}

// Unlike firmwareStopped, which says the upgrade can simply be run again, this text first asks for
// the pedal to be plugged back in.
QString PedalMessages::firmwareStoppedUnplugged(const QString& where, FrontEnd frontEnd)
{
    return QStringLiteral("The firmware upgrade stopped at %1.\n\nThe pedal was not restarted: "
                          "it stays in its bootloader. ")
               .arg(where) +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Plug it back in, connect to it with Upgrade Mode on, and run "
                                 "the upgrade again.")
                : QStringLiteral("Plug it back in and run gravoc firmware upgrade again."));
}

QString PedalMessages::firmwareResyncFailed(const QString& where, FrontEnd frontEnd)
{
    // where fills the parenthesis. Both front ends are told to switch the pedal off and on in its
    // bootloader before trying again.
    return QStringLiteral("The firmware upgrade could not start again, because the bootloader "
                          "could not be brought back in step (%1).\n\n")
               .arg(where) +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Switch the pedal off and on in its bootloader, connect to it "
                                 "with Upgrade Mode on, and run the upgrade again.")
                : QStringLiteral("Switch the pedal off and on in its bootloader, then run gravoc "
                                 "firmware upgrade again."));
}

QString PedalMessages::firmwareStopped(const QString& where, FrontEnd frontEnd)
{
    // The shared sentence ends with a comma, so each front end's tail starts with "and" to finish
    // it.
    return QStringLiteral("The firmware upgrade stopped at %1.\n\nThe pedal was not restarted: "
                          "it stays in its bootloader, ")
               .arg(where) +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("and the upgrade can be run again.")
                : QStringLiteral("and gravoc firmware upgrade can be run again."));
}

QString PedalMessages::firmwareCheckNotMade(const QString& where, FrontEnd frontEnd)
{
    // The editor wording offers a rerun, or a power cycle that starts the unchecked firmware. The
    // command-line wording offers a rerun, or --no-verify.
    return QStringLiteral("The new firmware is written but not checked: its flash could not be "
                          "read back, neither at once nor after bringing the bootloader back in "
                          "step (%1).\n\nThe pedal was not restarted: it stays in its "
                          "bootloader. ")
               .arg(where) +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Run the upgrade again to write and check it once more. To "
                                 "start the firmware as it was written, unchecked, switch the "
                                 "pedal off and on; then turn Upgrade Mode off, Disconnect and "
                                 "Connect again.")
                : QStringLiteral("Run gravoc firmware upgrade again to write and check it once "
                                 "more, or run it with --no-verify to write and start it without "
                                 "the check."));
}

QString PedalMessages::firmwareNotStarted(const QString& where, bool unknown, FrontEnd frontEnd)
{
    // unknown chooses between "not known whether the pedal started it" and "did not start it".
    // where fills %1 of either before the shared advice.
    const QString what = unknown
                             ? QStringLiteral("The new firmware is written, but it is not known "
                                              "whether the pedal started it: %1.")
                             : QStringLiteral("The new firmware is written, but the pedal did "
                                              "not start it: %1.");
    // The advice sentence is left open: the editor appends its reconnect steps after a semicolon,
    // and any other front end only a full stop.
    return what.arg(where) +
           QStringLiteral("\n\nSwitch the pedal off and on to start the new firmware") +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("; then turn Upgrade Mode off, Disconnect and Connect again.")
                : QStringLiteral("."));
}

QString PedalMessages::firmwareStandInNotSent(const QString& name, FrontEnd frontEnd)
{
    if (frontEnd == FrontEnd::Editor)
        return QString::fromLatin1(FirmwareStandInRefusal);
    return QStringLiteral("The firmware image %1 is a stand-in, not the maker's firmware, and a "
                          "pedal given it would be left without working firmware. Nothing was "
                          "sent. Give the maker's image with --image FILE; --allow-stand-in "
                          "sends the stand-in all the same.")
        .arg(name);
}

QString PedalMessages::standInAlgorithm(const QString& resourceName)
{
    return QStringLiteral("The algorithm image %1 is a stand-in, not the maker's algorithm. A "
                          "pedal given it will not run the effect and may make loud noise.")
        .arg(resourceName);
}

QString PedalMessages::standInAlgorithmNotSent(const QString& resourceName)
{
    // Adds to standInAlgorithm's text, after one space, that nothing was sent and which option
    // sends the image anyway.
    return standInAlgorithm(resourceName) +
           QStringLiteral(" Nothing was sent; --allow-stand-in sends it all the same.");
}

QString PedalMessages::restoreOtherEffect(const QString& backupEffect, const QString& pedalEffect,
                                          FrontEnd frontEnd)
{
    // Both effect names fill one arg call. The middle sentence names the front end's upload
    // action, and the closing sentence is shared.
    return QStringLiteral("The backup was taken of %1, but the pedal runs %2. ")
               .arg(backupEffect, pedalEffect) +
           (frontEnd == FrontEnd::Editor
                ? QStringLiteral("Upload the backup's effect first (Upload Selected).")
                : QStringLiteral("Upload the backup's effect first (gravoc upload).")) +
           QStringLiteral(" Nothing was sent.");
}

QString PedalMessages::restoreNotTaken(const QStringList& names)
{
    // Names are joined with ", ". The text has no closing full stop, so it ends on the last name.
    return QStringLiteral("After the restore the pedal reports other values for: %1")
        .arg(names.join(QStringLiteral(", ")));
}

QString PedalMessages::restoreCannotSend(const QString& why)
{
    // why sits between "cannot be restored." and " Nothing was sent.", so it reads as a sentence
    // of its own.
    return QStringLiteral("The backup cannot be restored. %1 Nothing was sent.").arg(why);
}

} // namespace gravoc
