#pragma once
// The programs' user-interface model. It keeps what the windows, menus and
// controls are (titles, frames, fonts, styled text, state) so that a front end
// can show them and tests can inspect them. Actions travel as names, as menu
// items and buttons name them ("copyReport:"), through the responder chain.
//
// Everything here belongs to the main thread: setters check it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf_main_queue.h"

namespace pf {

class Application;
class FrontEnd;
class Pasteboard;
class Window;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Either a named system colour (used where the platform offers it) or the
// calibrated components. Every colour of the programs is opaque.
struct Color {
  std::string systemName;  // "textColor", "systemGreenColor", ... or empty
  double red = 0, green = 0, blue = 0, alpha = 1;

  static Color system(std::string name, double r, double g, double b) { return {std::move(name), r, g, b, 1}; }
  static Color calibrated(double r, double g, double b) { return {"", r, g, b, 1}; }
  static Color white(double w) { return {"", w, w, w, 1}; }
  static Color text() { return {"textColor", 0, 0, 0, 1}; }
};

enum class FontKind { System, BoldSystem, UserFixedPitch };

struct Font {
  FontKind kind = FontKind::System;
  double size = 13.0;  // the system's default control size

  static Font system(double size) { return {FontKind::System, size}; }
  static Font boldSystem(double size) { return {FontKind::BoldSystem, size}; }
  static Font fixedPitch(double size) { return {FontKind::UserFixedPitch, size}; }
};

struct ParagraphStyle {
  double spacingBefore = 0, spacingAfter = 0, lineSpacing = 0;
  double firstLineHeadIndent = 0, headIndent = 0;
};

struct TextStyle {
  Font font;
  Color color = Color::text();
  ParagraphStyle paragraph;
};

struct TextRun {
  std::string text;
  TextStyle style;
};

// A picture: its pixel size, its drawn size in points and, where decoded, its
// pixels (top-down rows of 8-bit red, green, blue).
struct Image {
  std::string name;
  int pixelWidth = 0, pixelHeight = 0;
  double width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool scalesWhenResized = false;

  // Loads a PNG file far enough to know it is one and how big it is.
  static std::optional<Image> loadPNG(const std::string &path);
};

enum KeyModifier : unsigned { kModCommand = 1, kModOption = 2, kModShift = 4, kModControl = 8 };

// Something that may handle an action by name.
class Responder {
 public:
  virtual ~Responder() = default;
  // Returns true when the action was handled.
  virtual bool tryToPerform(const std::string &action, Responder *sender) { return false; }
};

enum AutoresizingMask : unsigned { kResizeNone = 0, kResizeWidth = 1, kResizeHeight = 2 };

class View : public Responder {
 public:
  enum class Kind { Plain, Label, Button, Progress, ImageView, ScrollView, TextView };

  View(Kind kind, Rect frame) : m_kind(kind), m_frame(frame) {}
  explicit View(Rect frame) : View(Kind::Plain, frame) {}

  Kind kind() const { return m_kind; }
  Rect frame() const { return m_frame; }
  void setFrame(Rect frame);
  unsigned autoresizingMask() const { return m_autoresizing; }
  void setAutoresizingMask(unsigned mask);
  bool isHidden() const { return m_hidden; }
  void setHidden(bool hidden);

  // Takes ownership; subviews keep the order they were added in.
  template <class T>
  T *addSubview(std::unique_ptr<T> view) {
    T *raw = view.get();
    adopt(std::move(view));
    return raw;
  }
  const std::vector<std::unique_ptr<View>> &subviews() const { return m_subviews; }

  Window *window() const { return m_window; }
  void setWindow(Window *window);

 private:
  void adopt(std::unique_ptr<View> view);

  Kind m_kind;
  Rect m_frame;
  unsigned m_autoresizing = kResizeNone;
  bool m_hidden = false;
  Window *m_window = nullptr;
  std::vector<std::unique_ptr<View>> m_subviews;
};

// A view that sends an action to a target (or, without one, along the
// responder chain).
class Control : public View {
 public:
  using View::View;

