// The setup dialog's window: the only code that knows GTK. It shows what
// the caller lists and hands back what the user chose; what the lists hold
// and what a choice means is the shell's business (shell/dialog.h).
// Runs on the main thread, before any SDL window exists.
#pragma once

enum { platDialogChecks = 4 };

struct PlatDialog {
    const char *caption;
    const char *splashFile;  // picture on top, shown at its own size
    const char *const *modeLines;
    int modeCount;
    int modeSelected;  // row selected at start, -1 for none
    const char *const *shapeLines;
    int shapeCount;
    int shapeSelected;
    const char *checkLabels[platDialogChecks];  // first row of three, then one
    bool checked[platDialogChecks];             // ticked at start
    const char *exitLabel, *runLabel;           // Run is the default button
};

enum PlatDialogEnd {
    PlatDialogRun,
    PlatDialogExit,       // Exit pressed or the dialog closed
    PlatDialogNoDisplay,  // GTK could not open the display
    PlatDialogNoSplash,   // the picture could not be loaded
};

struct PlatDialogResult {
    PlatDialogEnd end;
    int modeRow, shapeRow;  // selected rows at Run, -1 for none
    bool checked[platDialogChecks];
    char error[512];  // why, for NoDisplay and NoSplash
};

// Shows the dialog modally until Run, Exit or close. Escape does nothing.
PlatDialogResult platRunDialog(const PlatDialog &dialog);

// ---- Test hooks: only for the tests ----
// While the next dialog is up, calls step(0), step(1)... one every 100 ms
// from its event loop, until a call returns false.
void platTestDialogScript(bool (*step)(int n));
// Acting on the open dialog as a user would. list: 0 modes, 1 shapes;
// row -1 clears the selection.
void platTestDialogSelect(int list, int row);
void platTestDialogToggle(int check);
void platTestDialogPress(bool run);
// Closes the dialog as a window manager's close box does.
void platTestDialogClose();
// Puts a key press and release (a GDK key name such as "Escape" or
// "Return") on GTK's event queue, as from the keyboard.
void platTestDialogKey(const char *keyName);
