/*
 * Builds a modal GTK window with a picture, two lists, check boxes and two buttons, runs it and
 * returns what was chosen. platRunDialog starts GTK, has buildDialog create the widgets, and
 * blocks in gtk_dialog_run until some handler or timer sends a response. The widgets are kept in
 * file-level pointers, which the handlers, the final read-out and the test hooks share, so there
 * is one dialog at a time and the hooks need it open. The choices are read from the widgets before
 * the window is destroyed.
 */
#include "platform/dialog.h"

#include <SDL2/SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <initializer_list>

// Positive numbers, because GTK's predefined responses, such as the one for a closed window, are
// negative.
enum { responseRun = 1, responseExit = 2 };

// Null except between buildDialog and the destroy in platRunDialog; runTestStep relies on that to
// tell whether a dialog is up.
static GtkWidget *dialogWindow;
static GtkWidget *lists[2];
static GtkWidget *checks[platDialogChecks];
static GtkWidget *buttons[2];  // Exit, Run
static bool (*testStep)(int n);
static int testStepNumber;

// The response number travels inside the user-data pointer itself, packed with GINT_TO_POINTER in
// makeButtons, so nothing has to be allocated or freed for it.
static void respond(GtkWidget *, gpointer response) {
    gtk_dialog_response(GTK_DIALOG(dialogWindow), GPOINTER_TO_INT(response));
}

// A double click or Enter on a row runs, as Enter does anywhere in the dialog.
static void rowActivated(GtkTreeView *, GtkTreePath *, GtkTreeViewColumn *, gpointer) {
    gtk_dialog_response(GTK_DIALOG(dialogWindow), responseRun);
}

// GtkDialog closes on Escape; this dialog stays open until Run or Exit.
static void ignoreEscape(GtkDialog *dialog, gpointer) {
    // Handlers connected to "close" run before GtkDialog's default one, so stopping the emission
    // here keeps the default from closing the window.
    g_signal_stop_emission_by_name(dialog, "close");
}

// Returns the scrolled window, not the tree view inside it: selectedRow and platTestDialogSelect
// fetch the view as its child, so nothing may be put between the two.
static GtkWidget *makeList(const char *const *lines, int count, int selected, int minWidth) {
    GtkListStore *store = gtk_list_store_new(1, G_TYPE_STRING);
    for (int i = 0; i < count; i++)
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, lines[i], -1);
    GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The view holds its own reference, so the store now lives as long as the view.
    g_object_unref(store);
    GtkTreeView *tree = GTK_TREE_VIEW(view);
    gtk_tree_view_set_headers_visible(tree, FALSE);
    gtk_tree_view_set_enable_search(tree, FALSE);
    gtk_tree_view_insert_column_with_attributes(tree, -1, "", gtk_cell_renderer_text_new(), "text",
                                                0, nullptr);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree), GTK_SELECTION_SINGLE);
    // An index out of range, such as -1, leaves the list with no row selected here.
    if (selected >= 0 && selected < count) {
        GtkTreePath *path = gtk_tree_path_new_from_indices(selected, -1);
        gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
        // The 0.5 puts the selected row halfway down the visible part where the list is long
        // enough to scroll.
        gtk_tree_view_scroll_to_cell(tree, path, nullptr, TRUE, 0.5f, 0.0f);
        gtk_tree_path_free(path);
    }
    g_signal_connect(view, "row-activated", G_CALLBACK(rowActivated), nullptr);
    GtkWidget *scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // Without horizontal scrolling the list grows to fit its longest line; minWidth is only a
    // lower bound.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroll, minWidth, 112);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    return scroll;
}

