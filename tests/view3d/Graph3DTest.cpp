// The OpenGL plot under Wine: frames of a set, the mouse, and a plot created and destroyed
// many times while its set is replaced, leaving no thread, window or GDI object behind.
#include "view3d/Graph3D.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <windows.h>

#include <cmath>
#include <memory>

namespace {

constexpr DWORD kGenerous = 30000;  // only so that a broken build cannot hang the run

int ThreadsOfThisProcess() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snap);
    return n;
}

class Parent {
public:
    Parent() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Graph3DTestParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "Graph3DTestParent", "plot test",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 480, 400,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~Parent() { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A ramp over rows and columns.
std::unique_ptr<rq::Graph3DSet> Ramp(int rows, int cols) {
    auto s = std::make_unique<rq::Graph3DSet>(rows, cols, "DATA3D");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) s->At(r, c) = r + c;
    return s;
}

void Fill(rq::CQVGraph3D& plot, int rows, int cols) {
    plot.Lock();
    plot.Model().SetSet(Ramp(rows, cols));
    plot.SetAxisUnits("ms", "Hz", "dB");
    plot.SetRanges(0, rows - 1, 0, cols - 1, 0, rows + cols - 2);
    plot.Unlock();
    plot.RequestRedraw();
}

struct Picture {
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    int Count(bool (*test)(const unsigned char*)) const {
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += test(&rgb[i]) ? 1 : 0;
        return n;
    }
};

TEST(Graph3D, DrawsTheSetInTheColoursOfTheTableOnTheChosenBackground) {
    Parent parent;
    rq::KXIRg3Dlib plot;
    ASSERT_TRUE(plot.Create(parent.hwnd, 0, 0, 320, 240));
    ASSERT_TRUE(plot.WaitUntilReady(kGenerous));
    Fill(plot, 20, 30);
    Picture p;
    ASSERT_TRUE(plot.CaptureFrame(p.rgb, p.width, p.height, kGenerous))
        << plot.FramesDrawn() << " drawn, " << plot.FramesSkipped() << " skipped";
    RECT client;
    GetClientRect(plot.Window(), &client);  // the border takes a pixel each side
    ASSERT_EQ(p.width, client.right);
    ASSERT_EQ(p.height, client.bottom);
    const int background =
        p.Count([](const unsigned char* c) { return c[0] == 12 && c[1] == 12 && c[2] == 12; });
    // Mostly the dark background, with the surface's blue and red ends and the white box.
    EXPECT_GT(background, p.width * p.height / 4);
    EXPECT_GT(p.Count([](const unsigned char* c) { return c[2] > 100 && c[0] < 40; }), 50);
    EXPECT_GT(p.Count([](const unsigned char* c) { return c[0] > 100 && c[2] < 40; }), 50);
    EXPECT_GT(
        p.Count([](const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }), 20);

    // Time slices on white: no dark background left, and still the ramp's colours.
    plot.Lock();
    plot.Model().whiteBackground = true;
    plot.Model().displayMode = rq::DisplayMode::TimeSlices;
    plot.Unlock();
    ASSERT_TRUE(plot.CaptureFrame(p.rgb, p.width, p.height, kGenerous));
    EXPECT_EQ(p.Count([](const unsigned char* c) { return c[0] == 12 && c[1] == 12; }), 0);
    EXPECT_GT(
        p.Count([](const unsigned char* c) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }),
        p.width * p.height / 4);
    EXPECT_GT(p.Count([](const unsigned char* c) { return c[2] > 100 && c[0] < 40; }), 50);
    EXPECT_GT(plot.FramesDrawn(), 0);
    plot.Destroy();
    EXPECT_FALSE(plot.ThreadRunning());
    EXPECT_EQ(plot.Window(), nullptr);
}

