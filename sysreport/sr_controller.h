#pragma once
// The Veltane System Report application: its menus, the report window with
// copy and save, and the about box whose picture plays a line of the game's
// dialogue from the base game's PAK archive beside the application.

#include <memory>
#include <optional>
#include <string>

#include "pf_files.h"
#include "pf_sound.h"
#include "pf_ui.h"

extern const char *const kSRAppName;        // "Veltane System Report"
extern const char *const kSRSaveName;       // "veltane-system-report.txt"
extern const char *const kSRAboutPicture;   // "About-Scientist.png"

// The menu bar; *appMenu receives the application submenu for setAppleMenu.
std::unique_ptr<pf::Menu> SRBuildMainMenu(pf::Menu **appMenu);

class SRController : public pf::ApplicationDelegate {
 public:
  // `report` is the text of SRReportText, built once for the whole run.
  SRController(pf::Application &app, pf::SoundPlayer &player, pf::Bundle bundle, std::string report);

  void showWindow();
  void copyReport();
  void saveReport();
  void showAbout();
  void playScientist();

  // The folder that holds the application bundle, when "orbisk/pak0.pak" is inside it.
  std::optional<std::string> gameRootOrNil() const;

  // A plain label: no bezel or background, neither editable nor selectable,
  // bold system 14 or system 11. Not added to any view.
  static std::unique_ptr<pf::TextField> labelAt(pf::Rect frame, const std::string &text, bool bold);

  bool applicationShouldTerminateAfterLastWindowClosed(pf::Application &app) override { return true; }
  bool tryToPerform(const std::string &action, pf::Responder *sender) override;

  const std::string &report() const { return m_report; }
  pf::Window *window() const { return m_window; }
  pf::TextView *textView() const { return m_textView; }
  pf::Button *copyButton() const { return m_copyButton; }
  pf::Button *saveButton() const { return m_saveButton; }
  pf::Window *aboutWindow() const { return m_aboutWindow; }
  pf::Sound *sound() const { return m_sound.get(); }

 private:
  void soundUnavailable(const std::string &reason);

  pf::Application &m_app;
  pf::SoundPlayer &m_player;
  pf::Bundle m_bundle;
  pf::Window *m_window = nullptr;
  pf::TextView *m_textView = nullptr;
  pf::Button *m_copyButton = nullptr;
  pf::Button *m_saveButton = nullptr;
  std::string m_report;
  pf::Window *m_aboutWindow = nullptr;
  std::unique_ptr<pf::Sound> m_sound;
};
