#pragma once
// The OpenGL renderer query and the main screen, in the steps a report walks
// through: choose a pixel format, create a context, make it current, read
// strings and limits, release it, then list the renderers of the main display.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {

enum class GLString { Vendor, Renderer, Version, Extensions, ShadingLanguageVersion };
enum class GLInteger { MaxTextureUnits, MaxTextureSize };

struct RendererInfo {
  int32_t accelerated = 0;
  int32_t rendererId = 0;
  std::optional<int64_t> videoMemory = 0;    // bytes; none where the system cannot tell
  std::optional<int64_t> textureMemory = 0;  // bytes; none where the system cannot tell
};

class GLQuery {
 public:
  virtual ~GLQuery() = default;
  // Double buffer, 24-bit colour, 16-bit depth.
  virtual bool choosePixelFormat() = 0;
  // A context from that format, sharing with no other.
  virtual bool createContext() = 0;
  virtual void makeCurrent() = 0;
  // None where the implementation gives no string.
  virtual std::optional<std::string> getString(GLString name) = 0;
  // As glGetIntegerv: *value is written only when the query succeeds.
  virtual void getInteger(GLInteger name, int32_t *value) = 0;
  // Reads (and clears) the GL error state.
  virtual bool errorPending() = 0;
  virtual void clearCurrent() = 0;
  // The renderers that can drive the main display; none when that cannot be asked.
  virtual std::optional<std::vector<RendererInfo>> renderersForMainDisplay() = 0;
};

// EGL on Mesa's surfaceless platform: needs no display server.
std::unique_ptr<GLQuery> makeEGLQuery();

// The video memory of the card behind a DRM device node ("/dev/dri/card0"),
// as its driver states it under `sysRoot` (amdgpu and radeon do; most others
// do not): none where it is not stated.
std::optional<int64_t> drmVideoMemoryBytes(const std::string &sysRoot, const std::string &deviceNode);

// Answers from a script of values, for tests.
class FakeGLQuery : public GLQuery {
 public:
  bool pixelFormatOK = true;
  bool contextOK = true;
  std::map<GLString, std::string> strings;
  std::map<GLInteger, int32_t> integers;  // a missing key: the query fails
  bool errorAfterShadingLanguage = false;
  std::optional<std::vector<RendererInfo>> renderers;

  // What the caller did, in order, for tests that check the steps.
  std::vector<std::string> calls;

  bool choosePixelFormat() override;
  bool createContext() override;
  void makeCurrent() override;
  std::optional<std::string> getString(GLString name) override;
  void getInteger(GLInteger name, int32_t *value) override;
  bool errorPending() override;
  void clearCurrent() override;
  std::optional<std::vector<RendererInfo>> renderersForMainDisplay() override;

 private:
  bool m_shadingLanguageRead = false;
};

struct Screen {
  double width = 0, height = 0;
  int bitsPerPixel = 0;
};

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  // None when there is no main screen.
  virtual std::optional<Screen> mainScreen() = 0;
};

// The default screen of the X display named by DISPLAY; none without one.
std::unique_ptr<ScreenInfo> makeX11ScreenInfo();

class FakeScreenInfo : public ScreenInfo {
 public:
  explicit FakeScreenInfo(std::optional<Screen> screen = std::nullopt) : m_screen(screen) {}
  std::optional<Screen> mainScreen() override { return m_screen; }

 private:
  std::optional<Screen> m_screen;
};

}  // namespace pf
