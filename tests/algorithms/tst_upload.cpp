/*
 * Tests the algorithm upload: the confirmation and the second question, the single write of the
 * decoded image, the wait for the pedal's answer and how that answer is shown. It also covers the
 * refusals for an oversize, damaged or empty image, a missing resource, no chosen effect and
 * clicks made while busy. The Connected fixture connects to one simulated pedal, selects the
 * shipped effect and records where the log stood, so each test compares only the lines the upload
 * added. Time runs on the pacer's manual clock, and onIdle hooks act at the points where the
 * editor waits.
 */
#include "EditorFixture.h"
#include "algorithms/AlgorithmUpload.h"
#include "widgets/WrapButton.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace gravoc;
using test::EditorFixture;

namespace {

const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};
// Log line expected for each click refused while the upload waits.
const QString Busy = QStringLiteral("Busy: still waiting for the pedal, the click was ignored");
// Message expected when the pedal stays silent for the whole answer timeout.
const QString NoAnswer =
    QStringLiteral("No answer from the pedal to the algorithm upload within 20 seconds.");

// The editor connected to one simulated pedal, with the shipped effect selected.
struct Connected : EditorFixture {
    Connected() : EditorFixture({Pedal})
    {
        // Connects through the menu as a user would, so the connection and link are open before
        // any upload.
        main().ui().menuConnect->trigger();
        effects.selectedEffectName = QStringLiteral("Gravoc MK3 0004");
        // Recorded after the connect so newLogLines leaves out the connect's own log.
        logBefore = log.lineCount();
    }
    PedalSimulator& pedal() { return EditorFixture::pedal(Pedal.serialNumber); }
    QStringList newLogLines() const { return log.lines().mid(logBefore); }
    // The clock only moves while the editor waits, so the real timer never fires: fire it by
    // hand every 5 seconds of the manual clock while it is enabled, noting the label each time.
    void driveUploadTimer()
    {
        // Replaces any earlier onIdle hook; nextTick must already be set, which uploadWithYes
        // does.
        pacer.onIdle = [this] {
            if (main().ui().UploadCheckTimer->isActive() && pacer.clock >= nextTick) {
                // Advancing by one interval rather than to the clock keeps the ticks on a fixed
                // 5-second grid even when the clock overshoots.
                nextTick += main().ui().UploadCheckTimer->interval();
                main().algorithms().UploadCheckTimerTimer();
                labelsSeen.append(main().ui().lblStatus->text());
            }
        };
    }
    void uploadWithYes()
    {
        // Queued before the click so the confirmation question finds its Yes.
        prompts.answers.enqueue(true);
        // The first manual tick falls one timer interval after the click.
        nextTick = pacer.clock + main().ui().UploadCheckTimer->interval();
        main().ui().btnUpload->click();
    }

    qsizetype logBefore = 0;
    // Clock time, in ms, at which the next manual timer tick is due.
    double nextTick = 0;
    // Status label text after each manual tick.
    QStringList labelsSeen;
};

} // namespace

class TestUpload : public QObject {
    Q_OBJECT

private slots:
    void answeringNoDoesNothing()
    {
        Connected e;
        // No answer is queued, so the confirmation gets No.
        e.main().ui().btnUpload->click();
        QCOMPARE(e.prompts.questions, QStringList{"Upload the selected algorithm?"});
        QVERIFY(e.pedal().received().isEmpty());
        QVERIFY(e.newLogLines().isEmpty());
        // The line still says what the connect did.
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Status: Connected"));
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
    }

