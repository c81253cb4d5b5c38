// The export formats of the ten tabs.
#include "table/TableExport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ir/FileIo.h"

namespace rq {

namespace {

// Appends printf output to a string without a temporary per call.
class Out {
public:
    explicit Out(std::string& s) : s_(s) {}
    template <class... A>
    void F(const char* format, A... args) {
        char b[160];
        const int n = std::snprintf(b, sizeof b, format, args...);
        if (n <= 0) return;
        if (n < static_cast<int>(sizeof b)) {
            s_.append(b, static_cast<std::size_t>(n));
            return;
        }
        const std::size_t at = s_.size();
        s_.resize(at + static_cast<std::size_t>(n) + 1);
        std::snprintf(&s_[at], static_cast<std::size_t>(n) + 1, format, args...);
        s_.resize(at + static_cast<std::size_t>(n));
    }
    void S(const char* text) { s_.append(text); }
    void S(const std::string& text) { s_.append(text); }

private:
    std::string& s_;
};

// One script array: "name = [e0,\n", "ei,\n" ..., "en-1];\n" (no line end when `last`).
template <class Element>
void Array(Out& o, const char* name, int n, bool last, Element element) {
    o.S(name);
    o.S(" = [");
    for (int i = 0; i < n; ++i) {
        element(i);
        if (i + 1 < n) o.S(",\n");
    }
    o.S(last ? "];" : "];\n");
}

void Numbers(Out& o, const char* name, int n, bool last, const char* format, const auto& value) {
    Array(o, name, n, last, [&](int i) { o.F(format, value(i)); });
}

const char* TimeWord(int unit) { return TimeUnitWord(unit); }

// A script's string literal body: quotes doubled, control characters (a line end would end
// the statement) replaced, so a file name can never change what the script does.
std::string ScriptString(const char* text, int type) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\'')
            s += "''";
        else if (c == '"' && type == kExportScilab)
            s += "\"\"";
        else if (c < 0x20 || c == 0x7f)
            s += '?';
        else
            s += *p;
    }
    return s;
}

void Time(Out& o, const TabValues& v, bool script) {
    const int n = v.Channel().sampleCount;
    const int unit = v.Units().timeX;
    if (!script) {
        const char* header = "Time [sec]\tIR\n";
        if (unit == kUnitMsec) header = "Time [ms]\tIR\n";
        if (unit == kUnitSamples) header = "Time [sample]\tIR\n";
        if (unit == kUnitCm) header = "Distance [cm]\tIR\n";
        o.S(header);
        for (int i = 0; i < n; ++i) {
            if (unit == kUnitSamples)
                o.F("%d\t%.15f\n", i, v.TimeSample(i));
            else
                o.F("%.7f\t%.15f\n", v.TimeAxis(i), v.TimeSample(i));
        }
        return;
    }
    if (unit == kUnitSamples)
        Array(o, "time_axis", n, false, [&](int i) { o.F("%d", i); });
    else
        Numbers(o, unit == kUnitCm ? "distance_axis" : "time_axis", n, false, "%.7f",
                [&](int i) { return v.TimeAxis(i); });
    Numbers(o, "ir_time", n, true, "%.15f", [&](int i) { return v.TimeSample(i); });
}

void Frequency(Out& o, const TabValues& v, bool script) {
    const int n = v.SpectrumBins();
    const int unit = v.Units().spectrumY;
    if (!script) {
        const char* header = "Frequency [Hz]\tFFT\n";
        if (unit == kUnitDb) header = "Frequency [Hz]\tFFT [dB]\n";
        if (unit == kUnitDbSpl) header = "Frequency [Hz]\tFFT [dBSPL]\n";
        o.S(header);
        for (int k = 0; k < n; ++k) o.F("%.7f\t%.7f\n", v.BinFrequency(k), v.SpectrumValue(k));
        return;
    }
    Numbers(o, "freq_axis", n, false, "%.7f", [&](int k) { return v.BinFrequency(k); });
    Numbers(o, "ir_mag", n, true, "%.7f", [&](int k) { return v.SpectrumValue(k); });
}

void Phase(Out& o, const TabValues& v, bool script) {
    const int n = v.PhaseBins();
    const TableUnits& u = v.Units();
    if (!script) {
        o.S("Frequency [Hz]\t");
        o.S(u.phaseWrapY == kUnitDegree ? "Phase Wrap [deg]\t" : "Phase Wrap [rad]\t");
        o.S(u.phaseUnwrapY == kUnitDegree ? "Phase UnWrap [deg]\t" : "Phase UnWrap [rad]\t");
        o.F("GroupDelay Wrap [%s]\t", TimeWord(u.gdWrapY));
        o.F("GroupDelay UnWrap [%s]\n", TimeWord(u.gdUnwrapY));
        for (int k = 0; k < n; ++k)
            o.F("%.7f\t%.7f\t%.7f\t%.7f\t%.7f\n", v.BinFrequency(k), v.PhaseValue(0, k),
                v.PhaseValue(1, k), v.PhaseValue(2, k), v.PhaseValue(3, k));
        return;
    }
    Numbers(o, "freq_axis", n, false, "%.7f", [&](int k) { return v.BinFrequency(k); });
    const char* names[4] = {"ir_phase_wrap", "ir_phase_unwrap", "ir_groupdelay_wrap",
                            "ir_groupdelay_unwrap"};
    for (int w = 0; w < 4; ++w)
        Numbers(o, names[w], n, w == 3, "%.7f", [&](int k) { return v.PhaseValue(w, k); });
}

