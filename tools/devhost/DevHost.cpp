// devhost: a small stand-in for the audio host, for development and end-to-end tests.
//
// It loads the plug-in DLL by path, finds the three exports, creates the effect with a
// top-level parent window and answers the effect's callback the way the host does:
//   11  HostQuery: a = 0 the host value, a = 1 the sample rate      (--host-value, --rate)
//   17  HostQuerySampleFormat                                       (--format)
//   13  HostWriteChunk / 14 HostReadChunk: the persisted state, kept in --state FILE
//   128 HostModalState, 129, 130: logged (--log FILE)
// Without --rate the host reports the rate of the first preloaded file when it is a wave
// file (48000 otherwise), so that the plug-in has no rate change to warn about.
// --left/--right preload files the way a host restoring a project does: through a state
// block and LoadState. --size sets the main window's outer size before it is shown.
//
// Once the main window is shown a script runs: --window, --click, --pick and --type in the
// order given, then a --screenshot of the current window, or --exit-after, or the user's session.
// Each step runs once the thread's message queue is empty (what the last one caused has
// been handled), from devhost's own loop or from a thread timer, which every message loop
// dispatches, the modal loops of the plug-in's own dialogs included, so a step can act on a
// modal window. A picture of the 3D window waits for its plot window to appear. The same
// timer watches the thread's dialog boxes. Message boxes take the --answer
// buttons in order and are reported on stderr, one line each. When no one is there to
// answer (a screenshot run, no display, the end of the run) a box gets its default button
// and a file dialog nothing asked for is cancelled: no run waits for ever.
//
// Sections: options, host callback, preloading, dialog watcher, windows and controls,
// screenshot, script, main.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graph2d/BmpFile.h"
#include "ir/FileIo.h"
#include "host/QVEffect.h"

