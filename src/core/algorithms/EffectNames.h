#pragma once

#include <QString>
#include <QStringList>

namespace gravoc {

class DebugLog;
class EffectLibrary;
class ParameterSet;

// The effects the editor carries, by name as the effect list gives them.
QStringList effectNames(EffectLibrary& effects);
// The effect named (without regard to case), or else the one whose name ends in the effect
// number as four decimal digits ("Gravoc MK3 0004" is effect 4). Empty when there is none.
QString findEffect(const QStringList& names, const QString& named, int effectNumber);
// "effect 4 (Gravoc MK3 0004)", or "effect 4" for one the editor does not carry.
QString effectText(const QStringList& names, int number);
// Takes the parameter addresses of `effect` from its algorithm header, as the settings window
// does when it opens. False, with the reason in `why`, when the effect or its header cannot be
// read.
bool readEffectAddresses(EffectLibrary& effects, const QString& effect, ParameterSet& parameters,
                         DebugLog& log, QString* why);

} // namespace gravoc
