#pragma once

#include "cli/CliCommand.h"
#include "firmware/BootloaderProtocol.h"

#include <QObject>
#include <QString>

namespace gravoc {
class FirmwareUpgrade;
class Pacer;
} // namespace gravoc

namespace gravoc::cli {

// Shows a firmware upgrade's progress on standard error as it runs. On a terminal the writing of
// the chunks is one line rewritten in place, with the percentage and the time left; elsewhere (a
// file, a pipe) every step is a plain line, and the writing one line per tenth of the chunks.
// The time left is the time the chunks written so far took, scaled to the chunks still to go.
class UpgradeProgress {
public:
    UpgradeProgress(FirmwareUpgrade& upgrade, Pacer& pacer, Streams s);
    UpgradeProgress(const UpgradeProgress&) = delete;
    UpgradeProgress& operator=(const UpgradeProgress&) = delete;

    // "Writing the firmware: 47% (97 of 206 chunks), 6 s left", for `position` chunks written of
    // `maximum`, or while `checking` "Checking the flash: 47% (97 of 207 blocks), ..."; the time
    // is left out while it is not known. Public for the tests.
    static QString chunkText(int position, int maximum, double msLeft, bool checking = false);

private:
    void stepStarted(BootloaderStep step);
    void chunkWritten(int position);
    void stepFinished();
    // Ends the line rewritten in place, if one is open.
    void endLine();
    void writeLine(const QString& text);

    Pacer& m_pacer;
    Streams m_s;
    // Its connections end with it.
    QObject m_receiver;
    int m_maximum = 0;
    bool m_checking = false;
    double m_startMs = 0;
    int m_shownTenth = -1;
    QString m_inPlace; // the text of the line being rewritten, empty when none is open
};

} // namespace gravoc::cli
