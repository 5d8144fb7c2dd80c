// The desktop backend's common dialogs: GTK's file, font, colour and print choosers, each run modally inside
// our own message loop (so our timers, paints and posted messages go on while it is up), with our texts
// (CP949) converted at the edge.
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/gtk_internal.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"

namespace kv::win::desktop {

namespace {

struct Answer {
  Backend* backend = nullptr;
  bool got = false;
  int code = GTK_RESPONSE_CANCEL;
};

void OnResponse(GtkDialog*, gint code, gpointer p) {
  auto* a = static_cast<Answer*>(p);
  a->got = true;
  a->code = code;
  PostMessage(0, WM_NULL);  // our loop takes a message and looks at the answer
  WakeLoop(*a->backend);
}

// Keeps a dialog inside the work area of its screen, its window manager's frame (title bar, borders)
// included. The file chooser sizes itself from its content (and from what it last saw), which on a small
// screen is taller than the screen: its buttons lay beyond the bottom edge. It is made to fit, and moved
// back where it stood partly off the screen. Run when the dialog is mapped and again once the window
// manager has framed it (only then does the frame have a size).
void FitOnScreen(GtkWidget* w) {
  GdkWindow* gw = gtk_widget_get_window(w);
  GdkDisplay* display = gtk_widget_get_display(w);
  GdkMonitor* monitor = gw ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  GtkWindow* win = GTK_WINDOW(w);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(win, &width, &height);
  gtk_window_get_position(win, &x, &y);
  // The frame's share: what the window manager adds around the window (nothing before it frames it).
  int frameW = 0, frameH = 0;
  if (gw) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    frameW = std::max(0, frame.width - gdk_window_get_width(gw));
    frameH = std::max(0, frame.height - gdk_window_get_height(gw));
  }
  const int fitW = std::min(width, area.width - frameW), fitH = std::min(height, area.height - frameH);
  if (fitW != width || fitH != height) gtk_window_resize(win, fitW, fitH);
  const int fitX = std::clamp(x, area.x, std::max(area.x, area.x + area.width - fitW - frameW));
  const int fitY = std::clamp(y, area.y, std::max(area.y, area.y + area.height - fitH - frameH));
  if (fitX != x || fitY != y) gtk_window_move(win, fitX, fitY);
}

void FitOnMap(GtkWidget* w, gpointer) { FitOnScreen(w); }

// The window manager frames the dialog, and the chooser may size itself again, after it is mapped: each new
// size or place is fitted too (a dialog that fits is left alone).
gboolean FitOnConfigure(GtkWidget* w, GdkEvent*, gpointer) {
  FitOnScreen(w);
  return FALSE;
}

// Gives a chooser the keyboard once it is on the screen, stamped "now" (see Raise in gtk_backend.cpp), and
// fits it again now that it has its frame.
gboolean FocusOnMap(GtkWidget* w, GdkEvent*, gpointer) {
  FitOnScreen(w);
  gdk_window_focus(gtk_widget_get_window(w), GDK_CURRENT_TIME);
  return FALSE;
}

void FocusChooser(GtkWidget* dlg) {
  gtk_window_present(GTK_WINDOW(dlg));
  GdkWindow* gw = gtk_widget_get_window(dlg);
  if (gw && gdk_window_is_viewable(gw)) gdk_window_focus(gw, GDK_CURRENT_TIME);
}

// Shows the dialog over the owner's window and runs our loop until it answers; answers the response. A
// quit posted meanwhile cancels the dialog and is left for the loop that owns it.
GtkWindow*& Running() {
  static GtkWindow* running = nullptr;
  return running;
}

// While it lives, dlg is the desktop dialog our ownerless windows open above.
class RunningScope {
 public:
  explicit RunningScope(GtkWidget* dlg) : outer_(std::exchange(Running(), GTK_WINDOW(dlg))) {}
  ~RunningScope() { Running() = outer_; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  GtkWindow* outer_;
};

int RunModal(Backend& b, GtkWidget* dlg, HWND owner) {
  RunningScope running(dlg);
  Answer a;
  a.backend = &b;
  if (GtkWindow* o = NativeWindowOf(b, owner)) gtk_window_set_transient_for(GTK_WINDOW(dlg), o);
  gulong id = g_signal_connect(dlg, "response", G_CALLBACK(OnResponse), &a);
  gulong mapped = g_signal_connect(dlg, "map-event", G_CALLBACK(FocusOnMap), nullptr);
  gulong fitted = g_signal_connect_after(dlg, "map", G_CALLBACK(FitOnMap), nullptr);
  gulong refitted = g_signal_connect(dlg, "configure-event", G_CALLBACK(FitOnConfigure), nullptr);
  // Esc and the window manager's close answer the dialog (its own handler sends the response first) but
  // must not destroy it: the choice is read from it afterwards, and it is destroyed by its caller.
  gulong kept = g_signal_connect(dlg, "delete-event", G_CALLBACK(gtk_true), nullptr);
  FocusChooser(dlg);
  while (!a.got) {
    MSG m;
    if (!GetMessage(m, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      a.code = GTK_RESPONSE_CANCEL;
      break;
    }
    TranslateMessage(m);
    DispatchMessage(m);
  }
  g_signal_handler_disconnect(dlg, id);
  g_signal_handler_disconnect(dlg, mapped);
  g_signal_handler_disconnect(dlg, fitted);
  g_signal_handler_disconnect(dlg, refitted);
  g_signal_handler_disconnect(dlg, kept);
  return a.code;
}

std::string U(std::string_view cp949) { return sys::Cp949ToUtf8(cp949); }

// The CP949 form of a desktop name, or nothing when CP949 cannot hold every character of it.
std::optional<std::string> SystemText(std::string_view utf8) {
  std::string cp = sys::Utf8ToCp949(utf8);
  if (sys::Cp949ToUtf8(cp) != utf8) return std::nullopt;
  return cp;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "*.dbf;*.DBF" as GTK patterns; names on the desktop match whatever their case, as they do for the system.
GtkFileFilter* MakeFilter(const std::pair<std::string, std::string>& f) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, U(f.first).c_str());
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = f.second.find(';', start);
    std::string pat = f.second.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    pat.erase(0, pat.find_first_not_of(' '));
    pat.erase(pat.find_last_not_of(' ') + 1);
    if (pat == "*.*") pat = "*";
    if (!pat.empty()) {
      std::string u = U(pat);
      gtk_file_filter_add_pattern(filter, u.c_str());
      gtk_file_filter_add_pattern(filter, Lower(u).c_str());
      gtk_file_filter_add_pattern(filter, kv::sys::UpperLatin(u).c_str());
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return filter;
}

}  // namespace

bool RunFileDialog(Backend& b, OpenFileName& ofn, bool save) {
  std::string title = ofn.title.empty() ? (save ? "Save As" : "Open") : U(ofn.title);
  GtkWidget* dlg = gtk_file_chooser_dialog_new(title.c_str(), nullptr,
                                               save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                               "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                               GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
  gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
  std::vector<GtkFileFilter*> filters;
  for (const auto& f : ofn.filters) {
    GtkFileFilter* filter = MakeFilter(f);
    filters.push_back(filter);
    gtk_file_chooser_add_filter(fc, filter);
  }
  if (ofn.filterIndex >= 1 && ofn.filterIndex <= static_cast<int>(filters.size()))
    gtk_file_chooser_set_filter(fc, filters[ofn.filterIndex - 1]);
  if (save && (ofn.flags & OFN_OVERWRITEPROMPT)) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  std::string proposed = U(ofn.file);
  if (!ofn.initialDir.empty()) gtk_file_chooser_set_current_folder(fc, U(ofn.initialDir).c_str());
  if (!proposed.empty()) {
    gchar* dir = g_path_get_dirname(proposed.c_str());
    gchar* base = g_path_get_basename(proposed.c_str());
    if (g_path_is_absolute(proposed.c_str())) gtk_file_chooser_set_current_folder(fc, dir);
    if (save) gtk_file_chooser_set_current_name(fc, base);
    else if (g_file_test(proposed.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(fc, proposed.c_str());
    g_free(dir);
    g_free(base);
  }
  bool ok = false;
  for (;;) {
    if (RunModal(b, dlg, ofn.owner) != GTK_RESPONSE_ACCEPT) break;
    gchar* name = gtk_file_chooser_get_filename(fc);
    if (!name) break;
    std::string path = name;
    g_free(name);
    if (save && !ofn.defExt.empty()) {
      gchar* base = g_path_get_basename(path.c_str());
      if (!std::strchr(base, '.')) path += "." + U(ofn.defExt);
      g_free(base);
    }
    std::optional<std::string> system = SystemText(path);
    if (!system) {
      // The system keeps file names as CP949 text: a name it cannot hold would open a different file.
      // The box stands above the chooser, which stays open for another name.
      RunningScope running(dlg);
      MessageBox(0,
                 "This file name cannot be used: it has characters that Korean text (CP949) cannot hold.\n"
                 "Please choose another name.\n\n" + sys::Utf8ToCp949(path),
                 sys::Utf8ToCp949(title), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      FocusChooser(dlg);
      continue;
    }
    ofn.file = *system;
    if (GtkFileFilter* chosen = gtk_file_chooser_get_filter(fc)) {
      auto it = std::find(filters.begin(), filters.end(), chosen);
      if (it != filters.end()) ofn.filterIndex = static_cast<int>(it - filters.begin()) + 1;
    }
    ok = true;
    break;
  }
  gtk_widget_destroy(dlg);
  return ok;
}

bool RunFontDialog(Backend& b, ChooseFontData& cf) {
  GtkWidget* dlg = gtk_font_chooser_dialog_new("Font", nullptr);
  if (cf.flags & CF_INITTOLOGFONTSTRUCT) {
    PangoFontDescription* d = pango_font_description_new();
    // The face the program names is shown as the installed face it is drawn with.
    pango_font_description_set_family(d, gdi::MapFaceName(U(cf.font.lfFaceName), cf.font.lfPitchAndFamily).c_str());
    int px = std::abs(cf.font.lfHeight);
    double points = px ? px * 72.0 / 96.0 : 10.0;
    pango_font_description_set_size(d, static_cast<gint>(points * PANGO_SCALE));
    pango_font_description_set_weight(d, static_cast<PangoWeight>(cf.font.lfWeight ? cf.font.lfWeight : 400));
    pango_font_description_set_style(d, cf.font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dlg), d);
    pango_font_description_free(d);
  }
  bool ok = RunModal(b, dlg, cf.owner) == GTK_RESPONSE_OK;
  if (ok) {
    PangoFontDescription* d = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dlg));
    ok = d != nullptr;
    if (d) {
      const char* family = pango_font_description_get_family(d);
      std::optional<std::string> face = SystemText(family ? family : "");
      if (face) cf.font.lfFaceName = *face;
      double points = static_cast<double>(pango_font_description_get_size(d)) / PANGO_SCALE;
      cf.pointSize = static_cast<int>(std::lround(points * 10));
      cf.font.lfHeight = -static_cast<int>(std::lround(points * 96.0 / 72.0));
      cf.font.lfWidth = 0;
      cf.font.lfWeight = pango_font_description_get_weight(d);
      cf.font.lfItalic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
      pango_font_description_free(d);
    }
  }
  gtk_widget_destroy(dlg);
  return ok;
}

bool RunColorDialog(Backend& b, ChooseColorData& cc) {
  GtkWidget* dlg = gtk_color_chooser_dialog_new("Color", nullptr);
  GtkColorChooser* ch = GTK_COLOR_CHOOSER(dlg);
  gtk_color_chooser_set_use_alpha(ch, FALSE);
  if (cc.flags & CC_RGBINIT) {
    GdkRGBA c{gdi::GetRValue(cc.rgb) / 255.0, gdi::GetGValue(cc.rgb) / 255.0, gdi::GetBValue(cc.rgb) / 255.0, 1.0};
    gtk_color_chooser_set_rgba(ch, &c);
  }
  bool ok = RunModal(b, dlg, cc.owner) == GTK_RESPONSE_OK;
  if (ok) {
    GdkRGBA c;
    gtk_color_chooser_get_rgba(ch, &c);
    auto v = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    cc.rgb = gdi::RGB(v(c.red), v(c.green), v(c.blue));
  }
  gtk_widget_destroy(dlg);
  return ok;
}

// Print setup on the program's own printers: a printer list (the PDF printer among them, with the file or
// folder it writes to and a chooser for it), paper, orientation and copies; OK is always there to press.
static bool RunOwnSetupDialog(Backend& b, PrintDlgData& pd) {
  // Our labels mark their hot key with "&" ("&&" a plain one), GTK's with "_".
  auto text = [&](size_t i, const char* def) {
    const std::string t = i < pd.texts.size() && !pd.texts[i].empty() ? U(pd.texts[i]) : std::string(def);
    std::string out;
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k] == '_') out += "__";
      else if (t[k] != '&') out += t[k];
      else if (k + 1 < t.size() && t[k + 1] == '&') out += '&', ++k;
      else out += '_';
    }
    return out;
  };
  std::string caption = text(0, "Print Setup");
  caption.erase(std::remove(caption.begin(), caption.end(), '_'), caption.end());
  GtkWidget* dlg = gtk_dialog_new_with_buttons(caption.c_str(), nullptr, GTK_DIALOG_MODAL,
                                               text(10, "Cancel").c_str(), GTK_RESPONSE_CANCEL,
                                               text(9, "OK").c_str(), GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dlg))), grid);
  auto label = [&](const std::string& t, int row) {
    GtkWidget* l = gtk_label_new_with_mnemonic(t.c_str());
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    gtk_grid_attach(GTK_GRID(grid), l, 0, row, 1, 1);
    return l;
  };
  GtkWidget* printerLabel = label(text(1, "Printer"), 0);
  GtkWidget* printers = gtk_combo_box_text_new();
  int current = 0;
  for (size_t i = 0; i < pd.printers.size(); ++i) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(printers), U(pd.printers[i]).c_str());
    if (pd.printers[i] == pd.printer) current = static_cast<int>(i);
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(printers), current);
  gtk_grid_attach(GTK_GRID(grid), printers, 1, 0, 2, 1);
  GtkWidget* fileLabel = label(text(2, "File or folder"), 1);
  GtkWidget* file = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(file), U(pd.file).c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(file), 40);
  gtk_grid_attach(GTK_GRID(grid), file, 1, 1, 1, 1);
  GtkWidget* browse = gtk_button_new_with_mnemonic(text(3, "Browse...").c_str());
  gtk_grid_attach(GTK_GRID(grid), browse, 2, 1, 1, 1);
  GtkWidget* paperLabel = label(text(4, "Paper"), 2);
  GtkWidget* papers = gtk_combo_box_text_new();
  int paper = 0;
  for (size_t i = 0; i < pd.papers.size(); ++i) {
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(papers), pd.papers[i].first.c_str(), U(pd.papers[i].second).c_str());
    if (pd.papers[i].first == pd.paper) paper = static_cast<int>(i);
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(papers), paper);
  gtk_grid_attach(GTK_GRID(grid), papers, 1, 2, 2, 1);
  label(text(5, "Orientation"), 3);
  GtkWidget* portrait = gtk_radio_button_new_with_mnemonic(nullptr, text(6, "Portrait").c_str());
  GtkWidget* landscape = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(portrait), text(7, "Landscape").c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pd.landscape ? landscape : portrait), TRUE);
  GtkWidget* turns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_pack_start(GTK_BOX(turns), portrait, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(turns), landscape, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), turns, 1, 3, 2, 1);
  GtkWidget* copiesLabel = label(text(8, "Copies"), 4);
  GtkWidget* copies = gtk_spin_button_new_with_range(1, 999, 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(copies), std::max(pd.copies, 1));
  gtk_widget_set_halign(copies, GTK_ALIGN_START);
  gtk_grid_attach(GTK_GRID(grid), copies, 1, 4, 1, 1);

  gtk_label_set_mnemonic_widget(GTK_LABEL(printerLabel), printers);
  gtk_label_set_mnemonic_widget(GTK_LABEL(fileLabel), file);
  gtk_label_set_mnemonic_widget(GTK_LABEL(paperLabel), papers);
  gtk_label_set_mnemonic_widget(GTK_LABEL(copiesLabel), copies);

  // The file belongs to the PDF printer: shown and chosen only while it is the printer.
  struct Parts {
    GtkWidget *printers, *file, *browse;
    std::string filePrinter;
  } parts{printers, file, browse, U(pd.filePrinter)};
  auto sync = +[](GtkComboBox*, gpointer p) {
    auto* q = static_cast<Parts*>(p);
    gchar* name = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(q->printers));
    const bool pdf = name && q->filePrinter == name;
    g_free(name);
    gtk_widget_set_sensitive(q->file, pdf);
    gtk_widget_set_sensitive(q->browse, pdf);
  };
  g_signal_connect(printers, "changed", G_CALLBACK(sync), &parts);
  sync(nullptr, &parts);
  struct Pick {
    GtkWidget* file;
    std::string title;
  } pick{file, text(2, "File or folder")};
  g_signal_connect(browse, "clicked", G_CALLBACK(+[](GtkButton* btn, gpointer p) {
                     auto* q = static_cast<Pick*>(p);
                     GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(btn));
                     GtkWidget* ch = gtk_file_chooser_dialog_new(q->title.c_str(), GTK_WINDOW(top), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                                 "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
                     gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(ch), TRUE);
                     const std::string now = gtk_entry_get_text(GTK_ENTRY(q->file));
                     if (g_file_test(now.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(ch), now.c_str());
                     else if (!now.empty()) gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(ch), now.c_str());
                     if (gtk_dialog_run(GTK_DIALOG(ch)) == GTK_RESPONSE_ACCEPT) {
                       if (gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(ch))) {
                         gtk_entry_set_text(GTK_ENTRY(q->file), f);
                         g_free(f);
                       }
                     }
                     gtk_widget_destroy(ch);
                   }),
                   &pick);
  gtk_widget_show_all(dlg);
  const bool ok = RunModal(b, dlg, pd.owner) == GTK_RESPONSE_OK;
  if (ok) {
    const int at = gtk_combo_box_get_active(GTK_COMBO_BOX(printers));
    if (at >= 0 && at < static_cast<int>(pd.printers.size())) pd.printer = pd.printers[static_cast<size_t>(at)];
    if (std::optional<std::string> f = SystemText(gtk_entry_get_text(GTK_ENTRY(file)))) pd.file = *f;
    if (const gchar* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(papers))) pd.paper = id;
    pd.landscape = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(landscape));
    pd.copies = std::max(1, gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(copies)));
  }
  gtk_widget_destroy(dlg);
  return ok;
}

