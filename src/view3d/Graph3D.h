// Graph3D: the OpenGL plot of the 3D window (CQVGraph3D) and its mouse behaviour (KXIRg3Dlib).
//
// The plot window, its device context, the OpenGL context and every OpenGL call belong to a
// render thread that Create starts and Destroy ends (joined before it returns). The plot
// data (the PlotModel: set, ranges, formats, units, options, camera, colour table) is shared
// with the user-interface thread under one critical section:
//  - the user-interface thread changes it only between Lock and Unlock, then asks for a
//    frame with RequestRedraw (a posted 0x8080, never a direct call);
//  - the render thread draws a frame only when it obtains the lock without waiting; a frame
//    that finds the lock taken is skipped (the holder asks for a frame when it is done);
//  - nobody sends (synchronously) to the other thread while holding the lock, and the
//    user-interface thread keeps answering sent messages while it waits for the render
//    thread, so the two can never wait for each other.
// The window is a child of a window of the user-interface thread; move it with Move (an
// asynchronous window position), never with a synchronous call while holding the lock.
//
// Index: 1. messages and the class name  2. CQVGraph3D  3. KXIRg3Dlib
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "engine/Messages.h"
#include "ui/GdiOwners.h"
#include "ui/WindowClass.h"
#include "ui/WindowMessages.h"
#include "view3d/PlotModel.h"
#include "view3d/Waterfall.h"

namespace rq {

// ---------------------------------------------------------------- 1. messages

inline constexpr const char* kGraph3DClassName = "QV_MYGRAPH3D_KXIR";
// The plot window's own messages are kMsgPlotRedraw, kMsgPlotEnd and kMsgPlotCapture of
// ui/WindowMessages.h.

// ---------------------------------------------------------------- 2. CQVGraph3D

class CQVGraph3D : public PlotPort {
public:
    CQVGraph3D();
    ~CQVGraph3D() override;
    CQVGraph3D(const CQVGraph3D&) = delete;
    CQVGraph3D& operator=(const CQVGraph3D&) = delete;

    // Starts the render thread, which creates the child window (x, y, width x height in
    // `parent`) and its OpenGL context. Returns at once; false only when no thread starts.
    bool Create(HWND parent, int x, int y, int width, int height);
    // Asks the render thread to end, waits for it (answering sent messages meanwhile), then
    // frees the set and the lock's users' data. Safe to call twice and without Create.
    void Destroy();

    // Ranges, units: the caller holds the lock. -1 when a minimum is above its maximum.
    int SetRanges(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    void SetAxisUnits(const char* x, const char* y, const char* z);

    // PlotPort.
    void Lock() override;
    void Unlock() override;
    PlotModel& Model() override { return model_; }
    void RequestRedraw() override;

    HWND Window() const { return window_.load(); }
    // Waits (answering sent messages) until the window exists or its creation failed; true
    // when there is a window.
    bool WaitUntilReady(DWORD timeoutMs);
    // Moves and sizes the window without waiting for the render thread.
    void Move(int x, int y, int width, int height);
    // Draws a frame and reads it back (RGB rows from the top). False when no frame could be
    // drawn within the time.
    bool CaptureFrame(std::vector<unsigned char>& rgb, int& width, int& height, DWORD timeoutMs);
    // Where the pixel-format failures are told; null: nowhere (the thread still ends).
    void SetMessages(Messages* messages) { messages_ = messages; }

    bool Busy() const { return busy_.load() != 0; }
    int FramesDrawn() const { return framesDrawn_.load(); }
    int FramesSkipped() const { return framesSkipped_.load(); }
    bool ThreadRunning() const;

    // Mouse operations; the base leaves them empty. Called on the render thread for the
    // window's own mouse messages; OnMouseWheel also from the user-interface thread (the
    // main window forwards the wheel), so every camera change takes the lock.
    virtual void OnMouseMove(int x, int y, WPARAM keys);
    virtual void OnMouseWheel(int x, int y, WPARAM wParam);
    virtual void OnLButtonDown(int x, int y, WPARAM keys);
    virtual void OnLButtonUp(int x, int y, WPARAM keys);
    virtual void OnRButtonDown(int x, int y, WPARAM keys);
    virtual void OnRButtonUp(int x, int y, WPARAM keys);

protected:
    // After a camera change: "PLOT abort" while a frame is being drawn, else a redraw.
    void CameraChanged();

    bool rotating = false, panning = false;  // render thread
    int lastRotateX = 0, lastRotateY = 0;    // pixels
    int lastPanX = 0, lastPanY = 0;          // pixels

private:
    static DWORD WINAPI ThreadMain(void* self);
    static WindowClass& Class();  // "QV_MYGRAPH3D_KXIR"
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    DWORD Run();
    bool InitGl(HWND hwnd);
    void FreeGl();
    void Render();
    void PrintFrame(HDC target);
    void DrawData();
    void DrawAxes();
    void DrawAxis(int axis);  // its tick marks
    void DrawLabels();        // the tick labels of all three axes
    void Print(const char* text);
    void TellFailure(const char* text);

    CRITICAL_SECTION lock_;  // guards model_ and the capture request
    PlotModel model_;

    // Render thread and window.
    HANDLE thread_ = nullptr;  // owned
    DWORD threadId_ = 0;
    HANDLE ready_ = nullptr;  // manual reset: the window exists or creation failed
    std::atomic<HWND> window_{nullptr};
    HWND parent_ = nullptr;
    int x_ = 0, y_ = 0;
    std::atomic<int> width_{1}, height_{1};  // client size, pixels (render thread writes)
    HDC dc_ = nullptr;                       // the window's DC (render thread)
    HGLRC rc_ = nullptr;                     // the OpenGL context (render thread)
    unsigned listBase_ = 0;                  // 96 display lists of the characters 32 .. 127
    FontOwner font_;                         // the label font, kept for measuring labels
    int fontHeight_ = 13;                    // pixels
    int spaceWidth_ = 3;                     // advance of a space, pixels
    ClassUse classUse_;                      // held from Create to the end of Destroy
    Messages* messages_ = nullptr;

    std::atomic<int> busy_{0};  // 1 while a frame is drawn
    std::atomic<int> framesDrawn_{0}, framesSkipped_{0};

    // A pending frame read-back (under lock_).
    struct Capture {
        std::vector<unsigned char>* out = nullptr;
        int width = 0, height = 0;
        HANDLE done = nullptr;  // set once read
    };
    Capture* capture_ = nullptr;
};

// ---------------------------------------------------------------- 3. KXIRg3Dlib

// Left drag orbits, right drag pans, the wheel zooms.
class KXIRg3Dlib final : public CQVGraph3D {
public:
    ~KXIRg3Dlib() override;
    void OnMouseMove(int x, int y, WPARAM keys) override;
    void OnMouseWheel(int x, int y, WPARAM wParam) override;
    void OnLButtonDown(int x, int y, WPARAM keys) override;
    void OnLButtonUp(int x, int y, WPARAM keys) override;
    void OnRButtonDown(int x, int y, WPARAM keys) override;
    void OnRButtonUp(int x, int y, WPARAM keys) override;
};

}  // namespace rq
