#include "cli/CliHandlers.h"
#include "cli/CliInterruptions.h"

#include "algorithms/AlgorithmUpload.h"
#include "algorithms/EffectLibrary.h"
#include "base/EditorError.h"
#include "base/StandInImage.h"
#include "cli/CliProgress.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareUpgrade.h"

#include <QFileInfo>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace gravoc::cli {

namespace {

// The exit code of a step that failed, or the interruption's when one came meanwhile.
int interruptedCode(int code)
{
    return Interruptions::received() ? Interruptions::exitCode() : code;
}

// From the upgrade on, a closed pipe on the output is a failed write rather than the end of the
// program: not set back afterwards, as the lines that end the run go out after it, and a reader
// gone by then must not turn a finished upgrade into a killed program.
void ignoreClosedPipes()
{
#ifdef Q_OS_UNIX
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

const QString ImageOption = QStringLiteral("--image");
const QString VersionOption = QStringLiteral("--firmware-version");

// A stand-in image goes to the simulated pedal without a word, as in the editor; to a real pedal
// only with --allow-stand-in, since nobody is there to answer the editor's question.
bool standInAllowed(CliSession& session, const Options& o)
{
    return o.allowStandIn || session.isSimulated();
}

// The pedal's answer as the main window's status label shows it, without the line end.
QString shownAnswer(QString answer)
{
    const QString cr = QStringLiteral("<0D>");
    const QString lf = QStringLiteral("<0A>");
    while (answer.endsWith(cr) || answer.endsWith(lf))
        answer.chop(cr.size());
    return answer;
}

// Where an upgrade that was interrupted left the pedal.
QString interruptedText(FirmwareUpgrade& upgrade)
{
    const BootloaderFailure& where = upgrade.lastOutcome().failure;
    const int chunks = upgrade.protocol().chunkCount;
    const QString again = QStringLiteral("Run gravoc firmware upgrade again.");
    switch (where.step) {
    case BootloaderStep::None:
    case BootloaderStep::Resync:
    case BootloaderStep::Erase:
        return QStringLiteral("Interrupted before the erase: the pedal's flash is as it was, and "
                              "the pedal stays in its bootloader. ") +
               again;
    case BootloaderStep::Chunk:
        if (where.chunk < 0)
            return QStringLiteral("Interrupted after the erase: the pedal's flash is erased, and "
                                  "the pedal stays in its bootloader. ") +
                   again;
        return QStringLiteral("Interrupted at chunk %1 of %2: the pedal's flash is erased or "
                              "partly written, and the pedal stays in its bootloader. ")
                   .arg(where.chunk + 1)
                   .arg(chunks) +
               again;
    case BootloaderStep::Verify:
        return QStringLiteral("Interrupted during the check of the flash: the firmware is "
                              "written but was neither checked nor started, and the pedal stays "
                              "in its bootloader. ") +
               again;
    case BootloaderStep::VersionMarker:
    case BootloaderStep::Go:
        break;
    }
    return QStringLiteral("Interrupted before the new firmware was started: the pedal stays in "
                          "its bootloader. ") +
           again;
}

} // namespace

int runUpload(CliSession& session, const Options& o, Streams s)
{
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    const QString list = names.join(QStringLiteral(", "));
    // The effect may be written as several words; with none, the one effect carried, if only one.
    const QString named = o.positional.join(QLatin1Char(' '));
    if (named.isEmpty() && names.size() != 1)
        return usageError(s, o, QStringLiteral("name the effect to upload: %1").arg(list));
    const QString effect = named.isEmpty() ? names.first() : findEffect(names, named, -1);
    if (effect.isEmpty())
        return usageError(
            s, o, QStringLiteral("no effect is called \"%1\"; there are: %2").arg(named, list));

    // The image and every question about it come before the pedal is opened.
    effects.selectedEffectName = effect;
    AlgorithmUpload::Image image;
    try {
        image = session.procedures().loadAlgorithmImage(effects);
    } catch (const EditorError& e) {
        s.err << "gravoc: " << e.text() << Qt::endl;
        return ExitFileProblem;
    }
    if (PedalProcedures::isStandIn(image) && !standInAllowed(session, o)) {
        const QString text = PedalMessages::standInAlgorithmNotSent(image.resourceName);
        session.log().PrintToConsole(text);
        s.err << "gravoc: " << text << Qt::endl;
        return ExitFileProblem;
    }
    if (const QString refusal = AlgorithmUpload::refusal(image); !refusal.isEmpty()) {
        session.log().PrintToConsole(refusal);
        s.err << "gravoc: " << refusal << Qt::endl;
        return ExitFileProblem;
    }

    // The pedal must answer in normal mode first: a pedal in its bootloader would take the
    // image's bytes for bootloader commands, and some of them could erase its flash.
    DeviceInformation information;
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    const ProcedureOutcome outcome = session.procedures().uploadAlgorithm(
        image, true,
        {[&session, &effect] {
             session.noteSent(QStringLiteral("the algorithm image of ") + effect);
         },
         {}});
    if (CliSession::interrupted())
        return ExitPedalFailed;
    // No answer at all has been told by the core; an answer is the pedal's own word.
    if (outcome.kind != ProcedureOutcome::Kind::Done &&
        outcome.kind != ProcedureOutcome::Kind::Refused) {
        s.err << "gravoc: " << PedalMessages::uploadFailed() << Qt::endl;
        return session.finish(outcome);
    }
    const QString answer = shownAnswer(outcome.message);
    const int bytes = int(image.text.size() / 2);
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("effect"), effect},
                                 {QStringLiteral("image"), image.resourceName},
                                 {QStringLiteral("bytes"), bytes},
                                 {QStringLiteral("answer"), answer}});
    else if (!o.quiet)
        s.out << effect << " (" << bytes << " bytes): " << answer << Qt::endl;
    if (!outcome.done()) {
        // The whole answer counts: one that only begins with the success answer is none.
        s.err << "gravoc: the pedal answered \"" << answer << "\", not \""
              << AlgorithmUpload::SuccessAnswer << "\": it did not take the image" << Qt::endl;
        return ExitPedalFailed;
    }
    return ExitDone;
}

