#pragma once

#include "presets/PresetFiles.h"

#include <QString>

namespace gravoc {

// A preset as one line of text that a player can paste into a message, and back: the fifteen
// values in parameter order, each as the settings window names its parameter and in the player's
// units (PlayerValues), after a tag that says what the line is and the version of its form:
//   gravoc-preset v1: Dry=512; Sub Mix=0; -1 OCT=1023; -2 OCT=0; Wave=on; Low Pass=24;
//   High Pass=16; Attack=12; Balance=off; Split=off; Range=3; Input Level=512; Wave Clip=0;
//   Wave II Level=0; Wave II Pitch=+1
// (one line). A level is 0 to 1023, a step 0 to its top, a switch "on" or "off", the pitch -12
// to +12 semitones; "unset" is a value the pedal or the editor has not set yet (0).
//
// A value the parameter can hold that has no player's form (a level between two steps, say) is
// written as its device value: "0x" and 8 hex digits ("Dry=0x00001000"), read back as hex. A bare
// run of 8 hex digits, as lines of the first editors wrote such values, reads two ways ("00001000"
// as a level of 1000, or as the device value 0x1000) and is refused, naming the parameter.
inline constexpr const char* PresetTextTag = "gravoc-preset";
inline constexpr int PresetTextVersion = 1;
// No preset line is longer than this: a longer text is refused before it is read.
inline constexpr int MaxPresetTextLength = 1000;

// The line of those values: each value in the first form that reads back as exactly that value.
// A value that is none of its parameter's (isPossibleValue) cannot travel as text: then the line
// is empty and `refusal` (when given) names each such parameter and what it holds.
QString presetTextLine(const PresetValues& values, QString* refusal = nullptr);

// The values of a pasted text, or why it is refused whole: the tag and "v1:" first (case and
// spaces around the text do not matter), then every parameter exactly once as "name=value",
// separated by ";", in any order. Names are matched without regard to case, spaces or
// underscores. A device value given as "0x..." must be one its parameter can hold. The reason
// names the first thing at fault.
PresetParse parsePresetText(const QString& text);

} // namespace gravoc