  Responder *target() const { return m_target; }
  void setTarget(Responder *target);
  const std::string &action() const { return m_action; }
  void setAction(std::string action);
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled);
  const Font &font() const { return m_font; }
  void setFont(Font font);
  // True until a font is set: the control draws in its kind's default font.
  bool hasDefaultFont() const { return m_defaultFont; }
  // The key that clicks this control; "\r" is Return.
  const std::string &keyEquivalent() const { return m_keyEquivalent; }
  unsigned keyEquivalentModifiers() const { return m_keyModifiers; }
  void setKeyEquivalent(std::string key, unsigned modifiers = 0);

  // Sends the action as a click would; false when disabled or unhandled.
  virtual bool performClick();

 private:
  Responder *m_target = nullptr;
  std::string m_action;
  bool m_enabled = true;
  bool m_defaultFont = true;
  Font m_font;
  std::string m_keyEquivalent;
  unsigned m_keyModifiers = 0;
};

// A text field used as a label or an input line.
class TextField : public Control {
 public:
  explicit TextField(Rect frame) : Control(Kind::Label, frame) {}

  const std::string &text() const { return m_text; }
  void setText(std::string text);
  Color textColor() const { return m_color; }
  void setTextColor(Color color);
  bool isBezeled() const { return m_bezeled; }
  void setBezeled(bool on);
  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool on);
  bool isEditable() const { return m_editable; }
  void setEditable(bool on);
  bool isSelectable() const { return m_selectable; }
  void setSelectable(bool on);

 private:
  std::string m_text;
  Color m_color = Color::text();
  bool m_bezeled = true, m_drawsBackground = true, m_editable = true, m_selectable = true;
};

class Button : public Control {
 public:
  enum class Type { MomentaryPush, MomentaryChange, Switch };
  enum class Bezel { Rounded, Regular, None };
  enum class ImagePosition { NoImage, ImageOnly, ImageLeft };

  explicit Button(Rect frame) : Control(Kind::Button, frame) {}

  const std::string &title() const { return m_title; }
  void setTitle(std::string title);
  Type buttonType() const { return m_type; }
  void setButtonType(Type type);
  Bezel bezelStyle() const { return m_bezel; }
  void setBezelStyle(Bezel bezel);
  bool isBordered() const { return m_bordered; }
  void setBordered(bool on);
  ImagePosition imagePosition() const { return m_imagePosition; }
  void setImagePosition(ImagePosition position);
  const std::optional<Image> &image() const { return m_image; }
  void setImage(std::optional<Image> image);
  // 1 on, 0 off: the state of a check box.
  int state() const { return m_state; }
  void setState(int state);

  // A check box flips its state before sending its action.
  bool performClick() override;

 private:
  std::string m_title;
  Type m_type = Type::MomentaryPush;
  Bezel m_bezel = Bezel::Regular;
  bool m_bordered = true;
  ImagePosition m_imagePosition = ImagePosition::NoImage;
  std::optional<Image> m_image;
  int m_state = 0;
};

class ProgressIndicator : public View {
 public:
  explicit ProgressIndicator(Rect frame) : View(Kind::Progress, frame) {}

  bool isIndeterminate() const { return m_indeterminate; }
  void setIndeterminate(bool on);
  bool isAnimating() const { return m_animating; }
  void startAnimation();
  void stopAnimation();
  double minValue() const { return m_min; }
  double maxValue() const { return m_max; }
  void setRange(double minValue, double maxValue);
  double value() const { return m_value; }
  void setValue(double value);

 private:
  bool m_indeterminate = true, m_animating = false;
  double m_min = 0, m_max = 100, m_value = 0;
};

class ImageView : public View {
 public:
  enum class FrameStyle { None, GrayBezel };
  enum class Scaling { None, ProportionallyDown, AxesIndependently };

  explicit ImageView(Rect frame) : View(Kind::ImageView, frame) {}

  const std::optional<Image> &image() const { return m_image; }
  void setImage(std::optional<Image> image);
  FrameStyle frameStyle() const { return m_frameStyle; }
  void setFrameStyle(FrameStyle style);
  Scaling scaling() const { return m_scaling; }
  void setScaling(Scaling scaling);

