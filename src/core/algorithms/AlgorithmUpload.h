#pragma once

#include "device/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace gravoc {

class DebugLog;
class DeviceLink;
class EffectLibrary;
class Prompts;

// Sends an algorithm image to the pedal and reads the pedal's answer.
//
// The image is the hex text of line 0 of an algorithm resource; it goes out byte for byte, in a
// single write, with nothing added: its own first three bytes carry its length. The pedal answers
// with a short text ("Upload successful" followed by CR LF). The caller holds the exchange with the
// pedal for the whole upload and shows the outcome; this class does the talking and the logging.
class AlgorithmUpload {
public:
    // How long the pedal may take to answer an image: it stores the algorithm before answering.
    static constexpr int AnswerTimeoutMs = 20'000;
    // The pedal's whole answer when it has taken the image, without its line end.
    static constexpr const char* SuccessAnswer = "Upload successful";
    // How many bytes of an answer the main window shows.
    static constexpr int ShownAnswerBytes = 17;
    // How many bytes of an answer a message quotes at most.
    static constexpr int QuotedAnswerBytes = 256;

    struct Image {
        QString resourceName;
        QString text; // hex digits, two per byte, high nibble first
    };

    AlgorithmUpload(Connection& connection, DeviceLink& link, DebugLog& log, Prompts& prompts);

    // The image of the effect selected in the effect list. A missing resource raises the
    // EditorError of the effect library; a resource without lines gives an empty text.
    Image loadSelectedImage(EffectLibrary& effects);

    // Why the image cannot go out (empty, anything but hex digits, larger than the transmit
    // buffer), or an empty text when it can.
    static QString refusal(const Image& image);

    // Logs the image's size and content, empties the receive queue, converts the image into the
    // transmit buffer and hands it to the driver in one write. An image with a refusal is not
    // sent: the user is told, and the result is false.
    bool send(const Image& image);

    // Waits until the first byte of the answer is waiting, at most AnswerTimeoutMs. A wait that
    // times out is reported to the user here; a failed queue query has been reported by the
    // device link; a wait cancelled because the editor is closing
    // needs no word.
    WaitOutcome waitForAnswer();

    // Reads the answer until a read finds nothing waiting (or Connection::ReadTimeoutMs passes).
    // After each read the answer so far is logged as "received: " and its text, which onAnswer
    // gets. False when the pedal went away during the reads (the log says so). The whole answer
    // is in answer() afterwards.
    bool readAnswer(const std::function<void(const QString&)>& onAnswer);
    const QByteArray& answer() const { return m_answer; }

    // Whether an answer says that the pedal took the image: SuccessAnswer and nothing else but
    // the line end (CR, LF). An answer that only begins so ("Upload successfully failed") is not.
    static bool isSuccess(const QByteArray& answer);

    // The first `limit` bytes of an answer as text: printable bytes as Latin-1 characters,
    // control bytes (below 0x20, and 0x7F) as "<HH>" in upper-case hex.
    static QString answerText(const std::uint8_t* bytes, qsizetype count,
                              qsizetype limit = ShownAnswerBytes);

    // The position (from 0) of the first character that is not a hex digit, or -1.
    static qsizetype firstNonHexDigit(QStringView text);

private:
    // Its waits end at once when the editor closes.
    Connection& m_connection;
    DeviceLink& m_link;
    DebugLog& m_log;
    Prompts& m_prompts;
    QByteArray m_answer;
};

} // namespace gravoc
