#pragma once

#include <QString>

namespace gravoc {

// Which of the pedal's values a message of the editor may set, and why the others are not sent.
// One rule for every path that sends values: a turn of a dial, a preset, a pasted line, a
// compare, Undo, a restore (from a file, the pedal's history or the kept settings), and gravoc's
// set, preset load and restore.
//
// - Sent: the seven level dials and the Wave II pitch list, which the settings window sends as
//   they change.
// - Locked: Dry, Sub Mix, -1 OCT and -2 OCT. The settings window keeps them from being turned
//   until Settings > "Enable All Parameters" is ticked, and no other path sends them either
//   (gravoc: --all-parameters).
// - PedalsOwn: Low Pass, High Pass, Attack, Balance, Wave and Split. They have addresses in the
//   effect's header, but the pedal sets them itself and the settings window only shows them: a
//   message to one of them is one the pedal was never known to take, so none is sent.
// - NoMessage: Range, which has no address at all (and Control III's assignment, which the
//   window only ever sends as "Not Assigned").
enum class MessageRule { Sent, Locked, PedalsOwn, NoMessage };

MessageRule messageRule(int index, bool allParametersEnabled);

// True for the parameters a control of the settings window sends to the pedal as it changes.
bool isLiveParameter(int index);
// True for the four live parameters kept locked until "Enable All Parameters" is ticked.
bool isUnlockableParameter(int index);

// Why a value was not sent, in a few words for a status line: "locked", "set on the pedal",
// "no message sets it". Empty for Sent.
QString notSentReason(MessageRule rule);
// What the player can do about it, as the editor says it; empty when nothing can be done but on
// the pedal itself.
QString notSentAdvice(MessageRule rule);

} // namespace gravoc