namespace {

// Paths are UTF-8 inside devhost (its command line arrives as UTF-16 and is converted) and
// open through the plug-in's own file layer.
std::wstring Wide(const std::string& s) { return rq::WideFromUtf8(s); }
std::string Utf8(const wchar_t* w) { return rq::Utf8FromWide(w); }
FILE* OpenUtf8(const std::string& path, const char* mode) { return rq::OpenFile(path, mode); }

typedef QVEffect* (*LoadEffectFn)(HostCallback, int32_t, HWND);
typedef int32_t (*UnLoadEffectFn)(QVEffect*);
typedef void (*DefPropsFn)(char*, int32_t*, int32_t*);

// ---------------------------------------------------------------- options

enum class StepKind {
    Window,
    Click,
    Pick,
    Type,
    Tick,
    Shot,
    Drag,
    DoubleClick,
    Wheel,
    Key,
    GraphButton,
    SaveAs,
    TimeGraph,
    GridDrag,
    GridKey,
    Clipboard
};

struct Step {
    StepKind kind;
    std::string text;        // a window caption, a control caption, a list entry, an entry
                             // number, a key or a path
    std::string typed = {};  // --type: what is typed after the click
    int n[4] = {};           // drag: x1 y1 x2 y2; double-click: x y; wheel: x y notches
                             // (graph or grid client pixels)
};

struct Options {
    std::string dll = "Ressoquarian.dll";
    int rate = 48000;
    bool rateGiven = false;
    int hostValue = 0;
    int format = 1;
    std::string statePath;
    std::string left, right;
    int leftType = 0, rightType = 0;
    int leftEntry = -1, rightEntry = -1;  // session / ambient entries of the preload
    int rawRate = 0, rawChannels = 1, rawOpenAll = 0;
    int width = 0, height = 0;  // outer size of the main window; 0 keeps the plug-in's
    std::vector<int> answers;   // button ids for the message boxes, in order
    std::vector<Step> steps;    // --window, --click and --pick in the order given
    std::string screenshot;
    int exitAfterMs = -1;
    std::string logPath;
};

Options g_opt;
FILE* g_log = nullptr;
bool g_failed = false;  // something was reported as an error: the exit status is 1

void Usage() {
    std::printf(
        "devhost [options]\n"
        "  --dll PATH            plug-in to load (default Ressoquarian.dll)\n"
        "  --rate HZ             sample rate the host reports (default: the rate of the\n"
        "                        first preloaded wave file, else 48000)\n"
        "  --host-value N        answer to the host-value query (default 0)\n"
        "  --format N            answer to the sample-format query (2: 32-bit)\n"
        "  --state FILE          persisted state: restored at start, saved at exit\n"
        "  --left PATH --right PATH   preload files through a restored state\n"
        "  --left-type N --right-type N   file types 1..8 (default by extension)\n"
        "  --raw-rate HZ --raw-channels 1|2 --raw-open-all   options of raw files\n"
        "  --left-entry K --right-entry K   entry of a preloaded session or car-ambient\n"
        "                        file for that channel\n"
        "  --size W H            outer size of the main window in pixels\n"
        "  --answer OK|Yes|No|Cancel   answer the next message box (repeatable, in order);\n"
        "                        every box is reported on stderr. A box with no answer\n"
        "                        left gets its default button in a --screenshot run or\n"
        "                        without a display; otherwise it waits for the user (with\n"
        "                        --exit-after MS: for MS milliseconds)\n"
        "  --window CAPTION      later steps act on the plug-in's top-level window with\n"
        "                        that caption (\"main\": the main window, the default)\n"
        "  --click CAPTION       click the current window's first control with that caption\n"
        "  --pick TEXT           select that entry in the current window's drop-down list\n"
        "                        that holds it\n"
        "  --type CAPTION TEXT   click the current window's control with that caption at its\n"
        "                        centre, then type TEXT and Return into the focused window\n"
        "                        (a table window's page or rows box: --type 1 3)\n"
        "  --tick K              click the check box of entry K in the current window (the\n"
        "                        \"Load Session\" and \"Load Ambient\" dialogs)\n"
        "  --shot FILE.bmp       a picture of the current window now\n"

        "  --drag X1 Y1 X2 Y2    drag with the left button in the graph (its client pixels)\n"
        "  --double-click X Y    double-click the left button there in the graph\n"
        "  --wheel X Y NOTCHES   turn the wheel over that graph point (negative: backward)\n"
        "  --key NAME            a key to the graph: Left, Right, Up, Down, Escape, Home, U\n"
        "  --graph-button CAP    click the graph's toolbar button - O + > M Z W or S\n"
        "  --save-as PATH        the next file dialog is answered with PATH and OK\n"
        "  --time-graph N        N pan steps and N wheel zoom steps on the graph, each with\n"
        "                        its whole redraw; their mean times are printed (speed only)\n"
        "  --grid-drag X1 Y1 X2 Y2  drag with the left button in the current window's table\n"
        "                        grid (its client pixels): selects cells\n"
        "  --grid-key NAME       Ctrl+A or Ctrl+C to the table grid\n"
        "  --clipboard FILE      write the clipboard's text (UTF-8) into FILE\n"
        "                        (all the steps above run in the order given)\n"
        "  --screenshot FILE.bmp after the steps, a picture of the current window (frame\n"
        "                        included), then exit; file dialogs are cancelled\n"
        "  --exit-after MS       after the steps, exit after MS milliseconds\n"
        "  --log FILE            log every callback: code, arguments -> answer\n"
        "Exit status 1 when a step, an answer or the screenshot failed, or an --answer was\n"
        "left unused; 2 for a bad command line.\n");
}

bool ParseAnswer(const std::string& s, int& id) {
    static const struct {
        const char* name;
        int id;
    } kAnswers[] = {{"ok", IDOK}, {"yes", IDYES}, {"no", IDNO}, {"cancel", IDCANCEL}};
    for (const auto& a : kAnswers)
        if (lstrcmpiA(s.c_str(), a.name) == 0) {
            id = a.id;
            return true;
        }
    return false;
}

// A whole decimal number in [lo, hi].
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// The virtual key of a --key name, 0 for none.
int KeyCode(const std::string& name) {
    static const struct {
        const char* name;
        int vk;
    } kKeys[] = {{"left", VK_LEFT},
                 {"right", VK_RIGHT},
                 {"up", VK_UP},
                 {"down", VK_DOWN},
                 {"escape", VK_ESCAPE},
                 {"home", VK_HOME},
                 {"u", 'U'}};
    for (const auto& k : kKeys)
        if (lstrcmpiA(name.c_str(), k.name) == 0) return k.vk;
    return 0;
}

// The character a --grid-key name gives (Ctrl+letter arrives as its control character), 0 for
// none.
int GridChar(const std::string& name) {
    if (lstrcmpiA(name.c_str(), "ctrl+a") == 0) return 1;
    if (lstrcmpiA(name.c_str(), "ctrl+c") == 0) return 3;
    return 0;
}

// Returns -1 when the command line is good, else the exit status.
int ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](void) -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        auto bad = [&](const char* what) {
            std::fprintf(stderr, "devhost: %s %s\n", a.c_str(), what);
            return 2;
        };
        if (a == "--dll")
            g_opt.dll = next();
        else if (a == "--rate") {
            if (!ParseInt(next(), 1, INT_MAX, g_opt.rate)) return bad("needs a rate in Hz");
            g_opt.rateGiven = true;
        } else if (a == "--host-value")
            g_opt.hostValue = std::atoi(next().c_str());
        else if (a == "--format")
            g_opt.format = std::atoi(next().c_str());
        else if (a == "--state")
            g_opt.statePath = next();
        else if (a == "--left")
            g_opt.left = next();
        else if (a == "--right")
            g_opt.right = next();
        else if (a == "--left-type")
            g_opt.leftType = std::atoi(next().c_str());
        else if (a == "--right-type")
            g_opt.rightType = std::atoi(next().c_str());
        else if (a == "--left-entry" || a == "--right-entry") {
            int& entry = a == "--left-entry" ? g_opt.leftEntry : g_opt.rightEntry;
            if (!ParseInt(next(), 0, 19, entry)) return bad("needs an entry 0..19");
        } else if (a == "--raw-rate")
            g_opt.rawRate = std::atoi(next().c_str());
        else if (a == "--raw-channels")
            g_opt.rawChannels = std::atoi(next().c_str()) == 2 ? 2 : 1;
        else if (a == "--raw-open-all")
            g_opt.rawOpenAll = 1;
        else if (a == "--size") {
            const std::string w = next(), h = next();
            if (!ParseInt(w, 1, 16384, g_opt.width) || !ParseInt(h, 1, 16384, g_opt.height))
                return bad("needs a width and a height in pixels");
        } else if (a == "--answer") {
            int id = 0;
            if (!ParseAnswer(next(), id)) return bad("needs OK, Yes, No or Cancel");
            g_opt.answers.push_back(id);
        } else if (a == "--window" || a == "--click" || a == "--pick" || a == "--tick" ||
                   a == "--shot") {
            if (i + 1 >= argc) return bad("needs a value");
            const StepKind kind = a == "--window"  ? StepKind::Window
                                  : a == "--click" ? StepKind::Click
                                  : a == "--pick"  ? StepKind::Pick
                                  : a == "--tick"  ? StepKind::Tick
                                                   : StepKind::Shot;
            g_opt.steps.push_back({kind, next(), ""});
            int entry = 0;
            if (kind == StepKind::Tick && !ParseInt(g_opt.steps.back().text, 0, 19, entry))
                return bad("needs an entry 0..19");
        } else if (a == "--type") {
            if (i + 2 >= argc) return bad("needs a caption and a text");
            const std::string caption = next();
            g_opt.steps.push_back({StepKind::Type, caption, next()});
        } else if (a == "--drag" || a == "--wheel" || a == "--grid-drag") {
            const bool drag = a != "--wheel";
            Step st{a == "--drag" ? StepKind::Drag
                    : drag        ? StepKind::GridDrag
                                  : StepKind::Wheel,
                    ""};
            for (int k = 0; k < (drag ? 4 : 3); ++k)
                if (!ParseInt(next(), -100000, 100000, st.n[k]))
                    return bad(drag ? "needs X1 Y1 X2 Y2" : "needs X Y NOTCHES");
            g_opt.steps.push_back(st);
        } else if (a == "--double-click") {
            Step st{StepKind::DoubleClick, ""};
            for (int k = 0; k < 2; ++k)
                if (!ParseInt(next(), -100000, 100000, st.n[k])) return bad("needs X Y");
            g_opt.steps.push_back(st);
        } else if (a == "--time-graph") {
            Step st{StepKind::TimeGraph, ""};
            if (!ParseInt(next(), 1, 100000, st.n[0])) return bad("needs a step count");
            g_opt.steps.push_back(st);
        } else if (a == "--grid-key") {
            const std::string key = next();
            if (GridChar(key) == 0) return bad("needs Ctrl+A or Ctrl+C");
            g_opt.steps.push_back({StepKind::GridKey, key});
        } else if (a == "--clipboard") {
            if (i + 1 >= argc) return bad("needs a file");
            g_opt.steps.push_back({StepKind::Clipboard, next()});
        } else if (a == "--key" || a == "--graph-button" || a == "--save-as") {
            if (i + 1 >= argc) return bad("needs a value");
            const StepKind kind = a == "--key"            ? StepKind::Key
                                  : a == "--graph-button" ? StepKind::GraphButton
                                                          : StepKind::SaveAs;
            g_opt.steps.push_back({kind, next()});
            if (kind == StepKind::Key && !KeyCode(g_opt.steps.back().text))
                return bad("needs Left, Right, Up, Down, Escape, Home or U");
        } else if (a == "--screenshot")
            g_opt.screenshot = next();
        else if (a == "--exit-after")
            g_opt.exitAfterMs = std::atoi(next().c_str());
        else if (a == "--log")
            g_opt.logPath = next();
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "devhost: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- host callback

