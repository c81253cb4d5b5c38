// MusicalNote: the name of the note nearest to a frequency, with its deviation in cents, as
// the table's spectrum tab shows the spectral peak ("A4" for 440 Hz, "C4" for 261.6 Hz,
// "A4 +19" for 445 Hz, "A4 -19" for 435 Hz).
//
// Twelve-tone equal temperament with A4 = 440 Hz. The octave number changes between B and C
// (B3, C4, ..., B4, C5). Cents are truncated toward zero; a positive deviation carries a '+'.
// Pure functions.
#pragma once

#include <string>

namespace rq {

// The twelfth root of two as the note table stores it (13 digits).
constexpr double kSemitoneRatio = 1.0594630943593;

// Note text of f > 0 Hz; "" for f <= 0 or a value that is not finite.
std::string NoteText(double f);

}  // namespace rq