int runFirmware(CliSession& session, const Options& o, Streams s)
{
    if (o.positional != QStringList{QStringLiteral("upgrade")})
        return usageError(s, o, QStringLiteral("firmware takes one action: upgrade"));

    // A version given for the marker, checked before anything else is read.
    std::optional<int> givenVersion;
    if (o.named.contains(VersionOption)) {
        bool ok = false;
        const int n = o.named.value(VersionOption).toInt(&ok, 10);
        if (!ok || n < 0 || n > MaxFirmwareVersion)
            return usageError(s, o,
                              QStringLiteral("%1 takes a whole number 0 to %2, not \"%3\"")
                                  .arg(VersionOption)
                                  .arg(MaxFirmwareVersion)
                                  .arg(o.named.value(VersionOption)));
        givenVersion = n;
    }

    // The image: a name of the upgrade window's list, else a file.
    FirmwareUpgrade& upgrade = session.procedures().firmwareUpgrade();
    const QStringList carried = carriedFirmwareNames();
    const QString wanted = o.named.value(ImageOption, carried.first());
    QString name;
    for (const QString& c : carried) {
        if (c.compare(wanted, Qt::CaseInsensitive) == 0)
            name = c;
    }
    if (!name.isEmpty()) {
        try {
            upgrade.FirmwareSelect(name);
            upgrade.LoadFirmwareImage();
            if (givenVersion)
                upgrade.firmwareVersionNumber = *givenVersion;
        } catch (const EditorError& e) {
            s.err << "gravoc: " << e.text() << Qt::endl;
            return ExitFileProblem;
        }
    } else {
        name = wanted;
        // A file that is there is first asked for its version, which its name gives, then read.
        std::optional<int> version = firmwareVersionOfFile(wanted);
        if (o.named.contains(VersionOption))
            version = givenVersion;
        if (!version && QFileInfo::exists(wanted)) {
            s.err << "gravoc: " << wanted
                  << " gives no version number: it is the whole number that ends the image's "
                     "name, as FIRMWARE_12.bin is version 12 (at most "
                  << MaxFirmwareVersion << "). Give it with " << VersionOption
                  << " N. Nothing was sent." << Qt::endl;
            return ExitFileProblem;
        }
        const FirmwareImageRead read =
            readFirmwareImageFile(wanted, o.flags.contains(QStringLiteral("--force")));
        if (!read.refusal.isEmpty()) {
            s.err << "gravoc: " << read.refusal << Qt::endl;
            if (!QFileInfo::exists(wanted))
                s.err << "gravoc: the images carried are: " << carried.join(QStringLiteral(", "))
                      << Qt::endl;
            return ExitFileProblem;
        }
        upgrade.setImage(read.image);
        upgrade.firmwareVersionNumber = *version;
        session.log().PrintToConsole(QStringLiteral("Firmware Version: %1").arg(*version));
        session.log().PrintToConsole(
            QStringLiteral("Firmware num of bytes: %1").arg(read.image.size()));
    }
    // A stand-in is not firmware at all: a pedal given it is left without working firmware.
    const bool standIn = isStandInImage(upgrade.image());
    if (standIn && !standInAllowed(session, o)) {
        const QString text =
            PedalMessages::firmwareStandInNotSent(name, PedalMessages::FrontEnd::CommandLine);
        session.log().PrintToConsole(text);
        s.err << "gravoc: " << text << Qt::endl;
        return ExitFileProblem;
    }

    // From here on an interruption waits for the frame under way (or the block of the check),
    // and a closed pipe on the output does not end the program with the flash half written.
    ignoreClosedPipes();
    session.holdInterruptions(true);
    upgrade.setStopRequest([] { return Interruptions::received() != 0; });
    upgrade.verify = !o.flags.contains(QStringLiteral("--no-verify"));
    upgrade.fast = o.flags.contains(QStringLiteral("--fast"));
    if (const int code = session.connect(o.serialNumber, o.driver.extraPorts, true))
        return interruptedCode(code);
    ProcedureOutcome outcome;
    {
        std::optional<UpgradeProgress> progress;
        if (!o.quiet)
            progress.emplace(upgrade, session.pacer(), s);
        outcome = session.procedures().runFirmwareUpgrade(true);
    }
    upgrade.setStopRequest({});
    session.holdInterruptions(false);
    if (Interruptions::received()) {
        s.err << "gravoc: " << interruptedText(upgrade) << Qt::endl;
        session.markInterruptionTold();
        return Interruptions::exitCode();
    }
    // Whatever the upgrade told the user has gone to standard error through the prompts.
    if (upgrade.lastOutcome().result == FirmwareUpgrade::Result::NotStarted) {
        session.finish(outcome);
        return ExitNotStarted;
    }
    if (!outcome.done())
        return session.finish(outcome);
    const int chunks = upgrade.protocol().chunkCount;
    // Only a flash read back as written counts as checked (--no-verify leaves the check out).
    const bool checked = upgrade.lastOutcome().checked;
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("image"), name},
                                 {QStringLiteral("bytes"), int(upgrade.image().size())},
                                 {QStringLiteral("version"), upgrade.firmwareVersionNumber},
                                 {QStringLiteral("chunks"), chunks},
                                 {QStringLiteral("checked"), checked}});
    else if (!o.quiet)
        s.out << "Firmware upgraded: " << name << " (" << upgrade.image().size()
              << " bytes, version " << upgrade.firmwareVersionNumber << ")"
              << (checked ? "" : "; the flash was not checked (--no-verify)") << Qt::endl;
    return ExitDone;
}

} // namespace gravoc::cli
