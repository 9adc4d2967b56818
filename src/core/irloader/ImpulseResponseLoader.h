#pragma once

#include <QString>

namespace gravoc {

class DebugLog;
class EffectLibrary;
class Prompts;

// Loading an impulse response from a WAV file into the image of the selected IR-loader
// algorithm: the file's header and samples are read and logged, the samples converted to the
// pedal's IR words and written over the IR region of the algorithm image. The prepared image is
// kept; nothing is sent to the pedal.
//
// The log holds the file's size and its first bytes, not the whole file, and the same for the
// samples.
//
// A file that cannot be used (not a regular file, too large, chunks that cannot be followed, no
// "fmt " chunk, samples that are not integer PCM, more than one channel, no sample rate, a bit
// depth other than 24 or 32, too few samples), or no IR-loader algorithm chosen, gets a message
// that names the file and what is wrong; the prepared image stays as it was.
class ImpulseResponseLoader {
public:
    static constexpr const char* DialogFilter = "Wave Files (*.wav)";
    // How many bytes of the file, and of its samples, the log shows.
    static constexpr qsizetype LoggedBytes = 96;
    // The largest file that is read: far more than the longest impulse response the pedal
    // holds (912 samples) with any header.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    ImpulseResponseLoader(DebugLog& log, Prompts& prompts, EffectLibrary& effects);

    // Reads the file at path and, when it fits the selected algorithm, replaces irAlgorithmText
    // with the prepared image and shows the summary. Returns whether it did. A file that cannot
    // be read raises an EditorError.
    bool load(const QString& path, QString& irAlgorithmText);

private:
    void refuse(const QString& fileName, const QString& reason);

    DebugLog& m_log;
    Prompts& m_prompts;
    EffectLibrary& m_effects;
};

} // namespace gravoc
