#pragma once

#include <QString>
#include <QStringList>

#include <memory>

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

// The parameter addresses of effect number `effectNumber`, read aside from its algorithm header
// without a word to any log: for a backup or a kept state, whose effect may not be the one open.
// Nothing when the editor does not carry the effect (`why` empty) or its header cannot be read
// (`why` says so).
std::unique_ptr<ParameterSet> effectAddressesAside(EffectLibrary& effects, int effectNumber,
                                                   QString* why);

} // namespace gravoc
