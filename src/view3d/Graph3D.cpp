// Graph3D: the render thread, the plot window's messages, the frame (data, box, ticks and
// labels) and the mouse.
//
// Sections: 1. waiting  2. life of the plot  3. the class, the render thread and its window
// 4. the frame  5. KXIRg3Dlib's mouse
#include "view3d/Graph3D.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/Module.h"
#include "view3d/AxisLabels.h"

namespace rq {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kEndWaitMs = 500;     // the render thread normally ends within this
constexpr DWORD kEndGraceMs = 10000;  // ... and a frame in a slow renderer within this
constexpr DWORD kReadyWaitMs = 10000;

// ---------------------------------------------------------------- 1. waiting

// Waits for `handle`, answering messages sent to this thread meanwhile (a window of the
// other thread may send to its parent here). True when it was signalled.
bool WaitAnswering(HANDLE handle, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return true;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        return false;  // timeout or failure
    }
}

}  // namespace

// ---------------------------------------------------------------- 2. life of the plot

CQVGraph3D::CQVGraph3D() { InitializeCriticalSection(&lock_); }

CQVGraph3D::~CQVGraph3D() {
    Destroy();
    DeleteCriticalSection(&lock_);
}

bool CQVGraph3D::Create(HWND parent, int x, int y, int width, int height) {
    if (thread_) return true;
    parent_ = parent;
    x_ = x, y_ = y;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    model_.displayMode = DisplayMode::Surface;
    model_.surfaceStyle = 1;
    model_.camera.Reset();
    // Registered here, before the thread: the render thread only creates the window, and
    // Destroy unregisters the class after the thread (and so the window) has ended.
    if (!classUse_.Acquire(Class())) return false;
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &CQVGraph3D::ThreadMain, this, 0, &threadId_);
    if (!thread_) {
        if (ready_) CloseHandle(ready_);
        ready_ = nullptr;
        classUse_.Release();
        return false;
    }
    return true;
}