void Speech(Out& o, const TabValues& v, bool script) {
    const SpeechResult& s = v.Speech();
    struct Line {
        const char* text;
        const char* script;
        double value;
    };
    const Line lines[8] = {
        {"STI = %.5f\n", "STI = %.5f;\n", s.sti},
        {"STI (male) = %.5f\n", "STI_male = %.5f;\n", s.stiMale},
        {"STI (female) = %.5f\n", "STI_female = %.5f;\n", s.stiFemale},
        {"ALcons = %.5f\n", "ALcons = %.5f;\n", s.alcons},
        {"STIPa = %.5f\n", "STIPa = %.5f;\n", s.stipa},
        {"STIPa (male) = %.5f\n", "STIPa_male = %.5f;\n", s.stipaMale},
        {"STIPa (female) = %.5f\n", "STIPa_female = %.5f;\n", s.stipaFemale},
        {"RaSTI = %.5f\n", "RaSTI = %.5f;\n", s.rasti},
    };
    for (const Line& l : lines) o.F(script ? l.script : l.text, l.value);
    o.F(script ? "Ratio = '%s';\n" : "Ratio = %s\n", SpeechRating(s.rasti));
}

void Bands(Out& o, const TabValues& v, bool script, bool reverb) {
    const int n = v.BandsWithValues();
    const TableUnits& u = v.Units();
    static constexpr BandQuantity kIso[9] = {
        BandQuantity::Ts,  BandQuantity::C50, BandQuantity::C80,
        BandQuantity::D50, BandQuantity::D80, BandQuantity::L50,
        BandQuantity::L80, BandQuantity::ST1, BandQuantity::ST2};
    static constexpr BandQuantity kReverb[3] = {BandQuantity::EDT, BandQuantity::T20,
                                                BandQuantity::T30};
    const BandQuantity* qs = reverb ? kReverb : kIso;
    const int count = reverb ? 3 : 9;
    if (!script) {
        if (reverb) {
            const char* w = TimeWord(u.reverbY);
            o.F("Frequency [Hz]\tEDT [%s]\tT20 [%s]\tT30 [%s]\n", w, w, w);
            for (int b = 0; b < n; ++b)
                o.F("%s\t%.7f\t%.7f\t%.7f\n", v.BandLabel(b).c_str(),
                    v.BandValue(BandQuantity::EDT, b), v.BandValue(BandQuantity::T20, b),
                    v.BandValue(BandQuantity::T30, b));
            return;
        }
        o.F("Frequency [Hz]\tTs [%s]\t", TimeWord(u.centreTimeY));
        o.S(u.clarityY == kUnitDb ? "C50 [dB]\tC80 [dB]\t" : "C50\tC80\t");
        o.S(u.definitionY == kUnitDb ? "D50 [dB]\tD80 [dB]\t" : "D50\tD80\t");
        o.S(u.levelY == kUnitDb ? "L50 [dB]\tL80 [dB]\t" : "L50\tL80\t");
        o.S(u.supportY == kUnitDb ? "ST1 [dB]\tST2 [dB]\n" : "ST1\tST2\n");
        for (int b = 0; b < n; ++b) {
            o.F("%s\t%.7f\t", v.BandLabel(b).c_str(), v.BandValue(BandQuantity::Ts, b));
            for (int q = 1; q < 9; q += 2)
                o.F(q == 7 ? "%.7f\t%.7f\n" : "%.7f\t%.7f\t", v.BandValue(qs[q], b),
                    v.BandValue(qs[q + 1], b));
        }
        return;
    }
    Array(o, "freq_axis", n, false, [&](int b) { o.S(v.BandLabel(b)); });
    for (int q = 0; q < count; ++q) {
        std::string name = reverb ? "" : "ISO_";
        name += InfoOf(qs[q]).name;
        // The reverberation arrays close with a line end like the others.
        Numbers(o, name.c_str(), n, false, "%.7f", [&](int b) { return v.BandValue(qs[q], b); });
    }
}

void BinauralFreq(Out& o, const TabValues& v, bool script) {
    const int n = v.ErbWithValues();
    const TableUnits& u = v.Units();
    if (!script) {
        o.F("Frequency [Hz]\tITD [%s]\tILD [dB]\tIACC [%s]\n", TimeWord(u.itdFreqY),
            TimeWord(u.iaccFreqY));
        for (int p = 0; p < n; ++p)
            o.F("%.7f\t%.7f\t%.7f\t%.7f\n", v.ErbCentre(p), v.ErbItd(p), v.ErbIld(p),
                v.ErbIaccLag(p));
        return;
    }
    Numbers(o, "freq_axis", n, false, "%.7f", [&](int p) { return v.ErbCentre(p); });
    Numbers(o, "ITD", n, false, "%.7f", [&](int p) { return v.ErbItd(p); });
    Numbers(o, "ILD", n, false, "%.7f", [&](int p) { return v.ErbIld(p); });
    Numbers(o, "IACC", n, true, "%.7f", [&](int p) { return v.ErbIaccLag(p); });
}