 private:
  std::optional<Image> m_image;
  FrameStyle m_frameStyle = FrameStyle::None;
  Scaling m_scaling = Scaling::ProportionallyDown;
};

// Text held as styled runs. Plain text views keep one style for everything.
class TextView : public View {
 public:
  explicit TextView(Rect frame) : View(Kind::TextView, frame) {}

  bool isEditable() const { return m_editable; }
  void setEditable(bool on);
  bool isSelectable() const { return m_selectable; }
  void setSelectable(bool on);
  bool isRichText() const { return m_richText; }
  void setRichText(bool on);
  const Font &font() const { return m_font; }
  // Sets the default font and restyles the text already there.
  void setFont(Font font);
  double insetWidth() const { return m_insetWidth; }
  double insetHeight() const { return m_insetHeight; }
  void setTextContainerInset(double width, double height);

  // Replaces the text by one run in the view's font.
  void setString(const std::string &text);
  void appendRun(std::string text, TextStyle style);
  void clear();
  const std::vector<TextRun> &runs() const { return m_runs; }
  std::string string() const;

  // Selection in bytes of string().
  size_t selectionStart() const { return m_selStart; }
  size_t selectionLength() const { return m_selLength; }
  void setSelection(size_t start, size_t length);
  void selectAll();
  // Puts the selected text on the application's pasteboard; false when nothing is selected.
  bool copySelection();
  void scrollToEnd();
  bool isScrolledToEnd() const { return m_scrolledToEnd; }

  bool tryToPerform(const std::string &action, Responder *sender) override;

 private:
  bool m_editable = true, m_selectable = true, m_richText = true;
  Font m_font = Font::system(12);
  double m_insetWidth = 0, m_insetHeight = 0;
  std::vector<TextRun> m_runs;
  size_t m_selStart = 0, m_selLength = 0;
  bool m_scrolledToEnd = false;
};

class ScrollView : public View {
 public:
  enum class Border { None, Line, Bezel };

  explicit ScrollView(Rect frame) : View(Kind::ScrollView, frame) {}

  bool hasVerticalScroller() const { return m_vertical; }
  void setHasVerticalScroller(bool on);
  bool autohidesScrollers() const { return m_autohides; }
  void setAutohidesScrollers(bool on);
  Border borderType() const { return m_border; }
  void setBorderType(Border border);
  // The area inside the border and scroller, at the origin.
  Rect contentBounds() const;

  template <class T>
  T *setDocumentView(std::unique_ptr<T> view) {
    T *raw = view.get();
    m_document = raw;
    addSubview(std::move(view));
    return raw;
  }
  View *documentView() const { return m_document; }

 private:
  bool m_vertical = false, m_autohides = false;
  Border m_border = Border::None;
  View *m_document = nullptr;
};

enum WindowStyle : unsigned {
  kWindowTitled = 1,
  kWindowClosable = 2,
  kWindowMiniaturizable = 4,
  kWindowResizable = 8,
};

class Window : public Responder {
 public:
  Window(Application &app, Rect contentRect, unsigned styleMask, std::string title);

  Application &app() const { return m_app; }
  unsigned styleMask() const { return m_styleMask; }
  bool isBuffered() const { return true; }
  const std::string &title() const { return m_title; }
  void setTitle(std::string title);
  Rect contentRect() const { return m_contentRect; }
  bool isCentered() const { return m_centered; }
  void center();
  bool isReleasedWhenClosed() const { return m_releasedWhenClosed; }
  void setReleasedWhenClosed(bool on);
  bool isVisible() const { return m_visible; }
  bool isMiniaturized() const { return m_miniaturized; }
  bool isKeyWindow() const;

  View &contentView() { return m_content; }
  const View &contentView() const { return m_content; }
  template <class T>
  T *addSubview(std::unique_ptr<T> view) {
    return m_content.addSubview(std::move(view));
  }

  Responder *firstResponder() const { return m_firstResponder; }
  void makeFirstResponder(Responder *responder);