std::vector<unsigned char> g_readState;  // what LoadState reads, in chunk order
size_t g_readPos = 0;
std::vector<unsigned char> g_writeState;  // what SaveState wrote

int32_t Answer(int32_t code, int32_t a, int32_t b) {
    switch (code) {
        case kHostQuery: return a == 0 ? g_opt.hostValue : g_opt.rate;
        case kHostQuerySampleFormat: return g_opt.format;
        case kHostWriteChunk: {
            auto* p = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(b));
            if (p && a > 0) g_writeState.insert(g_writeState.end(), p, p + a);
            return 0;
        }
        case kHostReadChunk: {
            auto* p = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(b));
            if (!p || a <= 0) return 0;
            for (int i = 0; i < a; ++i)
                p[i] = g_readPos < g_readState.size() ? g_readState[g_readPos++] : 0;
            return 0;
        }
        default: return 0;
    }
}

int32_t HostCallbackImpl(QVEffect*, int32_t code, int32_t a, int32_t b) {
    const int32_t r = Answer(code, a, b);
    if (g_log) {
        std::fprintf(g_log, "callback %d %d %d -> %d\n", code, a, b, r);
        std::fflush(g_log);
    }
    return r;
}

// ---------------------------------------------------------------- preloading

int TypeByExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (auto& ch : ext) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    if (ext == "wav") return 1;
    if (ext == "i08") return 2;
    if (ext == "i16") return 3;
    if (ext == "i32") return 4;
    if (ext == "f32") return 5;
    if (ext == "f64" || ext == "dat") return 6;
    if (ext == "qsa") return 7;
    if (ext == "ses") return 8;
    return 1;
}

// Windows programs get paths in their own form; a Unix absolute path under Wine is on Z:.
std::string HostPath(const std::string& p) {
    if (!p.empty() && p[0] == '/') {
        std::string w = "Z:" + p;
        for (auto& ch : w)
            if (ch == '/') ch = '\\';
        return w;
    }
    return p;
}

uint32_t Get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The sample rate in a RIFF/WAVE file's fmt chunk, or 0 when the file is no readable wave.
// Only the chunk headers are read, and only so many of them.
int WaveSampleRate(const std::string& path) {
    FILE* f = OpenUtf8(HostPath(path), "rb");
    if (!f) return 0;
    int rate = 0;
    unsigned char head[12];
    if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        for (int chunk = 0; chunk < 64; ++chunk) {
            unsigned char ch[8];
            if (std::fread(ch, 1, 8, f) != 8) break;
            const uint32_t size = Get32(ch + 4);
            if (std::memcmp(ch, "fmt ", 4) == 0) {
                unsigned char fmt[16];
                if (size >= 16 && std::fread(fmt, 1, 16, f) == 16) {
                    const uint32_t r = Get32(fmt + 4);
                    if (r > 0 && r <= INT_MAX) rate = static_cast<int>(r);
                }
                break;
            }
            // Chunks are padded to even sizes.
            if (size > LONG_MAX - 1 ||
                std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0)
                break;
        }
    }
    std::fclose(f);
    return rate;
}

// The rate a host set up for the first preloaded file would report.
int RateOfFirstFile() {
    const std::string& path = !g_opt.left.empty() ? g_opt.left : g_opt.right;
    if (path.empty()) return 0;
    const int declared = !g_opt.left.empty() ? g_opt.leftType : g_opt.rightType;
    if ((declared ? declared : TypeByExtension(path)) != 1) return 0;
    return WaveSampleRate(path);
}

void Put32(std::vector<unsigned char>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(x) >> (8 * i));
}

std::vector<unsigned char> PreloadBlock() {
    std::vector<unsigned char> s(562, 0);
    // Slot k is channel k's entry, for sessions and ambient files alike.
    Put32(s, 0, g_opt.leftEntry);
    Put32(s, 4, g_opt.rightEntry);
    Put32(s, 8, g_opt.leftEntry);
    Put32(s, 12, g_opt.rightEntry);
    Put32(s, 16, g_opt.rawRate > 0 ? g_opt.rawRate : g_opt.rate);
    Put32(s, 20, g_opt.rawChannels);
    Put32(s, 24, g_opt.rawOpenAll);
    Put32(s, 28, 1);
    const std::string paths[2] = {HostPath(g_opt.left), HostPath(g_opt.right)};
    const int types[2] = {g_opt.leftType, g_opt.rightType};
    size_t off = 32;
    for (int c = 0; c < 2; ++c) {
        std::snprintf(reinterpret_cast<char*>(&s[off]), 261, "%s", paths[c].c_str());
        off += 261;
        Put32(s, off, paths[c].empty() ? 0 : (types[c] ? types[c] : TypeByExtension(paths[c])));
        off += 4;
    }
    return s;
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out) {
    FILE* f = OpenUtf8(path, "rb");
    if (!f) return false;
    unsigned char buf[1024];
    size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// ---------------------------------------------------------------- dialog watcher

// Control ids of the common file dialogs (dlgs.h): file type list, file name box.
constexpr int kFileTypeCombo = 0x470;  // cmb1
constexpr int kFileNameCombo = 0x47C;  // cmb13
constexpr int kFileNameEdit = 0x480;   // edt1
// The static control that holds a message box's text (Windows and Wine alike).
constexpr int kBoxTextId = 0xFFFF;
// An answered box that is still there after this long will not close: give up the run.
constexpr DWORD kCloseTimeoutMs = 10000;

bool g_autoAnswer = false;  // no one can answer: a screenshot run, or no display
bool g_closing = false;     // the run is over: answer and close whatever is still open
size_t g_nextAnswer = 0;    // next of g_opt.answers
HWND g_main = nullptr;      // the plug-in's main window, never closed by the watcher

struct Watched {
    HWND hwnd;
    bool answered;  // false: left for the user
    DWORD when;     // when it was answered, or first seen when left for the user
};
std::vector<Watched> g_watched;

std::string WindowText(HWND h) {
    const int n = GetWindowTextLengthA(h);
    if (n <= 0) return "";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowTextA(h, &s[0], n + 1)));
    return s;
}

