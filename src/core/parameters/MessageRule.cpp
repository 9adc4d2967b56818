/*
 * Sorts a parameter index into a MessageRule and turns the rule into the status-line words and
 * advice the editor shows. messageRule applies its tests in a fixed order, so each index yields
 * exactly one rule.
 */
#include "parameters/MessageRule.h"

#include "parameters/ParameterModel.h"

namespace gravoc {

bool isLiveParameter(int index)
{
    // Eight indexes are live; every other index in range falls to PedalsOwn in messageRule.
    switch (index) {
    case 0:  // paramDry
    case 1:  // paramSubMix
    case 2:  // paramMinus1Oct
    case 3:  // paramMinus2Oct
    case 11: // paramInputLevel
    case 12: // paramWaveClip
    case 13: // paramWave2Level
    case 14: // paramWave2Pitch
        return true;
    default:
        return false;
    }
}

bool isUnlockableParameter(int index)
{
    return index >= 0 && index <= 3; // paramDry, paramSubMix, paramMinus1Oct, paramMinus2Oct
}

MessageRule messageRule(int index, bool allParametersEnabled)
{
    // An index out of range, or one whose info has no header group, gives NoMessage before the
    // live test is made.
    if (index < 0 || index >= ParameterCount || ParameterSet::info(index).headerGroup < 0)
        return MessageRule::NoMessage;
    if (!isLiveParameter(index))
        return MessageRule::PedalsOwn;
    // Index 0 gives Locked when allParametersEnabled is false and Sent when it is true; index 12
    // is Sent either way.
    if (isUnlockableParameter(index) && !allParametersEnabled)
        return MessageRule::Locked;
    return MessageRule::Sent;
}

QString notSentReason(MessageRule rule)
{
    switch (rule) {
    case MessageRule::Sent:
        return {};
    case MessageRule::Locked:
        return QStringLiteral("locked");
    case MessageRule::PedalsOwn:
        return QStringLiteral("set on the pedal");
    case MessageRule::NoMessage:
        return QStringLiteral("no message sets it");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

QString notSentAdvice(MessageRule rule)
{
    switch (rule) {
    case MessageRule::Locked:
        return QStringLiteral("tick Settings > Enable All Parameters to send it");
    case MessageRule::PedalsOwn:
    case MessageRule::NoMessage:
        return QStringLiteral("set it on the pedal itself");
    case MessageRule::Sent:
        break;
    }
    return {};
}

} // namespace gravoc