bool RunPrintDialog(Backend& b, PrintDlgData& pd) {
  bool setup = pd.flags & PD_PRINTSETUP;
  if (setup && !pd.printers.empty()) return RunOwnSetupDialog(b, pd);
  GtkWidget* dlg = gtk_print_unix_dialog_new(setup ? "Print Setup" : "Print", nullptr);
  GtkPrintUnixDialog* pu = GTK_PRINT_UNIX_DIALOG(dlg);
  GtkPrintSettings* s = gtk_print_settings_new();
  if (!pd.printer.empty()) gtk_print_settings_set_printer(s, U(pd.printer).c_str());
  gtk_print_settings_set_n_copies(s, std::max(pd.copies, 1));
  gtk_print_settings_set_orientation(s, pd.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  if (pd.flags & PD_PAGENUMS) {
    GtkPageRange r{std::max(pd.fromPage, 1) - 1, std::max(pd.toPage, pd.fromPage) - 1};
    gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(s, &r, 1);
  }
  gtk_print_unix_dialog_set_settings(pu, s);
  g_object_unref(s);
  GtkPageSetup* page = gtk_page_setup_new();
  gtk_page_setup_set_orientation(page, pd.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  if (!pd.paper.empty()) {
    GtkPaperSize* paper = gtk_paper_size_new(pd.paper.c_str());
    gtk_page_setup_set_paper_size(page, paper);
    gtk_paper_size_free(paper);
  }
  gtk_print_unix_dialog_set_page_setup(pu, page);
  g_object_unref(page);
  gtk_print_unix_dialog_set_embed_page_setup(pu, TRUE);
  gtk_print_unix_dialog_set_has_selection(pu, !(pd.flags & PD_NOSELECTION) && !setup);
  gtk_print_unix_dialog_set_support_selection(pu, !(pd.flags & PD_NOSELECTION) && !setup);
  // Print setup prints nothing: its answer is OK, not Print.
  if (setup)
    if (GtkWidget* answer = gtk_dialog_get_widget_for_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK))
      gtk_button_set_label(GTK_BUTTON(answer), "_OK");
  int code = RunModal(b, dlg, pd.owner);
  bool ok = code == GTK_RESPONSE_OK || code == GTK_RESPONSE_APPLY;
  if (ok) {
    if (GtkPrinter* p = gtk_print_unix_dialog_get_selected_printer(pu))
      if (std::optional<std::string> name = SystemText(gtk_printer_get_name(p))) pd.printer = *name;
    GtkPrintSettings* got = gtk_print_unix_dialog_get_settings(pu);
    pd.copies = std::max(gtk_print_settings_get_n_copies(got), 1);
    pd.flags &= ~(PD_SELECTION | PD_PAGENUMS);
    if (!setup) {
      switch (gtk_print_settings_get_print_pages(got)) {
        case GTK_PRINT_PAGES_SELECTION: pd.flags |= PD_SELECTION; break;
        case GTK_PRINT_PAGES_RANGES: {
          gint n = 0;
          GtkPageRange* r = gtk_print_settings_get_page_ranges(got, &n);
          if (n > 0) {
            pd.flags |= PD_PAGENUMS;
            pd.fromPage = r[0].start + 1;
            pd.toPage = r[n - 1].end + 1;
          }
          g_free(r);
          break;
        }
        default: break;
      }
    }
    g_object_unref(got);
    GtkPageSetup* chosen = gtk_print_unix_dialog_get_page_setup(pu);
    pd.landscape = chosen && (gtk_page_setup_get_orientation(chosen) == GTK_PAGE_ORIENTATION_LANDSCAPE ||
                              gtk_page_setup_get_orientation(chosen) == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE);
    if (chosen)
      if (GtkPaperSize* paper = gtk_page_setup_get_paper_size(chosen)) pd.paper = gtk_paper_size_get_name(paper);
  }
  gtk_widget_destroy(dlg);
  return ok;
}

GtkWindow* RunningNativeDialog() { return Running(); }

}  // namespace kv::win::desktop