std::string ClassOf(HWND h) {
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    return cls;
}

// One line for the report: line breaks become spaces.
std::string OneLine(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

const char* ButtonName(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDTRYAGAIN: return "Try Again";
        case IDCONTINUE: return "Continue";
        default: return "?";
    }
}

// A button the box offers. Older Wine made every button and hid the unused ones, and the
// box itself may not be shown yet: what counts is the button's own style.
HWND OfferedButton(HWND box, int id) {
    HWND b = GetDlgItem(box, id);
    return b && (GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE) ? b : nullptr;
}

struct ChildScan {
    bool onlyBoxControls = true;  // nothing but statics and message-box buttons
    int buttons = 0;
};

BOOL CALLBACK ScanChild(HWND h, LPARAM lp) {
    auto* scan = reinterpret_cast<ChildScan*>(lp);
    const std::string cls = ClassOf(h);
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        const int id = GetDlgCtrlID(h);
        if (id < IDOK || id > IDCONTINUE) scan->onlyBoxControls = false;
        if (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) ++scan->buttons;
    } else if (lstrcmpiA(cls.c_str(), "Static") != 0) {
        scan->onlyBoxControls = false;
    }
    return TRUE;
}

enum class DialogKind { Other, MessageBox, FileDialog };

DialogKind Classify(HWND h) {
    if (ClassOf(h) != "#32770") return DialogKind::Other;
    if (GetDlgItem(h, kFileTypeCombo) &&
        (GetDlgItem(h, kFileNameCombo) || GetDlgItem(h, kFileNameEdit)))
        return DialogKind::FileDialog;
    ChildScan scan;
    EnumChildWindows(h, ScanChild, reinterpret_cast<LPARAM>(&scan));
    return scan.onlyBoxControls && scan.buttons > 0 ? DialogKind::MessageBox : DialogKind::Other;
}

std::string BoxText(HWND box) {
    HWND t = GetDlgItem(box, kBoxTextId);
    return t ? WindowText(t) : "";
}

int DefaultButton(HWND box) {
    const LRESULT r = SendMessageA(box, DM_GETDEFID, 0, 0);
    if (HIWORD(r) == DC_HASDEFID && OfferedButton(box, LOWORD(r))) return LOWORD(r);
    for (int id : {IDOK, IDYES, IDCANCEL, IDNO})
        if (OfferedButton(box, id)) return id;
    return IDCANCEL;
}