  void makeKeyAndOrderFront();
  // Hides the window; hiding is not closing.
  void orderOut();
  // Hides the window and tells the application it was closed (a window that
  // is released when closed is still kept by the application).
  void close();
  // As the close button: closes the window when it can be closed.
  void performClose();
  void performMiniaturize();
  void deminiaturize();

  // Finds an enabled control with this key equivalent and clicks it.
  bool performKeyEquivalent(const std::string &key, unsigned modifiers);

  bool tryToPerform(const std::string &action, Responder *sender) override;

  // Every control of the window, in drawing order (depth first, as added).
  std::vector<View *> allViews() const;

 private:
  Application &m_app;
  Rect m_contentRect;
  unsigned m_styleMask;
  std::string m_title;
  bool m_centered = false, m_releasedWhenClosed = true, m_visible = false, m_miniaturized = false;
  View m_content;
  Responder *m_firstResponder = nullptr;
};

class Menu;

class MenuItem : public Responder {
 public:
  MenuItem(std::string title, std::string action, std::string key, unsigned modifiers = kModCommand);
  static std::unique_ptr<MenuItem> separator();

  const std::string &title() const { return m_title; }
  const std::string &action() const { return m_action; }
  const std::string &keyEquivalent() const { return m_key; }
  unsigned keyEquivalentModifiers() const { return m_modifiers; }
  void setKeyEquivalentModifiers(unsigned modifiers);
  bool isSeparator() const { return m_separator; }
  Responder *target() const { return m_target; }
  void setTarget(Responder *target);
  Menu *submenu() const { return m_submenu.get(); }
  Menu *setSubmenu(std::unique_ptr<Menu> menu);

 private:
  std::string m_title, m_action, m_key;
  unsigned m_modifiers;
  bool m_separator = false;
  Responder *m_target = nullptr;
  std::unique_ptr<Menu> m_submenu;
};

class Menu {
 public:
  explicit Menu(std::string title) : m_title(std::move(title)) {}

  const std::string &title() const { return m_title; }
  MenuItem *addItem(std::string title, std::string action, std::string key, unsigned modifiers = kModCommand);
  MenuItem *addItem(std::unique_ptr<MenuItem> item);
  void addSeparator();
  const std::vector<std::unique_ptr<MenuItem>> &items() const { return m_items; }
  // Searches this menu and its submenus.
  MenuItem *findItem(const std::string &title) const;
  MenuItem *findKeyEquivalent(const std::string &key, unsigned modifiers) const;

 private:
  std::string m_title;
  std::vector<std::unique_ptr<MenuItem>> m_items;
};

struct Alert {
  enum class Style { Warning, Informational, Critical };
  Style style = Style::Warning;
  std::string messageText;      // the bold title
  std::string informativeText;  // the message under it
  std::vector<std::string> buttons;  // the first is the default; none means one "OK"
};

struct SavePanel {
  std::string title;
  std::string directory;
  std::string nameFieldValue;
  std::vector<std::string> allowedFileTypes;  // without the dot; empty: any
  bool canCreateDirectories = true;

  // The path a typed answer stands for: empty takes the proposed name, a
  // relative name is taken inside `directory`, and a required file type is
  // added when the name lacks it. A folder that exists (or an answer ending
  // in "/") takes the proposed name inside it.
  std::string resolve(const std::string &answer) const;
};

struct OpenPanel {
  std::string title;
  std::string prompt;
  std::string directory;
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = false;

  std::string resolve(const std::string &answer) const;
};

enum class TerminateReply { Now, Cancel, Later };

class ApplicationDelegate : public Responder {
 public:
  virtual bool applicationShouldTerminateAfterLastWindowClosed(Application &app) { return false; }
  virtual TerminateReply applicationShouldTerminate(Application &app) { return TerminateReply::Now; }
};

