#include "table/MusicalNote.h"

#include <cmath>
#include <cstdio>

namespace rq {

std::string NoteText(double f) {
    if (!(f > 0.0) || !std::isfinite(f)) return "";
    // Semitones from A4 to the nearest note, and that note's frequency.
    const double up = std::floor(12.0 * std::log2(440.0 / f) + 0.5);
    if (!(std::fabs(up) < 100000.0)) return "";
    const int n = -static_cast<int>(up);
    const double fn = 440.0 / std::pow(kSemitoneRatio, up);
    // The octave above A4 that holds the note (o) and the note's place below that octave's A
    // (m, -11 .. 0), in whole numbers: the same split as from log2(fn / 440), but without the
    // rounding that pushes an A exactly one octave up (880 Hz) out of the name table.
    const int o = n > 0 ? (n + 11) / 12 : -((-n) / 12);
    const int m = n - 12 * o;
    static const char* const kNames[12] = {"A",  "G#", "G",  "F#", "F", "E",
                                           "D#", "D",  "C#", "C",  "B", "A#"};
    const char* name = kNames[-m];
    const int octave = m >= -9 ? o + 4 : o + 3;
    const double cents = 1200.0 * std::log2(f / fn);
    const int c = static_cast<int>(std::trunc(cents));
    char text[48];
    if (c > 0)
        std::snprintf(text, sizeof text, "%s%d +%d", name, octave, c);
    else if (c < 0)
        std::snprintf(text, sizeof text, "%s%d %d", name, octave, c);
    else
        std::snprintf(text, sizeof text, "%s%d", name, octave);
    return text;
}

}  // namespace rq