// Posted, not sent: the dialog's own modal loop ends the dialog once this tick is over.
void Press(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Report(const char* kind, HWND dlg, const std::string& what) {
    std::fprintf(stderr, "devhost: %s \"%s\"%s\n", kind, OneLine(WindowText(dlg)).c_str(),
                 what.c_str());
    std::fflush(stderr);
}

// A box seen for the first time, or one left for the user that can wait no longer (force).
// Returns whether it was answered.
bool HandleMessageBox(HWND box, bool firstSight, bool force) {
    const std::string text = ": " + OneLine(BoxText(box));
    if (firstSight && g_nextAnswer < g_opt.answers.size()) {
        const int want = g_opt.answers[g_nextAnswer++];
        if (OfferedButton(box, want)) {
            Press(box, want);
            Report("message box", box, text + " -> " + ButtonName(want));
        } else {
            const int def = DefaultButton(box);
            Press(box, def);
            Report("message box", box,
                   text + " -> " + ButtonName(def) + " (default: the box has no " +
                       ButtonName(want) + " button)");
            g_failed = true;
        }
        return true;
    }
    if (g_autoAnswer || force) {
        const int def = DefaultButton(box);
        Press(box, def);
        Report("message box", box, text + " -> " + ButtonName(def) + " (default)");
        return true;
    }
    Report("message box", box, text + " -> left for the user");
    return false;
}

std::string g_saveAs;  // the next file dialog's answer, from --save-as

bool HandleFileDialog(HWND dlg, bool force) {
    if (!g_saveAs.empty()) {
        HWND name = GetDlgItem(dlg, kFileNameCombo);
        if (!name) name = GetDlgItem(dlg, kFileNameEdit);
        if (name) SetWindowTextA(name, g_saveAs.c_str());
        Press(dlg, IDOK);
        Report("file dialog", dlg, " -> " + g_saveAs);
        g_saveAs.clear();
        return true;
    }
    if (!g_autoAnswer && !force) return false;
    Press(dlg, IDCANCEL);
    Report("file dialog", dlg, " -> Cancel (nothing asked for it)");
    return true;
}

BOOL CALLBACK CollectDialog(HWND h, LPARAM lp) {
    if (ClassOf(h) == "#32770") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

// Answers what can be answered; true while a message box or a file dialog is open.
bool WatchDialogs() {
    static bool busy = false;
    if (busy) return true;
    busy = true;
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    std::vector<Watched> still;
    bool open = false;
    for (HWND h : dialogs) {
        if (h == g_main) continue;
        const DialogKind kind = Classify(h);
        Watched* seen = nullptr;
        for (auto& w : g_watched)
            if (w.hwnd == h) seen = &w;
        const char* what = kind == DialogKind::MessageBox   ? "message box"
                           : kind == DialogKind::FileDialog ? "file dialog"
                                                            : "dialog";
        if (seen && seen->answered && GetTickCount() - seen->when > kCloseTimeoutMs) {
            Report(what, h, " did not close; giving up");
            TerminateProcess(GetCurrentProcess(), 1);
        }
        if (kind == DialogKind::Other) {
            // At the end of the run a modal dialog of the plug-in (its owner disabled) is
            // cancelled so that the run can unwind; its windows otherwise stay as they are.
            HWND owner = GetWindow(h, GW_OWNER);
            if (g_closing && !seen && owner && !IsWindowEnabled(owner) && IsWindowVisible(h)) {
                Press(h, IDCANCEL);
                still.push_back({h, true, GetTickCount()});
            } else if (seen) {
                still.push_back(*seen);
            }
            continue;
        }
        open = true;
        Watched w = seen ? *seen : Watched{h, false, 0};
        // In an --exit-after run a box waits for the user no longer than the run would.
        const bool force =
            g_closing || (seen && g_opt.exitAfterMs >= 0 &&
                          GetTickCount() - w.when >= static_cast<DWORD>(g_opt.exitAfterMs));
        if (!w.answered && (!seen || force)) {
            w.answered = kind == DialogKind::MessageBox ? HandleMessageBox(h, !seen, force)
                                                        : HandleFileDialog(h, force);
            w.when = GetTickCount();
        }
        still.push_back(w);
    }
    g_watched.swap(still);  // closed windows drop out: their handles may come back
    busy = false;
    return open;
}

bool HasDisplay() {
    USEROBJECTFLAGS flags = {};
    if (!GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// ---------------------------------------------------------------- windows and controls

struct FindCtx {
    const char* text;
    HWND found;
};

BOOL CALLBACK FindByCaption(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    if (WindowText(h) == ctx->text) {
        ctx->found = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindComboEntry(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    if (lstrcmpiA(ClassOf(h).c_str(), "ComboBox") != 0) return TRUE;
    LRESULT i = SendMessageA(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(ctx->text));
    if (i == CB_ERR) return TRUE;
    SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(h));
    ctx->found = h;
    return FALSE;
}

struct TopLevelFind {
    const std::string* caption;
    HWND shown = nullptr, hidden = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<TopLevelFind*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || WindowText(h) != *ctx->caption) return TRUE;
    if (IsWindowVisible(h)) {
        ctx->shown = h;
        return FALSE;
    }
    if (!ctx->hidden) ctx->hidden = h;
    return TRUE;
}

// A top-level window of this process (any of its threads) by caption; a shown one first.
HWND TopLevelWindow(const std::string& caption) {
    TopLevelFind ctx{&caption};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&ctx));
    return ctx.shown ? ctx.shown : ctx.hidden;
}

// ---------------------------------------------------------------- screenshot

// Screenshots are written by the plug-in's own bitmap writer: 24 bits a pixel, rows
// bottom-up, each padded to four bytes, as `pixels` already holds them.
bool WriteBmp24(const std::string& path, int width, int height,
                const std::vector<unsigned char>& pixels) {
    rq::BmpLayout layout;
    if (!rq::BmpLayoutFor(width, height, 1, 24, layout) || pixels.size() < layout.imageSize)
        return false;
    rq::BmpWriteError error;
    if (rq::WriteBmpFile(path, layout, {}, pixels, &error)) return true;
    std::fprintf(stderr, "devhost: %s\n",
                 rq::FailureText(error.step, error.code, error.text).c_str());
    return false;
}

// What the window shows, frame included, as bottom-up 24-bit rows, copied from its window
// DC. Under Wine that is the window's own picture even where another window covers it
// (tests running side by side share one screen, and a copy of the screen then catches the
// other window). PrintWindow gives an empty picture under Wine: the plug-in's windows
// paint on WM_PAINT only.
// The 3D plot draws with OpenGL, which a copy of the window DC does not see: each plot
// window of the picture is asked for its frame (WM_PRINTCLIENT) into the picture.
constexpr const char* kPlotClass = "QV_MYGRAPH3D_KXIR";  // the 3D plot (view3d/Graph3D.h)

struct PlotPrint {
    HDC dc;
    POINT origin;  // screen position of the picture's top-left pixel
};

BOOL CALLBACK PrintPlot(HWND child, LPARAM lp) {
    auto* p = reinterpret_cast<PlotPrint*>(lp);
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (std::strcmp(cls, kPlotClass) != 0 || !IsWindowVisible(child)) return TRUE;
    POINT at{0, 0};
    ClientToScreen(child, &at);
    POINT old;
    SetViewportOrgEx(p->dc, at.x - p->origin.x, at.y - p->origin.y, &old);
    SendMessageTimeoutA(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(p->dc), PRF_CLIENT,
                        SMTO_NORMAL, 10000, nullptr);
    SetViewportOrgEx(p->dc, old.x, old.y, nullptr);
    return TRUE;
}

bool CaptureWindow(HWND hwnd, int& width, int& height, std::vector<unsigned char>& pixels) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        HDC window = GetWindowDC(hwnd);
        ok = window && BitBlt(mem, 0, 0, width, height, window, 0, 0, SRCCOPY) != 0;
        if (window) ReleaseDC(hwnd, window);
        PlotPrint plots{mem, {r.left, r.top}};
        EnumChildWindows(hwnd, PrintPlot, reinterpret_cast<LPARAM>(&plots));
        GdiFlush();
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
        const auto* p = static_cast<const unsigned char*>(bits);
        pixels.assign(p, p + stride * static_cast<size_t>(height));
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool Screenshot(HWND hwnd, const std::string& path) {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
    return CaptureWindow(hwnd, w, h, pixels) && WriteBmp24(path, w, h, pixels);
}

// A window's picture holds only what lies on the screen: a window partly off the screen
// is moved onto it, and on top.
void BringOnScreen(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int sx = GetSystemMetrics(SM_XVIRTUALSCREEN), sy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int sw = GetSystemMetrics(SM_CXVIRTUALSCREEN), sh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    int x = r.left, y = r.top;
    if (x + (r.right - r.left) > sx + sw) x = sx + sw - (r.right - r.left);
    if (y + (r.bottom - r.top) > sy + sh) y = sy + sh - (r.bottom - r.top);
    if (x < sx) x = sx;
    if (y < sy) y = sy;
    const UINT move = x == r.left && y == r.top ? SWP_NOMOVE : 0;
    SetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, move | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- script

// The script moves whenever the thread's message queue is empty: every message a step caused
// (paints, posted commands, a dialog coming up) has been handled by then. The timer only
// wakes it where it waits for something else, and drives it inside modal loops.
constexpr UINT kTickMs = 20;
// A queue that never empties (a window that keeps asking for paint) holds no step longer.
constexpr DWORD kIdleWaitMs = 2000;
// A plot window that has not come in this long will not come.
constexpr DWORD kPlotWaitMs = 10000;

enum class Phase { Setup, Steps, Redraw, Capture, Linger, Interactive, Done };

struct Script {
    Phase phase = Phase::Setup;
    size_t next = 0;        // next of g_opt.steps
    DWORD due = 0;          // tick count the --exit-after linger ends at
    DWORD busySince = 0;    // when the script first found the queue busy, 0: it did not
    DWORD plotSince = 0;    // when a picture began to wait for a plot window, 0: it does not
    HWND target = nullptr;  // the window --click, --pick and --screenshot act on
} g_script;

void Wait(DWORD ms) { g_script.due = GetTickCount() + ms; }
bool Due() { return static_cast<LONG>(GetTickCount() - g_script.due) >= 0; }

// A wait of at most `limit` ms that began when `since` was set (0: it begins now): true while
// it lasts; once over, `since` is cleared for the next one.
bool StillWaiting(DWORD& since, DWORD limit) {
    const DWORD now = GetTickCount();
    if (since == 0) since = now;
    if (now - since < limit) return true;
    since = 0;
    return false;
}

// Nothing waits in the thread's queue but timers.
bool QueueIdle() {
    if ((HIWORD(GetQueueStatus(QS_ALLINPUT)) & ~QS_TIMER) == 0) {
        g_script.busySince = 0;
        return true;
    }
    return !StillWaiting(g_script.busySince, kIdleWaitMs);
}

// The 3D window's plot is a child window that its own render thread makes after the window is
// shown, with its OpenGL context: a picture of the 3D window waits until the plot window is
// there and has painted (a window with part of it still to paint has not; the thread has
// then not reached its message loop, and a frame asked for meanwhile would come out empty),
// within kPlotWaitMs.
bool PlotPending(HWND target) {
    char text[32] = {};
    bool pending = false;
    if (target && IsWindowVisible(target) && GetWindowTextA(target, text, sizeof text) &&
        std::strcmp(text, "3D Window") == 0) {
        HWND plot = FindWindowExA(target, nullptr, kPlotClass, nullptr);
        pending = !plot || GetUpdateRect(plot, nullptr, FALSE);
    }
    if (!pending) {
        g_script.plotSince = 0;
        return false;
    }
    return StillWaiting(g_script.plotSince, kPlotWaitMs);
}

void Finish() {
    g_script.phase = Phase::Done;
    g_closing = true;
}

BOOL CALLBACK FindGraph(HWND h, LPARAM lp) {
    if (ClassOf(h) != "graphKXIR") return TRUE;
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
}

// The steps that act on the graph: mouse, wheel, keys and its toolbar, as the user would.
bool RunGraphStep(const Step& step) {
    HWND graph = nullptr;
    EnumChildWindows(g_script.target ? g_script.target : g_main, FindGraph,
                     reinterpret_cast<LPARAM>(&graph));
    if (!graph) {
        std::fprintf(stderr, "devhost: no graph in the current window\n");
        g_failed = true;
        return false;
    }
    const int* n = step.n;
    switch (step.kind) {
        case StepKind::Drag: {
            SetFocus(graph);
            SendMessageA(graph, WM_MOUSEMOVE, 0, MAKELPARAM(n[0], n[1]));
            SendMessageA(graph, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(n[0], n[1]));
            constexpr int kMoves = 8;
            for (int k = 1; k <= kMoves; ++k) {
                const int x = n[0] + (n[2] - n[0]) * k / kMoves;
                const int y = n[1] + (n[3] - n[1]) * k / kMoves;
                SendMessageA(graph, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
            }
            SendMessageA(graph, WM_LBUTTONUP, 0, MAKELPARAM(n[2], n[3]));
            return true;
        }
        case StepKind::DoubleClick: {
            // The system's order: the double-click comes in place of the second press.
            SetFocus(graph);
            const LPARAM at = MAKELPARAM(n[0], n[1]);
            SendMessageA(graph, WM_MOUSEMOVE, 0, at);
            SendMessageA(graph, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(graph, WM_LBUTTONUP, 0, at);
            SendMessageA(graph, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageA(graph, WM_LBUTTONUP, 0, at);
            return true;
        }
        case StepKind::Wheel: {
            POINT pt{n[0], n[1]};
            ClientToScreen(graph, &pt);
            const int notches = n[2] < 0 ? -n[2] : n[2];
            const short delta = n[2] < 0 ? -WHEEL_DELTA : WHEEL_DELTA;
            for (int k = 0; k < notches; ++k)
                SendMessageA(graph, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                             MAKELPARAM(pt.x, pt.y));
            return true;
        }
        case StepKind::Key:
            SetFocus(graph);
            SendMessageA(graph, WM_KEYDOWN, static_cast<WPARAM>(KeyCode(step.text)), 0);
            return true;
        case StepKind::TimeGraph: {
            // What a user's drag and wheel cost, each step a new range and a whole redraw
            // (the model, GDI into the back buffer, the copy to the window).
            RECT rc;
            GetClientRect(graph, &rc);
            const int cx = rc.right / 2, cy = rc.bottom / 2;
            LARGE_INTEGER f, t0, t1;
            QueryPerformanceFrequency(&f);
            FindCtx move{">", nullptr}, zoom{"Z", nullptr};
            EnumChildWindows(graph, FindByCaption, reinterpret_cast<LPARAM>(&move));
            EnumChildWindows(graph, FindByCaption, reinterpret_cast<LPARAM>(&zoom));
            if (move.found) SendMessageA(move.found, BM_CLICK, 0, 0);
            SendMessageA(graph, WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
            SendMessageA(graph, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
            QueryPerformanceCounter(&t0);
            for (int k = 0; k < n[0]; ++k)
                SendMessageA(graph, WM_MOUSEMOVE, MK_LBUTTON,
                             MAKELPARAM(cx + (k % 2 ? 3 : -3), cy));
            QueryPerformanceCounter(&t1);
            SendMessageA(graph, WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
            if (zoom.found) SendMessageA(zoom.found, BM_CLICK, 0, 0);
            const double pan = 1000.0 * (t1.QuadPart - t0.QuadPart) / f.QuadPart / n[0];
            POINT pt{cx, cy};
            ClientToScreen(graph, &pt);
            QueryPerformanceCounter(&t0);
            for (int k = 0; k < n[0]; ++k)
                SendMessageA(graph, WM_MOUSEWHEEL,
                             MAKEWPARAM(0, static_cast<WORD>(k % 2 ? -WHEEL_DELTA : WHEEL_DELTA)),
                             MAKELPARAM(pt.x, pt.y));
            QueryPerformanceCounter(&t1);
            const double wheel = 1000.0 * (t1.QuadPart - t0.QuadPart) / f.QuadPart / n[0];
            std::printf("devhost: graph %ldx%ld, pan step %.2f ms, wheel zoom step %.2f ms\n",
                        rc.right, rc.bottom, pan, wheel);
            std::fflush(stdout);
            return true;
        }
        default: {
            FindCtx ctx{step.text.c_str(), nullptr};
            EnumChildWindows(graph, FindByCaption, reinterpret_cast<LPARAM>(&ctx));
            if (!ctx.found) {
                std::fprintf(stderr, "devhost: no graph button \"%s\"\n", step.text.c_str());
                g_failed = true;
                return true;
            }
            // Sent: "S" opens the save dialog, and the later steps run inside its loop.
            SendMessageA(ctx.found, BM_CLICK, 0, 0);
            return true;
        }
    }
}

BOOL CALLBACK FindGrid(HWND h, LPARAM lp) {
    if (ClassOf(h) != "QV_GRIDWIN_KXIR") return TRUE;
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
}

// The steps on the table's grid, as the user would: a drag that selects, Ctrl+A, Ctrl+C.
void RunGridStep(const Step& step) {
    HWND grid = nullptr;
    if (g_script.target)
        EnumChildWindows(g_script.target, FindGrid, reinterpret_cast<LPARAM>(&grid));
    if (!grid) {
        std::fprintf(stderr, "devhost: no table grid in the current window\n");
        g_failed = true;
        return;
    }
    SetFocus(grid);
    if (step.kind == StepKind::GridKey) {
        SendMessageA(grid, WM_CHAR, static_cast<WPARAM>(GridChar(step.text)), 0);
        return;
    }
    const int* n = step.n;
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(n[0], n[1]));
    constexpr int kMoves = 4;
    for (int k = 1; k <= kMoves; ++k)
        SendMessageA(
            grid, WM_MOUSEMOVE, MK_LBUTTON,
            MAKELPARAM(n[0] + (n[2] - n[0]) * k / kMoves, n[1] + (n[3] - n[1]) * k / kMoves));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(n[2], n[3]));
}

// The clipboard's text into a file, as UTF-8; a clipboard without text is an error.
void WriteClipboard(const std::string& path) {
    std::string text;
    bool found = false;
    if (OpenClipboard(nullptr)) {
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* w = static_cast<const wchar_t*>(GlobalLock(h))) {
                text = Utf8(w);
                found = true;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
    }
    bool written = false;
    if (found) {
        FILE* f = OpenUtf8(path, "wb");
        written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) written = false;
    }
    if (!written) {
        std::fprintf(stderr, "devhost: no clipboard text written to %s\n", path.c_str());
        g_failed = true;
    }
}

// false: the script cannot go on.
bool RunStep(const Step& step) {
    if (step.kind == StepKind::SaveAs) {
        g_saveAs = step.text;
        return true;
    }
    if (step.kind == StepKind::GridDrag || step.kind == StepKind::GridKey) {
        RunGridStep(step);
        return true;
    }
    if (step.kind == StepKind::Clipboard) {
        WriteClipboard(step.text);
        return true;
    }
    if (step.kind == StepKind::Drag || step.kind == StepKind::DoubleClick ||
        step.kind == StepKind::Wheel || step.kind == StepKind::Key ||
        step.kind == StepKind::GraphButton || step.kind == StepKind::TimeGraph)
        return RunGraphStep(step);
    if (step.kind == StepKind::Window) {
        HWND h = step.text == "main" ? g_main : TopLevelWindow(step.text);
        if (!h) {
            std::fprintf(stderr, "devhost: no window \"%s\"\n", step.text.c_str());
            g_failed = true;
            return false;
        }
        g_script.target = h;
        return true;
    }
    if (step.kind == StepKind::Shot) {
        BringOnScreen(g_script.target);
        RedrawWindow(g_script.target, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (!g_script.target || !Screenshot(g_script.target, step.text)) {
            std::fprintf(stderr, "devhost: picture %s failed\n", step.text.c_str());
            g_failed = true;
        }
        return true;
    }
    if (step.kind == StepKind::Tick) {
        // The entry dialogs number their check boxes from this id (plugin/Win32EntryDialogs.h).
        constexpr int kFirstEntryBox = 1100;
        HWND box = g_script.target
                       ? GetDlgItem(g_script.target, kFirstEntryBox + std::atoi(step.text.c_str()))
                       : nullptr;
        if (!box || !IsWindowEnabled(box)) {
            std::fprintf(stderr, "devhost: no entry box %s\n", step.text.c_str());
            g_failed = true;
            return true;
        }
        SendMessageA(box, BM_CLICK, 0, 0);
        return true;
    }
    const bool click = step.kind == StepKind::Click;
    const bool type = step.kind == StepKind::Type;
    FindCtx ctx{step.text.c_str(), nullptr};
    if (g_script.target)
        EnumChildWindows(g_script.target, click || type ? FindByCaption : FindComboEntry,
                         reinterpret_cast<LPARAM>(&ctx));
    if (type && ctx.found) {
        // A mouse click at the control's centre, then the keys into whatever took the focus.
        RECT r{};
        GetClientRect(ctx.found, &r);
        const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageA(ctx.found, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        SendMessageA(ctx.found, WM_LBUTTONUP, 0, centre);
        HWND keys = GetFocus() ? GetFocus() : ctx.found;
        for (unsigned char c : step.typed) SendMessageA(keys, WM_CHAR, c, 0);
        SendMessageA(keys, WM_KEYDOWN, VK_RETURN, 0);
        SendMessageA(keys, WM_KEYUP, VK_RETURN, 0);
        return true;
    }
    // Sent: a click that opens a modal dialog returns when it closes; meanwhile the timer
    // runs the later steps inside the dialog's loop.
    if (click && ctx.found) SendMessageA(ctx.found, BM_CLICK, 0, 0);
    if (!ctx.found) {
        std::fprintf(stderr,
                     click ? "devhost: no control \"%s\"\n" : "devhost: no list entry \"%s\"\n",
                     step.text.c_str());
        g_failed = true;
    }
    return true;
}

void AdvanceScript() {
    Script& s = g_script;
    if (s.phase == Phase::Setup || s.phase == Phase::Interactive || s.phase == Phase::Done) return;
    if (s.phase == Phase::Linger) {
        if (Due()) Finish();
        return;
    }
    if (!QueueIdle()) return;
    switch (s.phase) {
        case Phase::Steps:
            if (s.next < g_opt.steps.size()) {
                const Step& step = g_opt.steps[s.next];
                if (step.kind == StepKind::Shot && PlotPending(s.target)) return;
                ++s.next;
                if (!RunStep(step)) Finish();
            } else if (!g_opt.screenshot.empty()) {
                s.phase = Phase::Redraw;
            } else if (g_opt.exitAfterMs >= 0) {
                s.phase = Phase::Linger;
                Wait(static_cast<DWORD>(g_opt.exitAfterMs));
            } else {
                s.phase = Phase::Interactive;
            }
            return;
        case Phase::Redraw:
            if (!s.target || !IsWindowVisible(s.target)) {
                std::fprintf(stderr, "devhost: screenshot failed: the window is not shown\n");
                g_failed = true;
                Finish();
                return;
            }
            if (PlotPending(s.target)) return;
            BringOnScreen(s.target);
            RedrawWindow(s.target, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
            s.phase = Phase::Capture;
            return;
        case Phase::Capture:
            if (!Screenshot(s.target, g_opt.screenshot)) {
                std::fprintf(stderr, "devhost: screenshot failed\n");
                g_failed = true;
            }
            Finish();
            return;
        default: return;
    }
}

VOID CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // Steps wait while a box or a file dialog is open.
    if (!WatchDialogs()) AdvanceScript();
}

BOOL CALLBACK ForgetShown(HWND h, LPARAM) {
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    if (style & WS_VISIBLE) SetWindowLongA(h, GWL_STYLE, style & ~WS_VISIBLE);
    return TRUE;
}

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

}  // namespace

// ---------------------------------------------------------------- main

int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(Utf8(wargv[i]));
    std::vector<char*> argvUtf8;
    for (auto& a : args) argvUtf8.push_back(a.data());
    argvUtf8.push_back(nullptr);
    char** argv = argvUtf8.data();
    const int parsed = ParseOptions(argc, argv);
    if (parsed >= 0) return parsed;
    // The plug-in's state keeps a path in 261 bytes: a longer one is not cut short.
    for (const std::string* p : {&g_opt.left, &g_opt.right}) {
        if (HostPath(*p).size() > 260) {
            std::fprintf(stderr, "devhost: path longer than 260 bytes: %s\n", p->c_str());
            return 2;
        }
    }
    if (!g_opt.logPath.empty()) g_log = OpenUtf8(g_opt.logPath, "w");
    if (!g_opt.rateGiven)
        if (const int rate = RateOfFirstFile()) g_opt.rate = rate;

    HMODULE dll = LoadLibraryW(Wide(g_opt.dll).c_str());
    if (!dll) {
        std::fprintf(stderr, "devhost: cannot load %s\n", g_opt.dll.c_str());
        return 1;
    }
    auto load =
        reinterpret_cast<LoadEffectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "LoadEffect")));
    auto unload = reinterpret_cast<UnLoadEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "UnLoadEffect")));
    auto props = reinterpret_cast<DefPropsFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "QVKXPSDefProps")));
    if (!load || !unload || !props) {
        std::fprintf(stderr, "devhost: %s lacks the plug-in exports\n", g_opt.dll.c_str());
        return 1;
    }
    char name[13] = {};
    int32_t value = 0;
    int32_t propVals[5] = {};
    props(name, &value, propVals);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RqDevHostParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    std::string title = std::string("devhost - ") + name;
    HWND parent = CreateWindowA("RqDevHostParent", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                200, nullptr, nullptr, wc.hInstance, nullptr);
    if (!parent) {
        std::fprintf(stderr, "devhost: cannot create a window (no display?)\n");
        return 1;
    }
    g_autoAnswer = !g_opt.screenshot.empty() || !HasDisplay();
    // Installed before the effect exists: its construction and LoadState may show boxes.
    const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, Tick);

    QVEffect* effect = load(HostCallbackImpl, 0x5151, parent);
    if (!effect) {
        std::fprintf(stderr, "devhost: LoadEffect failed\n");
        return 1;
    }

    bool restore = false;
    if (!g_opt.left.empty() || !g_opt.right.empty()) {
        g_readState = PreloadBlock();
        restore = true;
    } else if (!g_opt.statePath.empty() && ReadFileBytes(g_opt.statePath, g_readState) &&
               g_readState.size() >= 562) {
        restore = true;
    }
    if (restore) {
        g_readPos = 0;
        effect->LoadState();
    }

    HWND main = effect->GetMainWindow();
    g_main = main;
    const bool interactive = g_opt.screenshot.empty() && g_opt.exitAfterMs < 0;
    if (interactive) {
        SetWindowPos(parent, nullptr, 40, 40, 400, 120, SWP_NOZORDER);
        ShowWindow(parent, SW_SHOWNOACTIVATE);
    }
    if (main) {
        const bool sized = g_opt.width > 0 && g_opt.height > 0;
        SetWindowPos(main, HWND_TOP, 0, 0, g_opt.width, g_opt.height,
                     SWP_SHOWWINDOW | (sized ? 0 : SWP_NOSIZE));
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
        RECT r;
        GetWindowRect(main, &r);
        // The system keeps a window within what the screen allows; a layout picture of
        // another size than asked would mislead.
        if (sized && (r.right - r.left != g_opt.width || r.bottom - r.top != g_opt.height)) {
            std::fprintf(stderr,
                         "devhost: the main window is %ldx%ld, not %dx%d (screen too small?)\n",
                         r.right - r.left, r.bottom - r.top, g_opt.width, g_opt.height);
            g_failed = true;
        }
    }

    g_script.target = main;
    g_script.phase = Phase::Steps;
    MSG msg;
    while (g_script.phase != Phase::Done) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (g_script.phase == Phase::Interactive && main && !IsWindowVisible(main)) break;
            continue;
        }
        // The queue is empty: the script's next move, else sleep until a message comes (the
        // timer's at the latest).
        const Phase before = g_script.phase;
        const size_t step = g_script.next;
        if (!WatchDialogs()) AdvanceScript();
        if (g_script.phase == before && g_script.next == step) WaitMessage();
    }

    // A shown top-level window that is hidden waits, under Wine, for a window manager to
    // confirm its withdrawal, two seconds each where there is none (a virtual display). At
    // the end of an unattended run the windows are taken down unhidden: without their
    // visible bit the destruction removes them from the display at once.
    if (!interactive) EnumThreadWindows(GetCurrentThreadId(), ForgetShown, 0);

    if (!g_opt.statePath.empty()) {
        g_writeState.clear();
        effect->SaveState();
        if (FILE* f = OpenUtf8(g_opt.statePath, "wb")) {
            std::fwrite(g_writeState.data(), 1, g_writeState.size(), f);
            std::fclose(f);
        }
    }
    unload(effect);
    KillTimer(nullptr, timer);
    DestroyWindow(parent);
    if (g_log) std::fclose(g_log);
    FreeLibrary(dll);
    if (g_nextAnswer < g_opt.answers.size()) {
        std::fprintf(stderr, "devhost: %u --answer left unused: no box asked for it\n",
                     static_cast<unsigned>(g_opt.answers.size() - g_nextAnswer));
        g_failed = true;
    }
    return g_failed ? 1 : 0;
}
