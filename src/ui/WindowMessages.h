// The private window messages of the plug-in, all in one place: who sends each to whom and
// what its parameters carry. The numbers are part of how the windows talk to each other (and
// the main window's 0x8005 is open to anyone who wants the 3D window refreshed), so they
// never change.
//
// Every number is at or above 0x8000, where BaseWnd hands messages to OnUserMessage. A number
// may serve twice when sender and receiver differ (0x8001, 0x8046): a window only ever sees
// one meaning of it.
//
// No <windows.h>: plain numbers that UINT and WORD compare with.
#pragma once

namespace rq {

// The first private message: from here up BaseWnd routes everything to OnUserMessage.
inline constexpr unsigned kFirstUserMessage = 0x8000;

// ---- the graph to the main window (its parent)
inline constexpr unsigned kMsgBackgroundChanged = 0x8002;  // sent; wParam 1 white scheme, 0 dark
inline constexpr unsigned kMsgArrivalMoved = 0x8003;       // posted; wParam the graph window
inline constexpr unsigned kMsgSelectorMoved = 0x8004;      // posted; wParam the graph window
// ---- anyone to the main window: refresh the 3D window (no window of ours sends it)
inline constexpr unsigned kMsgRefresh3D = 0x8005;

// ---- the 3D plot's window, on its render thread
inline constexpr unsigned kMsgPlotEnd = 0x8001;      // the render thread ends itself
inline constexpr unsigned kMsgPlotRedraw = 0x8080;   // draw a frame
inline constexpr unsigned kMsgPlotCapture = 0x8081;  // draw a frame and read it back

// ---- a NumberBox to its parent: WM_COMMAND notification codes (high word of wParam),
// and the wheel
inline constexpr unsigned short kNumberBoxKey = 0x8082;     // low word the virtual key
inline constexpr unsigned short kNumberBoxCommit = 0x8083;  // focus lost: value committed
inline constexpr unsigned kNumberBoxWheel = 0x8084;         // wParam the wheel's, lParam the box

// ---- the table's EditBox
inline constexpr unsigned kEditBoxValue = 0x8046;       // to its parent: wParam value, lParam box
inline constexpr unsigned short kEditBoxKey = 0x8047;   // its EDIT to it (WM_COMMAND code): low
                                                        // word the virtual key

// ---- the colour map slider to the colour map editor
inline constexpr unsigned kMsgThumbMoved = 0x8050;  // wParam thumb, lParam float* change
inline constexpr unsigned kMsgThumbDrag = 0x8052;   // wParam thumb, lParam 1 start / 0 end
inline constexpr unsigned kMsgSliderBlur = 0x804C;  // lParam the slider
inline constexpr unsigned kMsgShiftDown = 0x8045;   // lParam the slider
inline constexpr unsigned kMsgShiftUp = 0x8046;     // lParam the slider

// ---- the "Load Ambient" dialog to itself: its file failed the header check
inline constexpr unsigned kMsgRefuseFile = 0x8001;

}  // namespace rq
