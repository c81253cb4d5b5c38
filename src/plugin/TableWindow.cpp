// The table window of the plug-in: made hidden with the main window, shown and hidden by the
// "Tabular" button, refilled when the state says what it shows changed (after the build).
#include <algorithm>

#include "plugin/PlugIn.h"
#include "plugin/TableLink.h"

namespace {

// Where the table window first opens: its outer rectangle on the screen.
constexpr RECT kTableRect = {50, 50, 560, 550};

class PlugInTableHost final : public rq::TableHost {
public:
    explicit PlugInTableHost(PlugIn& p) : p_(p) {}
    rq::TableContext TableData() override { return rq::TableContextOf(p_); }
    rq::Messages& TableMessages() override { return *p_.messages; }
    rq::Progress& TableProgress() override { return p_.progressBar; }
    void TableModalState(int state) override { p_.Call(kHostModalState, state, 0); }

private:
    PlugIn& p_;
};

}  // namespace

void PlugIn::CreateTableWindow() {
    if (!mainWnd) return;
    tableHost_ = std::make_unique<PlugInTableHost>(*this);
    tableWindow = std::make_unique<rq::DlgTableType>();
    if (!tableWindow->Create(mainFont_.Get(), mainWnd, kTableRect.left, kTableRect.top,
                             kTableRect.right, kTableRect.bottom, faceColour_, Rate(),
                             tableHost_.get()))
        tableWindow.reset();
}

void PlugIn::DestroyTableWindow() {
    if (tableWindow) tableWindow->Destroy();
    tableWindow.reset();
    tableHost_.reset();
}

void PlugIn::ToggleTable() {
    if (!tableWindow) return;
    if (tableWindow->Shown())
        tableWindow->Hide();
    else
        tableWindow->Show();
}

void PlugIn::RefreshTable() {
    if (tableWindow && tableWindow->Shown()) tableWindow->Fill();
}