// How the model meets a person (or a script): modal alerts and panels, and
// the next input event of the run loop.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Returns the index of the chosen button.
  virtual int runAlert(Application &app, const Alert &alert) = 0;
  virtual std::optional<std::string> runSavePanel(Application &app, const SavePanel &panel) = 0;
  virtual std::optional<std::string> runOpenPanel(Application &app, const OpenPanel &panel) = 0;
  // Waits at most `timeout` seconds (negative: as long as it takes) for one
  // input event and handles it. Returns false once input has ended.
  virtual bool handleNextEvent(Application &app, double timeout) = 0;
  // Called when a window comes to the front, so the front end can show it.
  virtual void windowShown(Application &app, Window &window) {}
  // Called when a sound starts, so a front end can say so.
  virtual void soundPlayed(Application &app, const std::string &name, double seconds) {}
  // Called when a sound a person asked for cannot play, with the reason.
  virtual void soundUnavailable(Application &app, const std::string &name, const std::string &reason) {}
};

class Application : public Responder {
 public:
  Application(Pasteboard &pasteboard, Clock &clock = systemClock());
  ~Application() override;

  MainQueue &mainQueue() { return m_queue; }
  Pasteboard &pasteboard() { return m_pasteboard; }
  Clock &clock() { return m_queue.clock(); }

  void setFrontEnd(FrontEnd *frontEnd) { m_frontEnd = frontEnd; }
  FrontEnd *frontEnd() const { return m_frontEnd; }
  void setDelegate(ApplicationDelegate *delegate);
  ApplicationDelegate *delegate() const { return m_delegate; }

  Menu *setMainMenu(std::unique_ptr<Menu> menu);
  Menu *mainMenu() const { return m_mainMenu.get(); }
  void setAppleMenu(Menu *menu);
  Menu *appleMenu() const { return m_appleMenu; }

  // The application owns its windows for the whole run.
  Window *createWindow(Rect contentRect, unsigned styleMask, std::string title);
  std::vector<Window *> windows() const;
  Window *keyWindow() const { return m_keyWindow; }
  void windowBecameKey(Window *window);
  void windowHidden(Window *window);
  // Quits when no window is left visible and the delegate wants that.
  void windowClosed(Window *window);

  // Delivers an action to `target`, or along the chain: the key window's first
  // responder, the key window, the application, then the delegate.
  bool sendAction(const std::string &action, Responder *target, Responder *sender);
  // A key press with modifiers: the key window's controls first, then the menus.
  bool performKeyEquivalent(const std::string &key, unsigned modifiers);

  // Modal dialogs through the front end; without one the default answer.
  int runAlert(const Alert &alert);
  std::optional<std::string> runSavePanel(const SavePanel &panel);
  std::optional<std::string> runOpenPanel(const OpenPanel &panel);

  void activateIgnoringOtherApps();
  bool isActive() const { return m_active; }
  bool isHidden() const { return m_hidden; }
  bool othersHidden() const { return m_othersHidden; }

  // The terminate protocol: asks the delegate; a "later" answer waits for
  // replyToApplicationShouldTerminate.
  void terminate(Responder *sender);
  void replyToApplicationShouldTerminate(bool shouldTerminate);
  bool isTerminated() const { return m_terminated; }
  bool isTerminationPending() const { return m_terminationPending; }

  // Runs the loop until the application terminates or, with no termination
  // pending, the front end's input ends.
  void run();
  // One turn of the loop: posted tasks and due timers. For tests.
  size_t runPending() { return m_queue.runPending(); }

  bool tryToPerform(const std::string &action, Responder *sender) override;

 private:
  MainQueue m_queue;
  Pasteboard &m_pasteboard;
  FrontEnd *m_frontEnd = nullptr;
  ApplicationDelegate *m_delegate = nullptr;
  std::unique_ptr<Menu> m_mainMenu;
  Menu *m_appleMenu = nullptr;
  std::vector<std::unique_ptr<Window>> m_windows;
  Window *m_keyWindow = nullptr;
  bool m_active = false, m_hidden = false, m_othersHidden = false;
  bool m_terminated = false, m_terminationPending = false;
};

// Reads a key with its modifiers, written as
// "cmd+opt+h", "return" or "q" into a key and modifiers.
bool parseKeyName(const std::string &text, std::string *key, unsigned *modifiers);
std::string describeKey(const std::string &key, unsigned modifiers);

}  // namespace pf