// The group of check boxes: three in a row, the fourth below.
static GtkWidget *makeChecks(const PlatDialog &d) {
    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
    for (int i = 0; i < platDialogChecks; i++) {
        checks[i] = gtk_check_button_new_with_label(d.checkLabels[i]);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[i]), d.checked[i]);
        // Boxes 0 to 2 take columns 0 to 2 of row 0; box 3 lands at column 0 of row 1 and spans
        // all three, so its longer label does not widen the first column alone.
        gtk_grid_attach(GTK_GRID(grid), checks[i], i % 3, i / 3, i < 3 ? 1 : 3, 1);
    }
    GtkWidget *frame = gtk_frame_new(nullptr);
    gtk_container_add(GTK_CONTAINER(frame), grid);
    return frame;
}

static GtkWidget *makeButtons(const PlatDialog &d) {
    GtkWidget *box = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(box), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(box), 6);
    const char *labels[2] = {d.exitLabel, d.runLabel};
    const int responses[2] = {responseExit, responseRun};
    for (int i = 0; i < 2; i++) {
        buttons[i] = gtk_button_new_with_label(labels[i]);
        g_signal_connect(buttons[i], "clicked", G_CALLBACK(respond), GINT_TO_POINTER(responses[i]));
        gtk_container_add(GTK_CONTAINER(box), buttons[i]);
    }
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons[1]), "suggested-action");
    // Has to be set before buildDialog can make Run the default with gtk_widget_grab_default.
    gtk_widget_set_can_default(buttons[1], TRUE);
    return box;
}

// The picture is loaded before any widget is made, so on failure there is nothing to tear down:
// r->error holds GLib's message, cut to fit, and dialogWindow stays null.
static bool buildDialog(const PlatDialog &d, PlatDialogResult *r) {
    GError *error = nullptr;
    GdkPixbuf *splash = gdk_pixbuf_new_from_file(d.splashFile, &error);
    if (!splash) {
        snprintf(r->error, sizeof r->error, "%s", error->message);
        g_error_free(error);
        return false;
    }
    dialogWindow = gtk_dialog_new();
    GtkWindow *window = GTK_WINDOW(dialogWindow);
    gtk_window_set_title(window, d.caption);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_deletable(window, FALSE);
    g_signal_connect(dialogWindow, "close", G_CALLBACK(ignoreEscape), nullptr);

    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    gtk_grid_attach(GTK_GRID(grid), gtk_image_new_from_pixbuf(splash), 0, 0, 2, 1);
    // The image widget keeps its own reference to the picture.
    g_object_unref(splash);
    lists[0] = makeList(d.modeLines, d.modeCount, d.modeSelected, 250);
    lists[1] = makeList(d.shapeLines, d.shapeCount, d.shapeSelected, 64);
    gtk_widget_set_hexpand(lists[0], TRUE);
    gtk_grid_attach(GTK_GRID(grid), lists[0], 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), lists[1], 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), makeChecks(d), 0, 2, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), makeButtons(d), 0, 3, 2, 1);
    GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialogWindow));
    gtk_container_set_border_width(GTK_CONTAINER(content), 0);
    gtk_container_add(GTK_CONTAINER(content), grid);
    // Shows only the contents; the window itself appears when gtk_dialog_run starts.
    gtk_widget_show_all(grid);
    // Focus on Run: Enter runs at once, and no list picks a row just
    // because it received the focus.
    gtk_widget_grab_default(buttons[1]);
    gtk_widget_grab_focus(buttons[1]);
    return true;
}

// The model is a flat list, so the first index of the selected path is the row number. Gives -1
// when no row is selected.
static int selectedRow(int list) {
    GtkTreeView *tree = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(lists[list])));
    GtkTreeModel *model;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(tree), &model, &iter))
        return -1;
    GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
    int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

// SIGINT and SIGTERM reach SDL's queue (platInitProcess); while the dialog
// is up they end it as Exit does.
static gboolean watchQuit(gpointer) {
    // SDL_QuitRequested pumps SDL's events and only peeks, so the quit event stays in the queue
    // after the dialog has ended.
    if (SDL_QuitRequested()) gtk_dialog_response(GTK_DIALOG(dialogWindow), responseExit);
    return G_SOURCE_CONTINUE;
}

