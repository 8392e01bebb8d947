// The renderer query on Linux: EGL with Mesa's surfaceless platform, so it
// works with no display server, and the renderer list from EGL's devices.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pf_files.h"
#include "pf_gl.h"

#ifndef GL_SHADING_LANGUAGE_VERSION
#define GL_SHADING_LANGUAGE_VERSION 0x8B8C
#endif
#ifndef GL_MAX_TEXTURE_UNITS
#define GL_MAX_TEXTURE_UNITS 0x84E2
#endif

namespace pf {

namespace {

struct StringName {
  GLString name;
  GLenum gl;
};

const StringName kStrings[] = {
    {GLString::Vendor, GL_VENDOR},
    {GLString::Renderer, GL_RENDERER},
    {GLString::Version, GL_VERSION},
    {GLString::Extensions, GL_EXTENSIONS},
    {GLString::ShadingLanguageVersion, GL_SHADING_LANGUAGE_VERSION},
};

struct IntegerName {
  GLInteger name;
  GLenum gl;
};

const IntegerName kIntegers[] = {
    {GLInteger::MaxTextureUnits, GL_MAX_TEXTURE_UNITS},
    {GLInteger::MaxTextureSize, GL_MAX_TEXTURE_SIZE},
};

bool hasWord(const char *list, const char *word) {
  if (!list) return false;
  const size_t len = std::strlen(word);
  for (const char *p = list; (p = std::strstr(p, word)) != nullptr; p += len) {
    const bool startOK = p == list || p[-1] == ' ';
    const bool endOK = p[len] == '\0' || p[len] == ' ';
    if (startOK && endOK) return true;
  }
  return false;
}

// A file of the device behind a DRM node, as sysfs shows it.
std::optional<std::string> drmDeviceFile(const std::string &sysRoot, const std::string &node, const char *file) {
  std::ifstream in(sysRoot + "/class/drm/" + lastPathComponent(node) + "/device/" + file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  return text;
}

// A PCI id for a DRM device node: vendor in the high half, device in the low.
int32_t pciIdOfDrmNode(const char *node) {
  if (!node) return 0;
  auto readHex = [node](const char *file) -> uint32_t {
    const std::optional<std::string> text = drmDeviceFile("/sys", node, file);
    return text ? uint32_t(std::strtoul(text->c_str(), nullptr, 16)) & 0xffffu : 0;
  };
  return int32_t((readHex("vendor") << 16) | readHex("device"));
}

// The paths of every shared object mapped into the process.
std::vector<std::string> loadedObjects() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *out) {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string> *>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// EGL loads the driver when a display is initialised and unloads it when the
// display is terminated. What the driver keeps for the whole process (its CPU
// topology, caches) is then reachable from nowhere, and a leak checker's
// report from it names no library. The objects the initialisation brought in
// stay loaded until the process ends, as they would in a program that kept
// its display.
void keepLoaded(const std::vector<std::string> &before) {
  for (const std::string &name : loadedObjects()) {
    bool known = false;
    for (const std::string &old : before) known = known || old == name;
    if (known) continue;
    if (void *handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

class EGLQuery : public GLQuery {
 public:
  ~EGLQuery() override {
    if (m_display != EGL_NO_DISPLAY) {
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
      eglTerminate(m_display);
    }
    eglReleaseThread();
  }

  bool choosePixelFormat() override {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const char *clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!getPlatformDisplay || !hasWord(clientExtensions, "EGL_MESA_platform_surfaceless")) return false;
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m_display == EGL_NO_DISPLAY) return false;
    const std::vector<std::string> before = loadedObjects();
    if (!eglInitialize(m_display, nullptr, nullptr)) {
      m_display = EGL_NO_DISPLAY;
      return false;
    }
    keepLoaded(before);
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    // Off-screen configurations have no double buffer to ask for; colour and
    // depth are what the format is chosen by.
    const EGLint attributes[] = {EGL_RED_SIZE,        8, EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,       8, EGL_DEPTH_SIZE,      16,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                 EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(m_display, attributes, &m_config, 1, &count) && count > 0;
  }

  bool createContext() override {
    if (m_display == EGL_NO_DISPLAY) return false;
    const EGLint attributes[] = {EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
    return m_context != EGL_NO_CONTEXT;
  }

  void makeCurrent() override {
    m_current = eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
  }

  std::optional<std::string> getString(GLString name) override {
    if (!m_current) return std::nullopt;
    for (const StringName &s : kStrings)
      if (s.name == name) {
        const GLubyte *text = glGetString(s.gl);
        if (!text) return std::nullopt;
        return std::string(reinterpret_cast<const char *>(text));
      }
    return std::nullopt;
  }

  void getInteger(GLInteger name, int32_t *value) override {
    if (!m_current) return;
    for (const IntegerName &i : kIntegers)
      if (i.name == name) {
        // A failing query writes nothing, so the value stays as it was; the
        // error itself is left pending for errorPending() to find.
        GLint result = GLint(*value);
        glGetIntegerv(i.gl, &result);
        *value = int32_t(result);
      }
  }

  bool errorPending() override { return m_current && glGetError() != GL_NO_ERROR; }

  void clearCurrent() override {
    if (m_display != EGL_NO_DISPLAY) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    m_current = false;
  }

  std::optional<std::vector<RendererInfo>> renderersForMainDisplay() override {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryDeviceString) return std::nullopt;
    EGLint count = 0;
    if (!queryDevices(0, nullptr, &count) || count <= 0) return std::nullopt;
    std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
    if (!queryDevices(count, devices.data(), &count) || count <= 0) return std::nullopt;
    devices.resize(size_t(count));
    std::vector<RendererInfo> renderers;
    for (EGLDeviceEXT device : devices) {
      const char *extensions = queryDeviceString(device, EGL_EXTENSIONS);
      RendererInfo info;
      info.accelerated = hasWord(extensions, "EGL_MESA_device_software") ? 0 : 1;
      // Linux states no texture memory; video memory only where the driver does.
      info.videoMemory = std::nullopt;
      info.textureMemory = std::nullopt;
      if (hasWord(extensions, "EGL_EXT_device_drm")) {
        const char *node = queryDeviceString(device, EGL_DRM_DEVICE_FILE_EXT);
        info.rendererId = pciIdOfDrmNode(node);
        if (node) info.videoMemory = drmVideoMemoryBytes("/sys", node);
      }
      renderers.push_back(info);
    }
    return renderers;
  }

 private:
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLConfig m_config = nullptr;
  EGLContext m_context = EGL_NO_CONTEXT;
  bool m_current = false;
};

}  // namespace

std::unique_ptr<GLQuery> makeEGLQuery() { return std::make_unique<EGLQuery>(); }

std::optional<int64_t> drmVideoMemoryBytes(const std::string &sysRoot, const std::string &deviceNode) {
  const std::optional<std::string> text = drmDeviceFile(sysRoot, deviceNode, "mem_info_vram_total");
  if (!text) return std::nullopt;
  char *end = nullptr;
  const long long bytes = std::strtoll(text->c_str(), &end, 10);
  if (end == text->c_str() || *end != '\0' || bytes <= 0) return std::nullopt;
  return int64_t(bytes);
}

}  // namespace pf