bool CQVGraph3D::ThreadRunning() const {
    return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

void CQVGraph3D::Destroy() {
    if (thread_) {
        // The thread may still be creating its window: let it finish, so that the end
        // request reaches a message loop.
        if (ready_) WaitAnswering(ready_, kReadyWaitMs);
        if (HWND w = window_.load())
            PostMessageA(w, kMsgPlotEnd, 0, 0);
        else
            PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        bool ended = WaitAnswering(thread_, kEndWaitMs);
        // A frame in a software renderer can take longer; ending a thread by force could
        // leave the lock or the heap held by it, so it gets a long grace first.
        if (!ended) ended = WaitAnswering(thread_, kEndGraceMs);
        if (!ended) {
            OutputDebugStringA("PLOT abort\n");
            TerminateThread(thread_, 1);
            WaitForSingleObject(thread_, INFINITE);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    if (ready_) {
        CloseHandle(ready_);
        ready_ = nullptr;
    }
    window_ = nullptr;
    model_.SetSet(nullptr);
    model_.ticks[0] = model_.ticks[1] = model_.ticks[2] = AxisTicks{};
    classUse_.Release();
}

int CQVGraph3D::SetRanges(double x0, double x1, double y0, double y1, double z0, double z1) {
    return model_.SetRanges(x0, x1, y0, y1, z0, z1);
}

void CQVGraph3D::SetAxisUnits(const char* x, const char* y, const char* z) {
    model_.SetAxisUnits(x, y, z);
}

void CQVGraph3D::Lock() { EnterCriticalSection(&lock_); }
void CQVGraph3D::Unlock() { LeaveCriticalSection(&lock_); }

void CQVGraph3D::RequestRedraw() {
    if (HWND w = window_.load()) PostMessageA(w, kMsgPlotRedraw, 0, 0);
}

bool CQVGraph3D::WaitUntilReady(DWORD timeoutMs) {
    if (!ready_) return false;
    WaitAnswering(ready_, timeoutMs);
    return window_.load() != nullptr;
}

void CQVGraph3D::Move(int x, int y, int width, int height) {
    x_ = x, y_ = y;
    if (HWND w = window_.load())
        SetWindowPos(w, nullptr, x, y, std::max(width, 1), std::max(height, 1),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

bool CQVGraph3D::CaptureFrame(std::vector<unsigned char>& rgb, int& width, int& height,
                              DWORD timeoutMs) {
    HWND w = window_.load();
    if (!w) return false;
    Capture request;
    request.out = &rgb;
    request.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!request.done) return false;
    Lock();
    capture_ = &request;
    Unlock();
    PostMessageA(w, kMsgPlotCapture, 0, 0);
    bool ok = WaitAnswering(request.done, timeoutMs);
    Lock();
    // The render thread reads capture_ only under the lock: once cleared here it is gone.
    if (capture_ == &request) capture_ = nullptr;
    ok = ok && WaitForSingleObject(request.done, 0) == WAIT_OBJECT_0;
    Unlock();
    CloseHandle(request.done);
    width = request.width;
    height = request.height;
    return ok && !rgb.empty();
}

void CQVGraph3D::CameraChanged() {
    if (busy_.load()) {
        OutputDebugStringA("PLOT abort\n");
        return;
    }
    RequestRedraw();
}

void CQVGraph3D::OnMouseMove(int, int, WPARAM) {}
void CQVGraph3D::OnMouseWheel(int, int, WPARAM) {}
void CQVGraph3D::OnLButtonDown(int, int, WPARAM) {}
void CQVGraph3D::OnLButtonUp(int, int, WPARAM) {}
void CQVGraph3D::OnRButtonDown(int, int, WPARAM) {}
void CQVGraph3D::OnRButtonUp(int, int, WPARAM) {}

void CQVGraph3D::TellFailure(const char* text) {
    OutputDebugStringA("PLOT abort\n");
    if (messages_) messages_->Show(text, "Error", MsgButtons::Ok, true);
}

// ---------------------------------------------------------------- 3. render thread, window

DWORD WINAPI CQVGraph3D::ThreadMain(void* self) { return static_cast<CQVGraph3D*>(self)->Run(); }

DWORD CQVGraph3D::Run() {
    // WS_EX_NOPARENTNOTIFY: the parent belongs to the other thread; nothing needs to wait
    // for it when this window comes and goes.
    HWND hwnd = CreateWindowExA(
        WS_EX_NOPARENTNOTIFY, kGraph3DClassName, "",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, x_, y_,
        width_.load(), height_.load(), parent_, nullptr, ModuleInstance(), this);
    if (!hwnd) {
        SetEvent(ready_);
        return static_cast<DWORD>(-1);
    }
    window_ = hwnd;
    SetEvent(ready_);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // WM_QUIT without the end message (a failed pixel format): the window goes with us.
    if (IsWindow(hwnd)) {
        FreeGl();
        DestroyWindow(hwnd);
    }
    window_ = nullptr;
    return 0;
}

WindowClass& CQVGraph3D::Class() {
    static WindowClass c({kGraph3DClassName, &AttachedWindowProc<CQVGraph3D, &CQVGraph3D::Handle>,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_OWNDC});
    return c;
}

LRESULT CQVGraph3D::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (msg) {
        case WM_CREATE:
            if (!InitGl(hwnd)) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            width_ = std::max<int>(LOWORD(lParam), 1);
            height_ = HIWORD(lParam);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            Render();
            EndPaint(hwnd, &ps);
            return 0;
        }
        case kMsgPlotRedraw:
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
            return 0;
        case kMsgPlotCapture:
            // Drawn at once: a window that is covered or hidden gets no paint.
            Render();
            return 0;
        case WM_PRINTCLIENT:
            // A picture of the plot for a caller's DC (a screen copy does not see OpenGL).
            PrintFrame(reinterpret_cast<HDC>(wParam));
            return 0;
        case kMsgPlotEnd:
            FreeGl();
            DestroyWindow(hwnd);
            PostQuitMessage(0);
            return 0;
        case WM_DESTROY:
            FreeGl();
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            return 0;
        case WM_MOUSEMOVE: OnMouseMove(x, y, wParam); return 0;
        case WM_MOUSEWHEEL: {
            POINT p{x, y};
            ScreenToClient(hwnd, &p);
            OnMouseWheel(p.x, p.y, wParam);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (IsWindowEnabled(hwnd)) SetFocus(hwnd);
            SetCapture(hwnd);
            OnLButtonDown(x, y, wParam);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(x, y, wParam);
            if (!(wParam & MK_RBUTTON)) ReleaseCapture();
            return 0;
        case WM_RBUTTONDOWN:
            if (IsWindowEnabled(hwnd)) SetFocus(hwnd);
            SetCapture(hwnd);
            OnRButtonDown(x, y, wParam);
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(x, y, wParam);
            if (!(wParam & MK_LBUTTON)) ReleaseCapture();
            return 0;
        default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool CQVGraph3D::InitGl(HWND hwnd) {
    dc_ = GetDC(hwnd);
    if (!dc_) return false;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;  // 40
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (format == 0) {
        TellFailure("ChoosePixelFormat failed");
        return false;
    }
    if (!SetPixelFormat(dc_, format, &pfd)) {
        TellFailure("SetPixelFormat failed");
        return false;
    }
    rc_ = wglCreateContext(dc_);
    if (!rc_ || !wglMakeCurrent(dc_, rc_)) {
        TellFailure("wglCreateContext failed");
        return false;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    listBase_ = glGenLists(96);
    fontHeight_ = MulDiv(10, GetDeviceCaps(dc_, LOGPIXELSY), 72);
    font_.Reset(CreateFontA(-fontHeight_, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                            OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH | FF_ROMAN, "Times New Roman"));
    if (listBase_ != 0 && font_) {
        SelectIn select(dc_, font_.Get());
        wglUseFontBitmapsA(dc_, 32, 96, listBase_);
        SIZE space{};
        if (GetTextExtentPoint32A(dc_, " ", 1, &space)) spaceWidth_ = space.cx;
    }
    return true;
}

void CQVGraph3D::FreeGl() {
    if (rc_) {
        if (listBase_ != 0) glDeleteLists(listBase_, 96);
        listBase_ = 0;
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc_);
        rc_ = nullptr;
    }
    font_.Reset();
    if (dc_) {
        if (HWND w = window_.load()) ReleaseDC(w, dc_);
        dc_ = nullptr;
    }
}

// ---------------------------------------------------------------- 4. the frame

void CQVGraph3D::Render() {
    if (!rc_) return;
    if (!TryEnterCriticalSection(&lock_)) {
        // The other thread is changing the data and asks for a frame when it is done.
        ++framesSkipped_;
        return;
    }
    PlotModel& m = model_;
    const int w = std::max(width_.load(), 1), h = height_.load();
    m.width = w;
    m.height = std::max(h, 1);
    m.RefreshRanges();
    if (m.whiteBackground)
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    else
        glClearColor(0.047058824f, 0.047058824f, 0.047058824f, 1.0f);
    busy_ = 1;

    // Every piece of fixed-pipeline state, every frame.
    glViewport(0, 0, w, std::max(h, 1));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double top = std::tan(kPi / 8) * Camera3D::kNear;
    const double right = top * w / std::max(h, 1);
    glFrustum(-right, right, -top, top, Camera3D::kNear, Camera3D::kFar);
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glPushMatrix();
    const Camera3D& c = m.camera;
    gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.lookAt.x, c.lookAt.y, c.lookAt.z, c.up.x, c.up.y,
              c.up.z);
    DrawData();
    DrawAxes();
    glPopMatrix();
    glFlush();
    if (capture_ && capture_->out) {
        // Read the back buffer before the swap leaves it undefined.
        capture_->out->assign(static_cast<size_t>(w) * std::max(h, 1) * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> up(capture_->out->size());
        glReadPixels(0, 0, w, std::max(h, 1), GL_RGB, GL_UNSIGNED_BYTE, up.data());
        const size_t row = static_cast<size_t>(w) * 3;
        for (int r = 0; r < std::max(h, 1); ++r)
            std::copy(up.begin() + static_cast<std::ptrdiff_t>(r * row),
                      up.begin() + static_cast<std::ptrdiff_t>((r + 1) * row),
                      capture_->out->begin() +
                          static_cast<std::ptrdiff_t>((std::max(h, 1) - 1 - r) * row));
        capture_->width = w;
        capture_->height = std::max(h, 1);
        if (capture_->done) SetEvent(capture_->done);
        capture_ = nullptr;
    }
    SwapBuffers(dc_);
    busy_ = 0;
    ++framesDrawn_;
    LeaveCriticalSection(&lock_);
}

void CQVGraph3D::PrintFrame(HDC target) {
    std::vector<unsigned char> rgb;
    Capture request;
    request.out = &rgb;
    Lock();
    capture_ = &request;
    Unlock();
    Render();
    Lock();
    if (capture_ == &request) capture_ = nullptr;  // the frame was skipped
    Unlock();
    if (!target || rgb.empty()) return;
    const int w = request.width, h = request.height;
    // Top-down BGR rows, each padded to four bytes.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    std::vector<unsigned char> bgr(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3 + c] =
                    rgb[(static_cast<size_t>(y) * w + x) * 3 + (2 - c)];
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(target, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                      static_cast<UINT>(h), bgr.data(), &bi, DIB_RGB_COLORS);
}

void CQVGraph3D::DrawData() {
    const PlotModel& m = model_;
    const Graph3DSet* s = m.Set();
    if (!s || s->Empty() || s->values.size() != static_cast<size_t>(s->rows) * s->columns) return;
    const std::vector<int> rows = m.DrawnRows(), cols = m.DrawnColumns();
    if (rows.empty() || cols.empty()) return;
    auto colour = [&](double v) {
        const Rgb c = m.colours.Lookup(m.ColourPosition(v));
        glColor4f(c.r, c.g, c.b, 1.0f);
    };
    auto vertex = [&](int r, int c, double v) {
        const Vec3 p =
            m.Map(s->rowValues[static_cast<size_t>(r)], s->columnValues[static_cast<size_t>(c)], v);
        glVertex3d(p.x, p.y, p.z);
    };
    auto point = [&](int r, int c) {
        const double v = s->At(r, c);
        colour(v);
        vertex(r, c, v);
    };
    const size_t nr = rows.size(), nc = cols.size();

    if (m.displayMode == DisplayMode::TimeSlices) {
        const double floor = m.zMin;
        for (size_t i = 0; i < nr; ++i) {
            const int r = rows[i];
            if (m.fill) {
                glBegin(GL_QUADS);
                for (size_t j = 0; j + 1 < nc; ++j) {
                    colour(floor);
                    vertex(r, cols[j], floor);
                    point(r, cols[j]);
                    point(r, cols[j + 1]);
                    colour(floor);
                    vertex(r, cols[j + 1], floor);
                }
                glEnd();
            } else {
                glBegin(GL_LINE_STRIP);
                for (size_t j = 0; j < nc; ++j) point(r, cols[j]);
                glEnd();
                glBegin(GL_LINE_STRIP);
                for (size_t j = 0; j < nc; ++j) {
                    colour(floor);
                    vertex(r, cols[j], floor);
                }
                glEnd();
                for (int c : {cols.front(), cols.back()}) {
                    glBegin(GL_LINES);
                    colour(floor);
                    vertex(r, c, floor);
                    point(r, c);
                    glEnd();
                }
            }
        }
        return;
    }

    if (nr == 1) {
        glBegin(GL_LINE_STRIP);
        for (size_t j = 0; j < nc; ++j) point(rows[0], cols[j]);
        glEnd();
        return;
    }
    if (m.surfaceStyle == 2) {
        glBegin(m.fill ? GL_TRIANGLES : GL_LINES);
        for (size_t i = 0; i + 1 < nr; ++i)
            for (size_t j = 0; j + 1 < nc; ++j) {
                const int r0 = rows[i], r1 = rows[i + 1], c0 = cols[j], c1 = cols[j + 1];
                if (m.fill) {
                    point(r0, c0), point(r1, c0), point(r0, c1);
                    point(r0, c1), point(r1, c1), point(r1, c0);
                } else {
                    point(r0, c0), point(r1, c0), point(r1, c0), point(r0, c1);
                    point(r0, c1), point(r0, c0);
                }
            }
        glEnd();
        return;
    }
    if (m.fill) {
        // The grid lines lie on the surface: push the faces back a little.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        glBegin(GL_QUADS);
        for (size_t i = 0; i + 1 < nr; ++i)
            for (size_t j = 0; j + 1 < nc; ++j) {
                const int r0 = rows[i], r1 = rows[i + 1], c0 = cols[j], c1 = cols[j + 1];
                point(r0, c0), point(r1, c0), point(r1, c1), point(r0, c1);
            }
        glEnd();
        glDisable(GL_POLYGON_OFFSET_FILL);
        const size_t e = std::max<size_t>(1, nr / 10), f = std::max<size_t>(1, nc / 10);
        glColor4f(0.5f, 0.5f, 0.5f, 0.8f);
        for (size_t i = e; i < nr; i += e) {
            glBegin(GL_LINE_STRIP);
            for (size_t j = 0; j < nc; ++j) vertex(rows[i], cols[j], s->At(rows[i], cols[j]));
            glEnd();
        }
        for (size_t j = f; j < nc; j += f) {
            glBegin(GL_LINE_STRIP);
            for (size_t i = 0; i < nr; ++i) vertex(rows[i], cols[j], s->At(rows[i], cols[j]));
            glEnd();
        }
        return;
    }
    for (size_t i = 0; i + 1 < nr; ++i)
        for (size_t j = 0; j + 1 < nc; ++j) {
            const int r0 = rows[i], r1 = rows[i + 1], c0 = cols[j], c1 = cols[j + 1];
            glBegin(GL_LINE_LOOP);
            point(r0, c0), point(r1, c0), point(r1, c1), point(r0, c1);
            glEnd();
        }
}

void CQVGraph3D::DrawAxes() {
    const PlotModel& m = model_;
    if (m.whiteBackground)
        glColor4f(0, 0, 0, 1);
    else
        glColor4f(1, 1, 1, 1);
    const double h2 = m.HalfHeight();
    glBegin(GL_LINE_LOOP);
    glVertex3d(-0.5, -h2, -0.5);
    glVertex3d(0.5, -h2, -0.5);
    glVertex3d(0.5, -h2, 0.5);
    glVertex3d(-0.5, -h2, 0.5);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3d(-0.5, -h2, -0.5);
    glVertex3d(-0.5, h2, -0.5);
    glVertex3d(-0.5, h2, 0.5);
    glVertex3d(-0.5, -h2, 0.5);
    glEnd();
    for (int axis = 0; axis < 3; ++axis) DrawAxis(axis);
    DrawLabels();
}

void CQVGraph3D::DrawAxis(int axis) {
    const PlotModel& m = model_;
    const AxisTicks& t = m.ticks[axis];
    glBegin(GL_LINES);
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<double>& list = pass == 0 ? t.majors : t.minors;
        const double len = pass == 0 ? kTickLength : kTickLength / 2;
        for (double v : list) {
            Vec3 at, out;
            TickAnchor(m, axis, v, at, out);
            glVertex3d(at.x, at.y, at.z);
            glVertex3d(at.x + out.x * len, at.y + out.y * len, at.z + out.z * len);
        }
    }
    glEnd();
}

void CQVGraph3D::DrawLabels() {
    if (listBase_ == 0 || !font_) return;
    SelectIn select(dc_, font_.Get());
    struct GdiMeasure final : LabelMeasure {
        HDC dc;
        explicit GdiMeasure(HDC d) : dc(d) {}
        void Measure(const std::string& text, int& width, int& height) const override {
            SIZE size{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            width = size.cx, height = size.cy;
        }
    } const measure(dc_);
    const std::vector<AxisLabel> labels = LayoutAxisLabels(model_, measure, fontHeight_);
    if (labels.empty()) return;
    // The texts in window coordinates: a projection of pixels for the raster positions.
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view[2], 0, view[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const AxisLabel& l : labels) {
        const double height = l.rect.top - l.rect.bottom;
        glRasterPos2d(l.rect.left, l.rect.bottom + height / 4.0);
        Print(l.text.c_str());
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CQVGraph3D::Print(const char* text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    // Only the characters the lists hold.
    for (char* c = buffer; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32 || static_cast<unsigned char>(*c) > 127) *c = '?';
    // Labels stay readable in front of the data: no depth test for them.
    glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glListBase(listBase_ - 32);
    // Some renderers give the space an empty list without its advance: spaces move the
    // raster position themselves.
    const char* run = buffer;
    for (const char* c = buffer;; ++c) {
        if (*c != ' ' && *c != '\0') continue;
        if (c > run) glCallLists(static_cast<GLsizei>(c - run), GL_UNSIGNED_BYTE, run);
        if (*c == '\0') break;
        glBitmap(0, 0, 0, 0, static_cast<GLfloat>(spaceWidth_), 0, nullptr);
        run = c + 1;
    }
    glPopAttrib();
}

// ---------------------------------------------------------------- 5. KXIRg3Dlib

KXIRg3Dlib::~KXIRg3Dlib() {
    // The render thread calls our overrides: it ends before this part of the object does.
    Destroy();
}

void KXIRg3Dlib::OnMouseMove(int x, int y, WPARAM keys) {
    const WPARAM buttons = keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (buttons == MK_LBUTTON && rotating) {
        Lock();
        PlotModel& m = Model();
        m.camera.Rotate(x - lastRotateX, y - lastRotateY, m.width, m.height);
        Unlock();
        lastRotateX = x, lastRotateY = y;
        CameraChanged();
    } else if (buttons == MK_RBUTTON && panning) {
        Lock();
        PlotModel& m = Model();
        m.camera.Pan(x - lastPanX, y - lastPanY, m.width, m.height);
        Unlock();
        lastPanX = x, lastPanY = y;
        CameraChanged();
    }
}

void KXIRg3Dlib::OnMouseWheel(int, int, WPARAM wParam) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta == 0) return;
    Lock();
    if (delta > 0)
        Model().camera.ZoomIn();
    else
        Model().camera.ZoomOut();
    Unlock();
    CameraChanged();
}

void KXIRg3Dlib::OnLButtonDown(int x, int y, WPARAM) {
    lastRotateX = x, lastRotateY = y;
    rotating = true;
}
void KXIRg3Dlib::OnLButtonUp(int, int, WPARAM) { rotating = false; }
void KXIRg3Dlib::OnRButtonDown(int x, int y, WPARAM) {
    lastPanX = x, lastPanY = y;
    panning = true;
}
void KXIRg3Dlib::OnRButtonUp(int, int, WPARAM) { panning = false; }

}  // namespace rq
