#pragma once
// The fixture every end-to-end test starts from: a temporary folder holding a
// copy of the program in its own bundle (so its log file lands beside it
// there), the bundled game libraries, the test CA's root list, and the
// destination, home and work folders.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace qve2e {

// Longest a scripted run of the program may take.
constexpr double kRunSeconds = 60.0;
// First line of a mod catalogue.
inline constexpr char kCatalogueHead[] = "# game folder, branch, server library, title\n";

class QVE2EBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script or origin that went away must fail a write, not end the test.
    signal(SIGPIPE, SIG_IGN);
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qv-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    const fs::path contents = m_root / "App" / "Veltane Mods.app" / "Contents";
    fs::create_directories(contents / "MacOS");
    m_exe = (contents / "MacOS" / "veltane-mods").string();
    std::error_code linked;
    fs::create_hard_link(QV_E2E_PROGRAM, m_exe, linked);
    if (linked) fs::copy_file(QV_E2E_PROGRAM, m_exe);
    m_res = (contents / "Resources").string();
    installLibraries();
    fs::copy_file(fs::path(QV_E2E_CA_DIR) / "roots.pem", fs::path(m_res) / "ca-roots.pem");
    m_dest = (m_root / "dest").string();
    m_home = (m_root / "home").string();
    m_work = (m_root / "work").string();
    for (const std::string &dir : {m_dest, m_home, m_work}) fs::create_directories(dir);
    m_cache = m_home + "/Downloads/Veltane Mods";
    m_logPath = (m_root / "App" / "Veltane-Mods-install.log").string();
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  // A game application of this port in the destination, so no note is logged.
  void addGameApp() {
    WriteFile(m_dest + "/Veltane.app/Contents/MacOS/pellar3d.bin", "game");
    WriteFile(m_dest + "/Veltane.app/Contents/MacOS/pellar3d", "launcher");
  }

  std::string outPath() const { return (m_root / "out.txt").string(); }
  std::string output() const { return ReadFile(outPath()); }

  std::filesystem::path m_root;
  std::string m_exe, m_res, m_dest, m_home, m_work, m_cache, m_logPath, m_serverLibrary, m_clientLibrary;

 private:
  // The server library this build bundles, and stand-ins where it has none.
  void installLibraries() {
    namespace fs = std::filesystem;
    const fs::path branch = fs::path(m_res) / "mods" / "sweetmaw";
    fs::create_directories(branch);
    for (const char *name : {"server.dylib", "client.dylib"}) {
      const fs::path built = fs::path(QV_E2E_BUNDLED_MODS) / "sweetmaw" / name;
      if (fs::exists(built))
        fs::copy_file(built, branch / name);
      else
        WriteFile((branch / name).string(), std::string("stand-in ") + name);
    }
    m_serverLibrary = ReadFile((branch / "server.dylib").string());
    m_clientLibrary = ReadFile((branch / "client.dylib").string());
  }
};

}  // namespace qve2e