void BinauralTime(Out& o, const TabValues& v, bool script) {
    const int n = v.LagCurvesPoints();
    if (!script) {
        o.S("lag [msec]\tITD\tIACC\n");
        for (int i = 0; i < n; ++i) o.F("%.7f\t%.7f\t%.7f\n", v.LagMs(i), v.Gcc(i), v.Iacc(i));
        return;
    }
    Numbers(o, "lag_axis", n, false, "%.7f", [&](int i) { return v.LagMs(i); });
    Numbers(o, "ITD", n, false, "%.7f", [&](int i) { return v.Gcc(i); });
    Numbers(o, "IACC", n, false, "%.7f", [&](int i) { return v.Iacc(i); });
}

void Itf(Out& o, const TabValues& v, bool script) {
    const int n = v.ItfBins();
    if (!script) {
        o.S(v.Units().itfY == kUnitDb ? "Frequency [Hz]\tITF [dB]\n" : "Frequency [Hz]\tITF\n");
        for (int k = 0; k < n; ++k) o.F("%.7f\t%.7f\n", v.BinFrequency(k), v.ItfValue(k));
        return;
    }
    Numbers(o, "freq_axis", n, false, "%.7f", [&](int k) { return v.BinFrequency(k); });
    Numbers(o, "ITF", n, true, "%.7f", [&](int k) { return v.ItfValue(k); });
}

void OtherInfo(Out& o, const TabValues& v, int type) {
    const ChannelData& ch = v.Channel();
    const bool script = type != kExportText;
    const double fs = v.Fs();
    const int n = ch.sampleCount;
    const int a = ch.arrivalIndex;
    if (script)
        o.F("file_path = '%s';\n", ScriptString(ch.filePath, type).c_str());
    else
        o.F("File: %s\n", ch.filePath);
    o.F(script ? "length_sample = %d;\n" : "Length = %d [sample]\n", n);
    o.F(script ? "length_ms = %.5f;\n" : "Length = %.5f [ms]\n", 1000.0 * n / fs);
    o.F(script ? "val_max = %.5f;\n" : "Val Max = %.5f\n", v.Max());
    o.F(script ? "val_min = %.5f;\n" : "Val Min = %.5f\n", v.Min());
    o.F(script ? "val_avg = %.5f;\n" : "Val Avg = %.5f\n", v.Mean());
    o.F(script ? "arrival_time = %.5f;\n" : "Arrival Time = %.5f [ms]\n", 1000.0 * a / fs);
    o.F(script ? "distance = %.5f;\n" : "Distance = %.5f [m]\n", 343.7 * a / fs);
}

}  // namespace

void FormatExport(const TableContext& cx, int tab, int channel, int fs, int type,
                  std::string& out) {
    const TabValues v(cx, tab, channel, fs);
    Out o(out);
    const bool script = type == kExportScilab || type == kExportMatlab;
    switch (tab) {
        case kTabTime: Time(o, v, script); break;
        case kTabFrequency: Frequency(o, v, script); break;
        case kTabPhase: Phase(o, v, script); break;
        case kTabSpeech: Speech(o, v, script); break;
        case kTabIso3382: Bands(o, v, script, false); break;
        case kTabReverb: Bands(o, v, script, true); break;
        case kTabBinauralFreq: BinauralFreq(o, v, script); break;
        case kTabBinauralTime: BinauralTime(o, v, script); break;
        case kTabItf: Itf(o, v, script); break;
        case kTabOtherInfo: OtherInfo(o, v, script ? type : kExportText); break;
        default: break;
    }
}

std::string ExportFileName(const std::string& chosen, int filterIndex) {
    // An extension is a dot in the last path component.
    const std::size_t slash = chosen.find_last_of("/\\");
    const std::size_t dot = chosen.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension) return chosen;
    if (filterIndex == 2) return chosen + ".sci";
    if (filterIndex == 3) return chosen + ".m";
    return chosen + ".txt";
}

bool WriteExportFile(const std::string& path, const std::string& text, bool crlf,
                     std::string* error) {
    AtomicFile file;
    bool ok = file.Open(path);
    if (ok) {
        if (!crlf) {
            ok = file.Write(text.data(), text.size());
        } else {
            // In slices between line ends, so a long export is not copied once more.
            std::size_t from = 0;
            while (ok && from < text.size()) {
                const std::size_t nl = text.find('\n', from);
                const std::size_t end = nl == std::string::npos ? text.size() : nl;
                ok = file.Write(text.data() + from, end - from);
                if (ok && nl != std::string::npos) ok = file.Write("\r\n", 2);
                from = end + 1;
            }
        }
        ok = ok && file.Commit();
    }
    if (!ok && error) *error = file.Error().empty() ? std::string("unknown error") : file.Error();
    return ok;
}

}  // namespace rq
