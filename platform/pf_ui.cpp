/*
 * Keeps a UI as plain state and leaves showing windows, running alerts and panels and delivering
 * events to a FrontEnd that may be absent. A click or key equivalent turns into an action name,
 * which Application::sendAction offers to an explicit target or, without one, to the first
 * responder, the key window, the application and the delegate in turn. Application::run alternates
 * queued work with front end events until termination is settled. The Application constructor
 * records the main thread that the property setters check against, so it has to run on the thread
 * that will touch the model. Ownership runs from application to windows to views, while targets,
 * delegates and first responders are borrowed pointers that must outlive their use.
 */
#include "pf_ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pf_files.h"
#include "pf_pasteboard.h"
#include "pf_thread.h"

namespace pf {

// ---------------------------------------------------------------- images

std::optional<Image> Image::loadPNG(const std::string &path) {
  // Reads the header only and decodes no pixels. A PNG starts with this 8-byte signature, then a
  // 4-byte chunk length, the chunk type at offset 12, the width at 16 and the height at 20, so 24
  // bytes are enough.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  uint8_t head[24];
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  // The length test has to come first: after a short read the tail of head is uninitialised, and
  // the comparisons would look at it.
  if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return std::nullopt;
  // PNG integers are big-endian. Each byte is widened to uint32_t before the shift, since a
  // promoted int could overflow when shifted by 24. Bytes 00 00 02 80 give 640.
  auto be32 = [](const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  const uint32_t w = be32(head + 16), h = be32(head + 20);
  // Zero and values above 2^31 - 1 are invalid in PNG, and the upper bound also keeps the casts to
  // int below lossless.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
  Image image;
  // The name is the last path component: "res/icon.png" gives "icon.png", and a path without a
  // slash is kept whole.
  const size_t slash = path.find_last_of('/');
  image.name = slash == std::string::npos ? path : path.substr(slash + 1);
  image.pixelWidth = int(w);
  image.pixelHeight = int(h);
  // The logical size starts out equal to the pixel size, one unit per pixel.
  image.width = w;
  image.height = h;
  return image;
}

// ---------------------------------------------------------------- views

void View::setFrame(Rect frame) {
  // The check comes before the write here and in the other setters, so the default handler aborts
  // before the state has changed.
  checkMainThread("View::setFrame");
  m_frame = frame;
}

void View::setAutoresizingMask(unsigned mask) {
  checkMainThread("View::setAutoresizingMask");
  m_autoresizing = mask;
}

void View::setHidden(bool hidden) {
  checkMainThread("View::setHidden");
  m_hidden = hidden;
}

// Recurses through the subtree, so views nested before their root was attached also learn their
// window. Control::performClick and TextView::copySelection depend on that pointer to reach the
// application.
void View::setWindow(Window *window) {
  m_window = window;
  for (auto &child : m_subviews) child->setWindow(window);
}

// Takes ownership of view, which must not be null. The window has to be passed on before the move,
// because view is empty afterwards. With no window yet, m_window is null and a later setWindow on
// the parent fills it in.
void View::adopt(std::unique_ptr<View> view) {
  checkMainThread("View::addSubview");
  view->setWindow(m_window);
  m_subviews.push_back(std::move(view));
}

// The target is borrowed, not owned. nullptr is meaningful: sendAction then searches the responder
// chain instead of asking one object.
void Control::setTarget(Responder *target) {
  checkMainThread("Control::setTarget");
  m_target = target;
}

void Control::setAction(std::string action) {
  checkMainThread("Control::setAction");
  m_action = std::move(action);
}

void Control::setEnabled(bool enabled) {
  checkMainThread("Control::setEnabled");
  m_enabled = enabled;
}

void Control::setFont(Font font) {
  checkMainThread("Control::setFont");
  m_font = font;
  m_defaultFont = false;
}

void Control::setKeyEquivalent(std::string key, unsigned modifiers) {
  checkMainThread("Control::setKeyEquivalent");
  m_keyEquivalent = std::move(key);
  m_keyModifiers = modifiers;
}

bool Control::performClick() {
  checkMainThread("Control::performClick");
  // The window is the only route to the application here, so a detached control cannot send. The
  // result tells whether some responder took the action, not merely that a click happened.
  if (!m_enabled || isHidden() || m_action.empty() || !window()) return false;
  return window()->app().sendAction(m_action, m_target, this);
}

void TextField::setText(std::string text) {
  checkMainThread("TextField::setText");
  m_text = std::move(text);
}

void TextField::setTextColor(Color color) {
  checkMainThread("TextField::setTextColor");
  m_color = std::move(color);
}

void TextField::setBezeled(bool on) {
  checkMainThread("TextField::setBezeled");
  m_bezeled = on;
}

void TextField::setDrawsBackground(bool on) {
  checkMainThread("TextField::setDrawsBackground");
  m_drawsBackground = on;
}

void TextField::setEditable(bool on) {
  checkMainThread("TextField::setEditable");
  m_editable = on;
}

void TextField::setSelectable(bool on) {
  checkMainThread("TextField::setSelectable");
  m_selectable = on;
}

void Button::setTitle(std::string title) {
  checkMainThread("Button::setTitle");
  m_title = std::move(title);
}

void Button::setButtonType(Type type) {
  checkMainThread("Button::setButtonType");
  m_type = type;
}

void Button::setBezelStyle(Bezel bezel) {
  checkMainThread("Button::setBezelStyle");
  m_bezel = bezel;
}

void Button::setBordered(bool on) {
  checkMainThread("Button::setBordered");
  m_bordered = on;
}

void Button::setImagePosition(ImagePosition position) {
  checkMainThread("Button::setImagePosition");
  m_imagePosition = position;
}

void Button::setImage(std::optional<Image> image) {
  checkMainThread("Button::setImage");
  m_image = std::move(image);
}

void Button::setState(int state) {
  checkMainThread("Button::setState");
  // Normalised to 0 or 1, so -1 is stored as 1 and the toggle in performClick has just two cases.
  m_state = state ? 1 : 0;
}

bool Button::performClick() {
  checkMainThread("Button::performClick");
  if (!isEnabled() || isHidden()) return false;
  // Toggled before the action goes out, so a handler that reads the state sees the new value. The
  // new state stays even when no responder takes the action.
  if (m_type == Type::Switch) m_state = m_state ? 0 : 1;
  // A check box without an action still changes state: that is the click.
  if (action().empty()) return m_type == Type::Switch;
  return Control::performClick();
}

void ProgressIndicator::setIndeterminate(bool on) {
  checkMainThread("ProgressIndicator::setIndeterminate");
  m_indeterminate = on;
}

void ProgressIndicator::startAnimation() {
  checkMainThread("ProgressIndicator::startAnimation");
  m_animating = true;
}

void ProgressIndicator::stopAnimation() {
  checkMainThread("ProgressIndicator::stopAnimation");
  m_animating = false;
}

void ProgressIndicator::setRange(double minValue, double maxValue) {
  checkMainThread("ProgressIndicator::setRange");
  m_min = minValue;
  m_max = maxValue;
}

void ProgressIndicator::setValue(double value) {
  checkMainThread("ProgressIndicator::setValue");
  // Clamped against the range in force now, so set the range first. std::clamp requires m_min not
  // to exceed m_max. With a range of 0 to 100, 130 is stored as 100.
  m_value = std::clamp(value, m_min, m_max);
}

void ImageView::setImage(std::optional<Image> image) {
  checkMainThread("ImageView::setImage");
  m_image = std::move(image);
}

void ImageView::setFrameStyle(FrameStyle style) {
  checkMainThread("ImageView::setFrameStyle");
  m_frameStyle = style;
}

void ImageView::setScaling(Scaling scaling) {
  checkMainThread("ImageView::setScaling");
  m_scaling = scaling;
}

// ---------------------------------------------------------------- text view

void TextView::setEditable(bool on) {
  checkMainThread("TextView::setEditable");
  m_editable = on;
}

void TextView::setSelectable(bool on) {
  checkMainThread("TextView::setSelectable");
  m_selectable = on;
}

void TextView::setRichText(bool on) {
  checkMainThread("TextView::setRichText");
  m_richText = on;
}

// In a rich text view the new font affects later setString calls, while existing runs keep their
// own styles.
void TextView::setFont(Font font) {
  checkMainThread("TextView::setFont");
  m_font = font;
  // A plain text view has one font throughout, as a text system would show it.
  if (!m_richText)
    for (TextRun &run : m_runs) run.style.font = font;
}

void TextView::setTextContainerInset(double width, double height) {
  checkMainThread("TextView::setTextContainerInset");
  m_insetWidth = width;
  m_insetHeight = height;
}

void TextView::setString(const std::string &text) {
  checkMainThread("TextView::setString");
  m_runs.clear();
  if (!text.empty()) {
    // The text becomes a single run with the default style in the view's font. Empty text adds no
    // run, which keeps to the same rule as appendRun: no run is stored without text.
    TextStyle style;
    style.font = m_font;
    m_runs.push_back({text, style});
  }
  // The selection is an offset into the old text, so it has to be dropped along with it.
  m_selStart = m_selLength = 0;
}

void TextView::appendRun(std::string text, TextStyle style) {
  checkMainThread("TextView::appendRun");
  if (text.empty()) return;
  // A plain view discards the caller's style, which keeps its font and colour uniform however the
  // text was appended.
  if (!m_richText) style = TextStyle{m_font, Color::text(), {}};
  m_runs.push_back({std::move(text), style});
}

void TextView::clear() {
  checkMainThread("TextView::clear");
  m_runs.clear();
  m_selStart = m_selLength = 0;
}

// Joins the runs into a new string on each call. Selection offsets are byte positions in this
// joined text, not positions within a run.
std::string TextView::string() const {
  std::string all;
  for (const TextRun &run : m_runs) all += run.text;
  return all;
}

void TextView::setSelection(size_t start, size_t length) {
  checkMainThread("TextView::setSelection");
  const size_t size = string().size();
  // The start is clamped first so that size - m_selStart cannot wrap below zero, and start +
  // length is not computed, so a huge length cannot overflow. For 10 bytes of text, (8, 5) becomes
  // (8, 2) and (20, 5) becomes (10, 0).
  m_selStart = std::min(start, size);
  m_selLength = std::min(length, size - m_selStart);
}

void TextView::selectAll() { setSelection(0, string().size()); }

bool TextView::copySelection() {
  checkMainThread("TextView::copySelection");
  // Leaves before touching the pasteboard, so a copy with nothing selected does not disturb what
  // it holds.
  if (!m_selectable || m_selLength == 0 || !window()) return false;
  Pasteboard &board = window()->app().pasteboard();
  board.declareTypes({kPasteboardTypeString});
  return board.setString(string().substr(m_selStart, m_selLength), kPasteboardTypeString);
}

void TextView::scrollToEnd() {
  checkMainThread("TextView::scrollToEnd");
  m_scrolledToEnd = true;
}

// False means "not handled" and lets sendAction go on to the next responder. A copy with an empty
// selection is therefore passed along rather than swallowed.
bool TextView::tryToPerform(const std::string &action, Responder *sender) {
  if (action == "selectAll:" && m_selectable) {
    selectAll();
    return true;
  }
  if (action == "copy:") return copySelection();
  return false;
}

// ---------------------------------------------------------------- scroll view

void ScrollView::setHasVerticalScroller(bool on) {
  checkMainThread("ScrollView::setHasVerticalScroller");
  m_vertical = on;
}

void ScrollView::setAutohidesScrollers(bool on) {
  checkMainThread("ScrollView::setAutohidesScrollers");
  m_autohides = on;
}

void ScrollView::setBorderType(Border border) {
  checkMainThread("ScrollView::setBorderType");
  m_border = border;
}

Rect ScrollView::contentBounds() const {
  // A bezel or line takes one point on each side; a shown scroller 15 points
  // at the right (an auto-hiding one takes nothing while it is hidden).
  const double border = m_border == Border::None ? 0 : 1;
  const double scroller = (m_vertical && !m_autohides) ? 15 : 0;
  Rect r = frame();
  // A 200 by 100 frame with a border and a permanent scroller leaves 200 - 2 - 15 = 183 by 98. The
  // max keeps a tiny frame from giving a negative size. The origin is 0, 0 because the result is
  // in the scroll view's own coordinates.
  return Rect{0, 0, std::max(0.0, r.width - 2 * border - scroller), std::max(0.0, r.height - 2 * border)};
}

// ---------------------------------------------------------------- windows

Window::Window(Application &app, Rect contentRect, unsigned styleMask, std::string title)
    : m_app(app), m_contentRect(contentRect), m_styleMask(styleMask), m_title(std::move(title)),
      m_content(Rect{0, 0, contentRect.width, contentRect.height}) {
  // Set before any subview exists, so views added to the content later inherit the pointer through
  // adopt. The content view points back at this object, so a Window must keep its address;
  // createWindow allocates it on the heap for the application's list.
  m_content.setWindow(this);
}

void Window::setTitle(std::string title) {
  checkMainThread("Window::setTitle");
  m_title = std::move(title);
}

void Window::center() {
  checkMainThread("Window::center");
  m_centered = true;
}

void Window::setReleasedWhenClosed(bool on) {
  checkMainThread("Window::setReleasedWhenClosed");
  m_releasedWhenClosed = on;
}

// Key status is one pointer in the application rather than a flag per window, so two windows
// cannot both be key.
bool Window::isKeyWindow() const { return m_app.keyWindow() == this; }

void Window::makeFirstResponder(Responder *responder) {
  checkMainThread("Window::makeFirstResponder");
  m_firstResponder = responder;
}

void Window::makeKeyAndOrderFront() {
  checkMainThread("Window::makeKeyAndOrderFront");
  // The window's flags and the key window are updated before the front end is told, so windowShown
  // sees the final state. Without a front end the model still changes.
  m_visible = true;
  m_miniaturized = false;
  m_app.windowBecameKey(this);
  if (FrontEnd *front = m_app.frontEnd()) front->windowShown(m_app, *this);
}

void Window::orderOut() {
  checkMainThread("Window::orderOut");
  // Must be cleared before windowHidden, which looks for a visible window to make key and could
  // otherwise choose this one again.
  m_visible = false;
  m_app.windowHidden(this);
}

void Window::close() {
  checkMainThread("Window::close");
  // Closing a window that is not visible does nothing, so the delegate is not asked again about
  // quitting. The order below matters too: windowClosed counts visible windows and needs this one
  // already hidden. The object itself stays in the application's list.
  if (!m_visible) return;
  orderOut();
  m_app.windowClosed(this);
}

void Window::performClose() {
  checkMainThread("Window::performClose");
  // Honours the window style as a close button would; close() itself skips this test and works for
  // a window without one.
  if (!(m_styleMask & kWindowClosable)) return;
  close();
}

void Window::performMiniaturize() {
  checkMainThread("Window::performMiniaturize");
  if (!(m_styleMask & kWindowMiniaturizable) || !m_visible) return;
  m_miniaturized = true;
}

void Window::deminiaturize() {
  checkMainThread("Window::deminiaturize");
  m_miniaturized = false;
}

// A parent comes before its children, and the content view itself is left out.
// performKeyEquivalent relies on this order to decide between controls that share a key.
std::vector<View *> Window::allViews() const {
  std::vector<View *> out;
  // Depth first, children in the order added.
  std::function<void(const View &)> walk = [&](const View &view) {
    for (const auto &child : view.subviews()) {
      out.push_back(child.get());
      walk(*child);
    }
  };
  walk(m_content);
  return out;
}

bool Window::performKeyEquivalent(const std::string &key, unsigned modifiers) {
  for (View *view : allViews()) {
    auto *control = dynamic_cast<Control *>(view);
    if (!control || !control->isEnabled() || control->isHidden()) continue;
    // The modifiers must match exactly, so shift+cmd+s does not trigger a control set to cmd+s.
    // The empty test keeps controls without a key from matching an empty one. The first match
    // decides the result, even if its click returns false.
    if (!control->keyEquivalent().empty() && control->keyEquivalent() == key &&
        control->keyEquivalentModifiers() == modifiers)
      return control->performClick();
  }
  return false;
}

bool Window::tryToPerform(const std::string &action, Responder *sender) {
  if (action == "performClose:") {
    // A window without the style bit declines instead of swallowing the action, so the application
    // and then the delegate can still take it.
    if (!(m_styleMask & kWindowClosable)) return false;
    performClose();
    return true;
  }
  if (action == "performMiniaturize:") {
    if (!(m_styleMask & kWindowMiniaturizable)) return false;
    performMiniaturize();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- menus

MenuItem::MenuItem(std::string title, std::string action, std::string key, unsigned modifiers)
    : m_title(std::move(title)), m_action(std::move(action)), m_key(std::move(key)), m_modifiers(modifiers) {}

std::unique_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_unique<MenuItem>("", "", "", 0);
  item->m_separator = true;
  return item;
}

void MenuItem::setKeyEquivalentModifiers(unsigned modifiers) {
  checkMainThread("MenuItem::setKeyEquivalentModifiers");
  m_modifiers = modifiers;
}

void MenuItem::setTarget(Responder *target) {
  checkMainThread("MenuItem::setTarget");
  m_target = target;
}

Menu *MenuItem::setSubmenu(std::unique_ptr<Menu> menu) {
  checkMainThread("MenuItem::setSubmenu");
  // The item takes ownership. Replacing an earlier submenu destroys it, so pointers returned for
  // that one become invalid.
  m_submenu = std::move(menu);
  return m_submenu.get();
}

MenuItem *Menu::addItem(std::string title, std::string action, std::string key, unsigned modifiers) {
  return addItem(std::make_unique<MenuItem>(std::move(title), std::move(action), std::move(key), modifiers));
}

MenuItem *Menu::addItem(std::unique_ptr<MenuItem> item) {
  checkMainThread("Menu::addItem");
  m_items.push_back(std::move(item));
  // The returned pointer is borrowed from the menu and stays valid as the list grows, because the
  // vector moves the owning pointers and not the items.
  return m_items.back().get();
}

void Menu::addSeparator() { addItem(MenuItem::separator()); }

MenuItem *Menu::findItem(const std::string &title) const {
  for (const auto &item : m_items) {
    // An item without an action is passed over but its submenu is still searched. A "File" entry
    // that merely opens a submenu is thus not returned, while a command titled "File" inside it
    // would be. The search is depth first and the first match wins.
    if (!item->isSeparator() && item->title() == title && !item->action().empty()) return item.get();
    if (item->submenu())
      if (MenuItem *found = item->submenu()->findItem(title)) return found;
  }
  return nullptr;
}

MenuItem *Menu::findKeyEquivalent(const std::string &key, unsigned modifiers) const {
  for (const auto &item : m_items) {
    // Compares key and modifiers exactly and takes the first match in menu order, going down into
    // an item's submenu before moving to its next sibling.
    if (!item->isSeparator() && !item->keyEquivalent().empty() && item->keyEquivalent() == key &&
        item->keyEquivalentModifiers() == modifiers)
      return item.get();
    if (item->submenu())
      if (MenuItem *found = item->submenu()->findKeyEquivalent(key, modifiers)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------- panels

namespace {

// "/tmp" and "/tmp/" both join with "a.txt" to "/tmp/a.txt". An absolute name replaces the folder,
// and an empty name yields the folder unchanged.
std::string panelPath(const std::string &folder, const std::string &name) {
  if (name.empty()) return folder;
  if (name[0] == '/' || folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Expands just a leading "~/"; "~" alone and "~name/x" come back unchanged, as does the answer
// when HOME is unset or empty. substr(1) keeps the slash, so with HOME=/home/me "~/a.txt" becomes
// "/home/me/a.txt". The callers expand before panelPath, which then sees an absolute path and
// ignores the panel's folder.
std::string expandHome(const std::string &answer) {
  if (answer.size() >= 2 && answer[0] == '~' && answer[1] == '/') {
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + answer.substr(1);
  }
  return answer;
}

bool hasAllowedType(const std::string &path, const std::vector<std::string> &types) {
  // The folder part is cut off first, so the dot in "v1.2/notes" is not taken for an extension.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension, so ".txt" has none. "a.tar.gz" counts as
  // "gz", and the comparison is case-sensitive.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string ext = name.substr(dot + 1);
  return std::find(types.begin(), types.end(), ext) != types.end();
}

}  // namespace

std::string SavePanel::resolve(const std::string &answer) const {
  // With directory "/tmp", nameFieldValue "log.txt" and allowed type "txt", an empty answer gives
  // "/tmp/log.txt", "sub/" gives "/tmp/sub/log.txt" and "a" gives "/tmp/a.txt".
  std::string path = panelPath(directory, answer.empty() ? nameFieldValue : expandHome(answer));
  // A folder that is named is where the file goes, under the proposed name.
  if (!answer.empty() && (answer.back() == '/' || isDirectory(path))) return panelPath(path, nameFieldValue);
  // The first allowed type is appended, not substituted, so with "txt" allowed "a.md" becomes
  // "a.md.txt".
  if (!allowedFileTypes.empty() && !hasAllowedType(path, allowedFileTypes)) path += "." + allowedFileTypes.front();
  return path;
}

std::string OpenPanel::resolve(const std::string &answer) const {
  // An empty answer accepts the panel's folder itself. Nothing here tests that the path exists, so
  // the caller has to handle a failing open.
  return answer.empty() ? directory : panelPath(directory, expandHome(answer));
}

// ---------------------------------------------------------------- application

Application::Application(Pasteboard &pasteboard, Clock &clock) : m_queue(clock), m_pasteboard(pasteboard) {
  markMainThread();
}

Application::~Application() = default;

void Application::setDelegate(ApplicationDelegate *delegate) {
  checkMainThread("Application::setDelegate");
  m_delegate = delegate;
}

Menu *Application::setMainMenu(std::unique_ptr<Menu> menu) {
  checkMainThread("Application::setMainMenu");
  m_mainMenu = std::move(menu);
  return m_mainMenu.get();
}

void Application::setAppleMenu(Menu *menu) {
  checkMainThread("Application::setAppleMenu");
  m_appleMenu = menu;
}

Window *Application::createWindow(Rect contentRect, unsigned styleMask, std::string title) {
  checkMainThread("Application::createWindow");
  m_windows.push_back(std::make_unique<Window>(*this, contentRect, styleMask, std::move(title)));
  // The application keeps ownership; the returned pointer is borrowed and stays valid as more
  // windows are added.
  return m_windows.back().get();
}

std::vector<Window *> Application::windows() const {
  std::vector<Window *> out;
  for (const auto &w : m_windows) out.push_back(w.get());
  return out;
}

void Application::windowBecameKey(Window *window) { m_keyWindow = window; }

void Application::windowHidden(Window *window) {
  // Hiding a window that is not key leaves the key window alone. If windows A, B and C were
  // created in that order and C was key, hiding it makes B key if visible, else A, else none.
  if (m_keyWindow == window) {
    m_keyWindow = nullptr;
    // The most recently created visible window takes over, as the window
    // server would pick the next one in front.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
      if ((*it)->isVisible()) {
        m_keyWindow = it->get();
        break;
      }
  }
}

void Application::windowClosed(Window *window) {
  const bool anyVisible =
      std::any_of(m_windows.begin(), m_windows.end(), [](const auto &w) { return w->isVisible(); });
  // Without a delegate, closing the last window does not end the program.
  if (!anyVisible && m_delegate && m_delegate->applicationShouldTerminateAfterLastWindowClosed(*this))
    terminate(nullptr);
}

bool Application::sendAction(const std::string &action, Responder *target, Responder *sender) {
  checkMainThread("Application::sendAction");
  if (action.empty()) return false;
  // An explicit target has the final word: if it declines, the action is not offered to the
  // responder chain.
  if (target) return target->tryToPerform(action, sender);
  // The chain runs from the most specific responder to the most general and stops at the first
  // that returns true. With no key window it starts at the application, which is how "terminate:"
  // still works when no window is open.
  if (m_keyWindow) {
    if (Responder *first = m_keyWindow->firstResponder())
      if (first->tryToPerform(action, sender)) return true;
    if (m_keyWindow->tryToPerform(action, sender)) return true;
  }
  if (tryToPerform(action, sender)) return true;
  return m_delegate && m_delegate->tryToPerform(action, sender);
}

bool Application::performKeyEquivalent(const std::string &key, unsigned modifiers) {
  checkMainThread("Application::performKeyEquivalent");
  // Controls in the key window come before the menu, so a button can claim a key that a menu item
  // also uses. If the matching control's click returns false, the menu still gets its turn.
  if (m_keyWindow && m_keyWindow->isVisible() && m_keyWindow->performKeyEquivalent(key, modifiers)) return true;
  if (!m_mainMenu) return false;
  MenuItem *item = m_mainMenu->findKeyEquivalent(key, modifiers);
  return item && sendAction(item->action(), item->target(), item);
}

int Application::runAlert(const Alert &alert) {
  checkMainThread("Application::runAlert");
  // Without a front end an alert returns 0 at once, and the two panel calls below return no value,
  // so callers have to cope with having no answer.
  return m_frontEnd ? m_frontEnd->runAlert(*this, alert) : 0;
}

std::optional<std::string> Application::runSavePanel(const SavePanel &panel) {
  checkMainThread("Application::runSavePanel");
  return m_frontEnd ? m_frontEnd->runSavePanel(*this, panel) : std::nullopt;
}

std::optional<std::string> Application::runOpenPanel(const OpenPanel &panel) {
  checkMainThread("Application::runOpenPanel");
  return m_frontEnd ? m_frontEnd->runOpenPanel(*this, panel) : std::nullopt;
}

void Application::activateIgnoringOtherApps() {
  checkMainThread("Application::activateIgnoringOtherApps");
  m_active = true;
  m_hidden = false;
}

void Application::terminate(Responder *sender) {
  checkMainThread("Application::terminate");
  // Keeps the delegate from being asked again while its answer is outstanding or once termination
  // is decided.
  if (m_terminated || m_terminationPending) return;
  const TerminateReply reply = m_delegate ? m_delegate->applicationShouldTerminate(*this) : TerminateReply::Now;
  // This sets a flag and does not exit; run leaves its loop when it next tests it. A reply that is
  // neither Now nor Later changes nothing, so the program goes on and a later request asks the
  // delegate afresh.
  if (reply == TerminateReply::Now) m_terminated = true;
  if (reply == TerminateReply::Later) m_terminationPending = true;
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
  checkMainThread("Application::replyToApplicationShouldTerminate");
  // An answer counts only while a Later reply is pending, so a stray or repeated call cannot end
  // the program.
  if (!m_terminationPending) return;
  m_terminationPending = false;
  if (shouldTerminate) m_terminated = true;
}

bool Application::tryToPerform(const std::string &action, Responder *sender) {
  if (action == "terminate:") {
    // Reported as handled even if the delegate refuses to quit, because the action did reach its
    // receiver.
    terminate(sender);
    return true;
  }
  if (action == "hide:") {
    m_hidden = true;
    return true;
  }
  if (action == "hideOtherApplications:") {
    m_othersHidden = true;
    return true;
  }
  if (action == "unhideAllApplications:") {
    m_hidden = false;
    m_othersHidden = false;
    return true;
  }
  return false;
}

void Application::run() {
  checkMainThread("Application::run");
  bool inputOpen = true;
  while (!m_terminated) {
    m_queue.runPending();
    // The work just run may have ended the program; without this test the loop would first wait
    // for another event.
    if (m_terminated) break;
    const std::optional<double> untilTimer = m_queue.secondsUntilNextTimer();
    if (inputOpen) {
      // A negative wait stands for "no timer due". False from the front end means that input has
      // ended, and a missing front end counts as the same.
      if (m_frontEnd && m_frontEnd->handleNextEvent(*this, untilTimer ? *untilTimer : -1.0)) continue;
      // Cleared before asking, so the request from the loop happens once. After the continue, a
      // Now reply ends the loop at its condition, Later keeps it serving the queue, and a refusal
      // leaves through the break below, since no more input can come.
      inputOpen = false;
      // The person or script is gone: ask to quit as the Quit item would.
      terminate(nullptr);
      continue;
    }
    // Input has ended; only a termination that waits for the program keeps
    // the loop alive, serving timers and posted work until it is answered.
    if (!m_terminationPending) break;
    // The wait is the time to the next timer, capped at a quarter second: 0.1 stays 0.1, while 3
    // or no timer gives 0.25.
    m_queue.waitForPost(untilTimer ? std::min(*untilTimer, 0.25) : 0.25);
  }
}

// ---------------------------------------------------------------- keys

namespace {

struct NamedKey {
  const char *name;
  const char *key;
};

// Order matters where two names share a key: describeKey takes the first match, so "\r" is written
// as "return" though "enter" is also accepted.
const NamedKey kNamedKeys[] = {{"return", "\r"}, {"enter", "\r"}, {"escape", "\x1b"}, {"tab", "\t"},
                               {"space", " "}};

struct NamedModifier {
  const char *name;
  unsigned bit;
};

// Several spellings may map to one bit. The short names that describeKey writes must stay in this
// table for its output to be parsed back.
const NamedModifier kNamedModifiers[] = {{"cmd", kModCommand},  {"command", kModCommand}, {"opt", kModOption},
                                         {"option", kModOption}, {"alt", kModOption},      {"shift", kModShift},
                                         {"ctrl", kModControl},  {"control", kModControl}};

}  // namespace

// Words before a '+' must be known modifiers, and what remains is the key: "cmd+return" gives "\r"
// with kModCommand. Matching is case-sensitive. The outputs are written on success alone, so a
// failed call leaves the caller's values as they were.
bool parseKeyName(const std::string &text, std::string *key, unsigned *modifiers) {
  unsigned mods = 0;
  size_t start = 0;
  while (true) {
    const size_t plus = text.find('+', start);
    // A '+' at the very end is not a separator, which lets plus itself be a key: "cmd++" leaves
    // "+", whereas "cmd+" stays whole and is rejected below as too long.
    if (plus == std::string::npos || plus + 1 >= text.size()) break;
    const std::string word = text.substr(start, plus - start);
    bool known = false;
    for (const NamedModifier &m : kNamedModifiers)
      if (word == m.name) {
        mods |= m.bit;
        known = true;
      }
    if (!known) return false;
    start = plus + 1;
  }
  std::string rest = text.substr(start);
  for (const NamedKey &k : kNamedKeys)
    if (rest == k.name) rest = k.key;
  if (rest.empty()) return false;
  if (rest.size() > 1) {
    // A single UTF-8 character is one key; anything longer is not.
    const unsigned char lead = static_cast<unsigned char>(rest[0]);
    // The top bits of a UTF-8 lead byte give the length: 110 (6) means 2 bytes, 1110 (14) means 3
    // and 11110 (30) means 4. The two bytes C3 A9 pass because C3 >> 5 is 6. "F1" fails because
    // 'F' announces one byte, and a lead that fits no pattern gives 0, which cannot equal the
    // size.
    const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (len != rest.size()) return false;
  }
  *key = rest;
  *modifiers = mods;
  return true;
}

// Modifiers come out in a fixed order whatever order was typed, so "cmd+shift+s" parsed and
// described again reads "shift+cmd+s".
std::string describeKey(const std::string &key, unsigned modifiers) {
  std::string out;
  if (modifiers & kModControl) out += "ctrl+";
  if (modifiers & kModOption) out += "opt+";
  if (modifiers & kModShift) out += "shift+";
  if (modifiers & kModCommand) out += "cmd+";
  for (const NamedKey &k : kNamedKeys)
    if (key == k.key) return out + k.name;
  return out + key;
}

}  // namespace pf
