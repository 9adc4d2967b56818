#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace gravoc {

class Prompts;

// The pedal algorithms the editor carries: the effect list and one algorithm image per effect,
// embedded as named resources and found by name without regard to case.
class EffectLibrary {
public:
    // The resource that lists the effects, one name per line.
    static constexpr const char* EffectListResource = "octave";

    explicit EffectLibrary(Prompts& prompts);

    // Loads the named resource as text lines into resourceLines. A missing resource raises an
    // EditorError "Resource <name> not found" and leaves resourceLines as it was.
    void LoadResourceLines(const QString& name);

    // The resource name of an effect's algorithm image: spaces and "-" become "_", "+" becomes
    // "plus" and an upper-case "X" becomes "mult".
    static QString ResourceNameForEffect(const QString& effectName);
    // One byte per pair of hex digits; a trailing single digit is ignored. A pair that is not
    // hex raises an EditorError.
    static QByteArray HexToByteArray(const QString& hexText);

    // The lines of the resource loaded last.
    QStringList resourceLines;
    // The effect the user clicked last; empty until the first click.
    QString selectedEffectName;

private:
    Prompts& m_prompts;
};

} // namespace gravoc