TEST(Graph3D, MouseOrbitsAndTheWheelZoomsFromEitherThread) {
    Parent parent;
    rq::KXIRg3Dlib plot;
    ASSERT_TRUE(plot.Create(parent.hwnd, 0, 0, 320, 240));
    ASSERT_TRUE(plot.WaitUntilReady(kGenerous));
    Fill(plot, 5, 5);
    std::vector<unsigned char> rgb;
    int w, h;
    ASSERT_TRUE(plot.CaptureFrame(rgb, w, h, kGenerous));  // the size is known now
    HWND win = plot.Window();
    plot.Lock();
    const double azimuth = plot.Model().camera.azimuth;
    const double elevation = plot.Model().camera.elevation;
    plot.Unlock();
    // A left drag of 32 pixels to the right and 24 down: 32 / width of 2 pi, 24 / height of pi.
    SendMessageA(win, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(win, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(132, 124));
    SendMessageA(win, WM_LBUTTONUP, 0, MAKELPARAM(132, 124));
    // Moving without a button does nothing.
    SendMessageA(win, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    plot.Lock();
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(plot.Model().camera.azimuth, azimuth + 32 * 2 * pi / w, 1e-9);
    EXPECT_NEAR(plot.Model().camera.elevation, elevation + 24 * pi / h, 1e-9);
    plot.Unlock();
    // The wheel as the main window forwards it (this thread) and over the plot itself.
    plot.OnMouseWheel(0, 0, MAKEWPARAM(0, WHEEL_DELTA));
    SendMessageA(win, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(5, 5));
    SendMessageA(win, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(5, 5));
    plot.Lock();
    EXPECT_NEAR(plot.Model().camera.Distance(), 2.6, 1e-12);
    plot.Unlock();
    // A right drag pans: eye and look-at point move together.
    plot.Lock();
    const rq::Vec3 at = plot.Model().camera.lookAt;
    plot.Unlock();
    SendMessageA(win, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    SendMessageA(win, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(140, 100));
    SendMessageA(win, WM_RBUTTONUP, 0, MAKELPARAM(140, 100));
    plot.Lock();
    const rq::Vec3 moved = plot.Model().camera.lookAt;
    plot.Unlock();
    EXPECT_GT(std::fabs(moved.x - at.x) + std::fabs(moved.z - at.z), 0.01);
}

TEST(Graph3D, CreatedAndDestroyedManyTimesWhileItsSetIsReplacedLeavesNothingBehind) {
    Parent parent;
    {
        // The system starts helper threads of its own with the first OpenGL window; they
        // are not ours to count.
        rq::KXIRg3Dlib warm;
        ASSERT_TRUE(warm.Create(parent.hwnd, 0, 0, 200, 150));
        ASSERT_TRUE(warm.WaitUntilReady(kGenerous));
        Fill(warm, 4, 4);
    }
    Pump();
    const int threads = ThreadsOfThisProcess();
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    int drawn = 0;
    for (int i = 0; i < 1000; ++i) {
        rq::KXIRg3Dlib plot;
        ASSERT_TRUE(plot.Create(parent.hwnd, 0, 0, 200, 150));
        // Every third plot goes before its window exists; the others while frames are asked
        // for and the set is replaced under them.
        if (i % 3 != 0) {
            ASSERT_TRUE(plot.WaitUntilReady(kGenerous));
            for (int k = 0; k < 3; ++k) Fill(plot, 8 + k, 12);
        }
        if (i % 60 == 1) {  // one that waited for its window
            std::vector<unsigned char> rgb;
            int w, h;
            drawn += plot.CaptureFrame(rgb, w, h, kGenerous) ? 1 : 0;
        }
        plot.Destroy();
        ASSERT_FALSE(plot.ThreadRunning());
        if (i % 100 == 0) Pump();
    }
    EXPECT_EQ(drawn, 17);
    Pump();
    EXPECT_EQ(ThreadsOfThisProcess(), threads);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
    // The class went with the last plot.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), rq::kGraph3DClassName, &wc));
}

}  // namespace