// Stops when the step returns false or the dialog is gone. Clearing testStep keeps a later dialog
// from running the same script unless it is set again.
static gboolean runTestStep(gpointer) {
    if (dialogWindow && testStep && testStep(testStepNumber++)) return G_SOURCE_CONTINUE;
    testStep = nullptr;
    return G_SOURCE_REMOVE;
}

PlatDialogResult platRunDialog(const PlatDialog &d) {
    PlatDialogResult r = {};
    // These values stand when the function returns early: no rows, no ticks, and end and error
    // filled in by the failing step.
    r.modeRow = r.shapeRow = -1;
    // The demo formats and parses numbers in the C locale; GTK must not
    // switch the process to the user's.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
        r.end = PlatDialogNoDisplay;
        snprintf(r.error, sizeof r.error, "cannot open the display (is DISPLAY set?)");
        return r;
    }
    if (!buildDialog(d, &r)) {
        r.end = PlatDialogNoSplash;
        return r;
    }
    if (testStep) g_timeout_add(100, runTestStep, nullptr);
    guint quitWatch = g_timeout_add(100, watchQuit, nullptr);
    // Runs a nested main loop, in which the timers above fire as well. A closed window returns one
    // of GTK's negative responses, so whatever is not Run counts as Exit below.
    int response = gtk_dialog_run(GTK_DIALOG(dialogWindow));
    // watchQuit asks to be kept on each call, so it must be removed here, before the window it
    // responds to is destroyed.
    g_source_remove(quitWatch);
    r.end = response == responseRun ? PlatDialogRun : PlatDialogExit;
    // Rows and ticks are read after Exit too, and must be read while the widgets still exist.
    r.modeRow = selectedRow(0);
    r.shapeRow = selectedRow(1);
    for (int i = 0; i < platDialogChecks; i++)
        r.checked[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checks[i]));
    gtk_widget_destroy(dialogWindow);
    dialogWindow = nullptr;
    // Let the server see the window go before the demo's own appears.
    while (gtk_events_pending()) gtk_main_iteration();
    return r;
}

// Must be called before platRunDialog, which starts the timer only if a step is set by then.
void platTestDialogScript(bool (*step)(int n)) {
    testStep = step;
    testStepNumber = 0;
}

void platTestDialogSelect(int list, int row) {
    GtkTreeView *tree = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(lists[list])));
    GtkTreeSelection *selection = gtk_tree_view_get_selection(tree);
    if (row < 0) {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
}

// Emits "clicked" as a mouse click would, which flips the box's state.
void platTestDialogToggle(int check) { gtk_button_clicked(GTK_BUTTON(checks[check])); }

void platTestDialogPress(bool run) { gtk_button_clicked(GTK_BUTTON(buttons[run ? 1 : 0])); }

// Takes the window's delete path rather than the "close" signal, so ignoreEscape does not hold it
// back and the dialog ends as Exit.
void platTestDialogClose() { gtk_window_close(GTK_WINDOW(dialogWindow)); }

void platTestDialogKey(const char *keyName) {
    GdkWindow *window = gtk_widget_get_window(dialogWindow);
    GdkDisplay *display = gdk_window_get_display(window);
    guint keyval = gdk_keyval_from_name(keyName);
    GdkKeymapKey *keys;
    gint count;
    // Stays 0 if the keymap has no key for this symbol; the event then carries the keyval alone.
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count)) {
        code = (guint16)keys[0].keycode;
        g_free(keys);
    }
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *e = gdk_event_new(type);
        // The event owns a reference to its window, which gdk_event_free drops, hence the extra
        // one taken here.
        e->key.window = GDK_WINDOW(g_object_ref(window));
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        e->key.hardware_keycode = code;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        // The queue receives a copy, so this event is still ours to free.
        gdk_event_put(e);
        gdk_event_free(e);
    }
}