    void theImageGoesOutInOneWriteAndTheAnswerIsShown_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("splitAfter"); // -1: the whole answer at once
        QTest::addColumn<int>("gapMs");      // between the two parts
        QTest::addColumn<QStringList>("shown");
        // "Upload successful" is exactly 17 bytes, so the 17-byte cut drops its CR LF; shorter
        // answers keep them, escaped.
        QTest::newRow("the pedal's own answer")
            << QByteArray("Upload successful\r\n") << -1 << 0 << QStringList{"Upload successful"};
        QTest::newRow("20 bytes: the first 17")
            << QByteArray("ABCDEFGHIJKLMNOPQRST") << -1 << 0 << QStringList{"ABCDEFGHIJKLMNOPQ"};
        QTest::newRow("short, with CR LF")
            << QByteArray("OK\r\n") << -1 << 0 << QStringList{"OK<0D><0A>"};
        // Control bytes and DEL are shown as two hex digits in angle brackets, while byte E9 shows
        // as Latin-1 é.
        QTest::newRow("control and 8-bit bytes")
            << QByteArray("\x00\x7F\xE9!", 4) << -1 << 0 << QStringList{"<00><7F>\u00E9!"};
        // The read after the first part finds nothing and ends the upload; the rest stays queued.
        QTest::newRow("in two parts, the second late")
            << QByteArray("Upload successful\r\n") << 6 << 400 << QStringList{"Upload"};
        // The second part comes between two reads: it is read behind the first.
        QTest::newRow("in two parts, the second a moment later")
            << QByteArray("Upload successful\r\n") << 6 << 2
            << QStringList{"Upload", "Upload successful"};
        // Each read shows everything received so far, not only the new part.
        QTest::newRow("a short answer in two parts")
            << QByteArray("OK\r\n") << 1 << 2 << QStringList{"O", "OK<0D><0A>"};
    }
    void theImageGoesOutInOneWriteAndTheAnswerIsShown()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, splitAfter);
        QFETCH(int, gapMs);
        QFETCH(QStringList, shown);
        Connected e;
        // Faults are set before the click, since the simulated pedal answers the image while the
        // click is still running.
        e.pedal().faults().uploadAnswer = answer;
        e.pedal().faults().splitAfter = splitAfter;
        e.pedal().faults().splitGapMs = gapMs;
        e.uploadWithYes();

        // The image is the first line of the shipped resource, and the pedal must receive exactly
        // its hex decoding.
        const QString image = e.effects.resourceLines.value(0);
        QCOMPARE(e.pedal().messages(), QList<QByteArray>{QByteArray::fromHex(image.toLatin1())});
        QCOMPARE(e.pedal().messages().first().size(), 5024);
        QVERIFY(e.pedal().messages().first().startsWith("\x00\x13\xA0"));
        // Logged in order: resource name, decoded size, the hex text, the byte count, then the
        // write, followed by one line per read.
        QStringList log{"resource name: Gravoc_MK3_0004", "size: 5024", "filecontent: " + image,
                        "num of bytes: 5024", "write to device"};
        for (const QString& text : shown)
            log.append("received: " + text);
        QCOMPARE(e.newLogLines(), log);
        // The label keeps the last answer read.
        QCOMPARE(e.main().ui().lblStatus->text(), shown.last());
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
        QVERIFY(e.prompts.messages.isEmpty());
        // The connection is released when the upload ends.
        QVERIFY(!e.connection.isBusy());
    }

    void bytesLeftFromAnEarlierExchangeAreNotTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("stale");
        QTest::newRow("the tail of a late record") << QByteArray("18\r\n0");
        QTest::newRow("a late answer to an earlier upload") << QByteArray("Upload failed\r\n");
    }
    void bytesLeftFromAnEarlierExchangeAreNotTheAnswer()
    {
        QFETCH(QByteArray, stale);
        Connected e;
        e.pedal().send(stale); // waiting in the receive queue before the image goes out
        e.uploadWithYes();
        // The stale bytes are dropped before the image goes out, so only the real answer is read
        // and shown.
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Upload successful"));
        QCOMPARE(e.newLogLines().filter(QStringLiteral("received: ")),
                 QStringList{"received: Upload successful"});
        QVERIFY(e.newLogLines().contains(
            QStringLiteral("Dropped %1 bytes the pedal sent before this exchange")
                .arg(stale.size())));
        // Nothing is left in the receive queue after the answer.
        QCOMPARE(e.pedal().available(), 0);
    }

    void anImageThatDoesNotFitTheTransmitBufferIsRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sent");
        // The limit is 65536 bytes, the whole transmit buffer in one write.
        QTest::newRow("64 KiB fits") << 65'536 << true;
        QTest::newRow("one byte more") << 65'537 << false;
        QTest::newRow("70000 bytes") << 70'000 << false;
    }
    void anImageThatDoesNotFitTheTransmitBufferIsRefused()
    {
        QFETCH(int, size);
        QFETCH(bool, sent);
        Connected e;
        QByteArray bytes(size, '\x5A');
        // The first three bytes hold the size, most significant byte first; for 65536 that is 01
        // 00 00.
        bytes[0] = char(size >> 16);
        bytes[1] = char(size >> 8);
        bytes[2] = char(size);
        // Upper-case hex text, two characters per byte, as a resource line holds it.
        const QString text = QString::fromLatin1(bytes.toHex().toUpper());
        AlgorithmUpload upload(e.connection, e.link, e.log, e.prompts);
        // send returns whether the image went out; the size is logged first in both cases.
        QCOMPARE(upload.send({QStringLiteral("BIG_IMAGE"), text}), sent);
        QCOMPARE(e.newLogLines().first(), QStringLiteral("size: %1").arg(size));
        if (!sent) {
            const QString message =
                QStringLiteral("The algorithm image BIG_IMAGE is too large: %1 bytes, but at most "
                               "65536 go out in one write. Nothing was sent.")
                    .arg(size);
            QCOMPARE(e.prompts.messages, QStringList{message});
            QCOMPARE(e.log.lastLine(), message);
            QVERIFY(e.pedal().received().isEmpty());
            return;
        }
        // The pedal takes the image whole and answers it.
        QVERIFY(e.prompts.messages.isEmpty());
        QCOMPARE(e.pedal().messages().size(), 1);
        QVERIFY(e.pedal().messages().first() == bytes);
        // With send called directly, waitForAnswer and readAnswer are called by hand to finish the
        // exchange.
        QCOMPARE(upload.waitForAnswer(), WaitOutcome::Received);
        QString shown;
        upload.readAnswer([&shown](const QString& answer) { shown = answer; });
        QCOMPARE(shown, QStringLiteral("Upload successful"));
    }

    void anAnswerAfterUploadFailedReplacesIt()
    {
        Connected e;
        // A 7000 ms delay outlasts the first 5-second tick, so the timer shows Upload Failed once
        // before the answer arrives and replaces it.
        e.pedal().faults().replyDelayMs = 7000;
        e.driveUploadTimer();
        e.uploadWithYes();
        QCOMPARE(e.labelsSeen, QStringList{"Upload Failed"});
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Upload successful"));
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void waitsThatEndWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("timerRuns");
        // Silence waits the full timeout, then reports NoAnswer and stops the timer.
        QTest::newRow("silence") << "silence" << QStringList{NoAnswer} << "Upload Failed" << false;
        // The timer goes on and turns the label to "Upload Failed".
        QTest::newRow("failed queue query")
            << "queue" << QStringList{"FT_GetQueueStatus - General IO error..."} << "Uploading..."
            << true;
        // Closing the editor ends the wait quietly: no message, and the label and timer stay as
        // they were.
        QTest::newRow("editor closing") << "close" << QStringList{} << "Uploading..." << true;
    }
    void waitsThatEndWithoutAnAnswer()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        QFETCH(QString, label);
        QFETCH(bool, timerRuns);
        Connected e;
        e.pedal().faults().noAnswer = true;
        // The failure is armed only on the first idle after the write, so exactly one queue query
        // fails.
        if (how == "queue")
            e.pacer.onIdle = [&e, armed = false]() mutable {
                // the queue query of the wait, after the image went out
                if (!std::exchange(armed, true))
                    e.driver.failNext(SimulatedDriver::Call::QueueStatus, FT_IO_ERROR);
            };
        // Closes the main window at the first point where the editor waits.
        if (how == "close")
            e.pacer.onIdle = [&e] { e.main().close(); };
        const double start = e.pacer.clock;
        e.uploadWithYes();
        const double waited = e.pacer.clock - start;
        QCOMPARE(e.pedal().messages().size(), 1);
        QCOMPARE(e.prompts.messages, messages);
        QCOMPARE(e.main().ui().lblStatus->text(), label);
        QCOMPARE(e.main().ui().UploadCheckTimer->isActive(), timerRuns);
        // Only silence logs past the write; the other two ways stop right after it.
        QCOMPARE(e.newLogLines().last(), how == "silence" ? NoAnswer : "write to device");
        if (how == "silence")
            QVERIFY(waited >= AlgorithmUpload::AnswerTimeoutMs && waited < 20'100);
        else
            QVERIFY(waited < 10);
        QVERIFY(!e.connection.isBusy());
    }

    void withNoEffectChosenNothingIsAskedOrSent()
    {
        Connected e;
        e.effects.selectedEffectName.clear(); // no effect clicked yet
        // Started first to check that the refusal also stops a running timer.
        e.main().ui().UploadCheckTimer->start();
        e.uploadWithYes();
        // The effect check comes before the confirmation, so no question is asked.
        QCOMPARE(e.prompts.messages, QStringList{"Choose an effect in the list first."});
        QVERIFY(e.prompts.questions.isEmpty());
        QVERIFY(e.pedal().received().isEmpty());
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
        QVERIFY(!e.connection.isBusy());
    }

    // Nothing went out, so there is no answer to wait for: the label says so at once.
    void aMissingResourceStopsBeforeSendingAsFailed()
    {
        Connected e;
        e.effects.selectedEffectName = QStringLiteral("No Such Effect");
        e.uploadWithYes();
        QCOMPARE(e.prompts.messages, QStringList{"Resource No_Such_Effect not found"});
        // Only the resource name is logged before the load fails.
        QCOMPARE(e.newLogLines(), QStringList{"resource name: No_Such_Effect"});
        QVERIFY(e.pedal().received().isEmpty());
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Upload Failed"));
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
        QVERIFY(!e.connection.isBusy());
    }

    // Every question comes before the wait: while one is open the editor is not waiting for the
    // pedal (no busy status line, no disabled commands) and the 5-second timer does not run, so
    // it cannot say "Upload Failed" behind the question. The timer runs from the image's write
    // to the answer.
    void theWaitStartsOnlyWhenTheImageGoesOut_data()
    {
        QTest::addColumn<QList<bool>>("answers"); // to the confirmation, then the stand-in question
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("status"); // afterwards
        QTest::newRow("No to the upload") << QList<bool>{false} << 1 << "Status: Connected";
        QTest::newRow("No to the stand-in") << QList<bool>{true, false} << 2 << "Status: Connected";
        QTest::newRow("Yes to both") << QList<bool>{true, true} << 2 << "Upload successful";
    }
    void theWaitStartsOnlyWhenTheImageGoesOut()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(QString, status);
        Connected e;
        e.context.standInAllowed = false; // a pedal that is not simulated
        e.pedal().faults().replyDelayMs = 300;
        for (bool a : answers)
            e.prompts.answers.enqueue(a);
        QStringList behindQuestions;
        // Records label, busy flag, timer state and btnRequest state at each question as text like
        // "Status: Connected|0|0|1".
        e.prompts.onQuestion = [&](const QString&) {
            TformMain& m = e.main();
            behindQuestions.append(QStringLiteral("%1|%2|%3|%4")
                                       .arg(m.ui().lblStatus->text())
                                       .arg(e.connection.isBusy())
                                       .arg(m.ui().UploadCheckTimer->isActive())
                                       .arg(m.ui().btnRequest->isEnabled()));
        };
        bool timerRanDuringTheWait = false;
        // Notes whether the timer was ever active while the editor waited.
        e.pacer.onIdle = [&] { timerRanDuringTheWait |= e.main().ui().UploadCheckTimer->isActive(); };
        e.main().ui().btnUpload->click();

        QCOMPARE(e.prompts.questions.size(), questions);
        // Each question must have seen the connected label, no busy connection, no running timer
        // and btnRequest enabled.
        QCOMPARE(behindQuestions,
                 QStringList(questions, QStringLiteral("Status: Connected|0|0|1")));
        QCOMPARE(e.main().ui().lblStatus->text(), status);
        // Only Yes to both questions sends the image.
        const bool sent = answers.size() == 2 && answers.last();
        QCOMPARE(!e.pedal().received().isEmpty(), sent);
        QCOMPARE(timerRanDuringTheWait, sent);
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
        QVERIFY(!e.connection.isBusy());
    }

    // On a real device the stand-in algorithm goes out only when the user says so; the question
    // says why, and No sends nothing.
    void aStandInIsUploadedToARealDeviceOnlyWhenTheUserSaysSo_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("sent");
        QTest::newRow("real device, No") << false << false << 2 << false;
        QTest::newRow("real device, Yes") << false << true << 2 << true;
        // With standInAllowed set only the confirmation is asked, so the queued No is never used
        // and the image goes out.
        QTest::newRow("simulated or --allow-stand-in") << true << false << 1 << true;
    }
    void aStandInIsUploadedToARealDeviceOnlyWhenTheUserSaysSo()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, sent);
        Connected e;
        e.context.standInAllowed = allowed;
        e.prompts.answers.enqueue(true); // "Upload the selected algorithm?"
        e.prompts.answers.enqueue(answer);
        e.main().ui().btnUpload->click();
        QCOMPARE(e.prompts.questions.size(), questions);
        if (questions == 2) {
            QVERIFY(e.prompts.questions.last().contains(QStringLiteral("is a stand-in")));
            QVERIFY(e.prompts.questions.last().contains(QStringLiteral("loud noise")));
        }
        QCOMPARE(!e.pedal().received().isEmpty(), sent);
        if (!sent) {
            QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
            // A refusal at the second question is the last log line.
            QCOMPARE(e.newLogLines().last(),
                     QStringLiteral("Upload cancelled: the algorithm image Gravoc_MK3_0004 is a "
                                    "stand-in."));
        }
        QVERIFY(!e.connection.isBusy());
    }

    void clicksDuringTheWaitAreRefused()
    {
        Connected e;
        e.pedal().faults().replyDelayMs = 500;
        bool clicked = false;
        bool disabledDuring = false;
        // Acts once, at the first idle while the label reads Uploading..., that is, during the
        // wait for the answer.
        e.pacer.onIdle = [&] {
            if (clicked || e.main().ui().lblStatus->text() != QStringLiteral("Uploading..."))
                return;
            clicked = true;
            // Both buttons must be disabled while the wait runs.
            disabledDuring = !e.main().ui().btnUpload->isEnabled() && !e.main().ui().btnRequest->isEnabled();
            e.prompts.answers.enqueue(true);
            e.main().ui().btnUpload->click(); // disabled: nothing happens
            // Calling the handlers directly gets past the disabled buttons; each must be refused
            // by the busy check and log Busy.
            e.main().algorithms().btnUploadClick();   // reached in code: refused before any question
            e.main().connection().btnRequestClick();
        };
        e.uploadWithYes();
        QVERIFY(clicked);
        QVERIFY(disabledDuring);
        QCOMPARE(e.pedal().messages().size(), 1);
        QCOMPARE(e.newLogLines().count(Busy), 2);
        // The refused upload asked no confirmation, so the Yes queued for it stays unused.
        QCOMPARE(e.prompts.questions.size(), 1);
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Upload successful"));
        // The button is enabled again once the answer has arrived.
        QVERIFY(e.main().ui().btnUpload->isEnabled());
    }

    void aDamagedImageIsRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("badCharacter"); // from 1; 0: the image is sound; -1: no byte
        // Five characters: the first four decode to two bytes, the lone fifth is dropped, and the
        // image still counts as sound.
        QTest::newRow("odd length, lower case: the last digit stays behind")
            << "00a1f" << QByteArray("\x00\xA1", 2) << 0;
        QTest::newRow("a letter that is not hex") << "0013A0G0" << QByteArray() << 7;
        // Positions count from 1, so the space at index 2 is character 3.
        QTest::newRow("a space") << "00 13A0" << QByteArray() << 3;
        QTest::newRow("a trailing odd character") << "0013A0x" << QByteArray() << 7;
        // Empty text and a single digit both decode to no byte and are reported as empty.
        QTest::newRow("empty") << "" << QByteArray() << -1;
        QTest::newRow("a single digit") << "0" << QByteArray() << -1;
    }
    void aDamagedImageIsRefusedBeforeAnythingIsSent()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        QFETCH(int, badCharacter);
        Connected e;
        // A byte left in the transmit buffer must not go out, whether the image is refused or
        // shorter.
        e.link.TxBuffer()[0] = 0x5A; // what an earlier message left behind
        AlgorithmUpload upload(e.connection, e.link, e.log, e.prompts);
        QCOMPARE(upload.send({QStringLiteral("TEST_IMAGE"), text}), badCharacter == 0);
        QCOMPARE(e.pedal().received(), sent);
        if (badCharacter == 0) {
            QVERIFY(e.prompts.messages.isEmpty());
            return;
        }
        const QString message =
            badCharacter < 0
                ? QStringLiteral("The algorithm image TEST_IMAGE is empty. Nothing was sent.")
                : QStringLiteral("The algorithm image TEST_IMAGE is damaged: character %1 is not "
                                 "a hex digit. Nothing was sent.")
                      .arg(badCharacter);
        QCOMPARE(e.prompts.messages, QStringList{message});
        QCOMPARE(e.log.lastLine(), message);
    }

    void aDamagedImageEndsTheUploadAsFailed()
    {
        Connected e;
        // F is a hex digit and i is not, hence character 2.
        e.effects.selectedEffectName = QStringLiteral("ThreeLines"); // a test resource: "First"
        e.uploadWithYes();
        QCOMPARE(e.prompts.messages,
                 QStringList{"The algorithm image ThreeLines is damaged: character 2 is not a hex "
                             "digit. Nothing was sent."});
        QVERIFY(e.pedal().received().isEmpty());
        // A damaged image ends as Upload Failed, like a missing resource.
        QCOMPARE(e.main().ui().lblStatus->text(), QStringLiteral("Upload Failed"));
        QVERIFY(!e.main().ui().UploadCheckTimer->isActive());
    }
};

QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
