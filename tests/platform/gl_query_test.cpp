// The real OpenGL stack: EGL on Mesa's surfaceless platform answers every
// step of the renderer query, and without a display there is no screen.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <link.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pf_gl.h"

TEST(EGLQuery, WalksEveryStepOnMesa) {
  const std::unique_ptr<pf::GLQuery> gl = pf::makeEGLQuery();
  ASSERT_TRUE(gl->choosePixelFormat());
  ASSERT_TRUE(gl->createContext());
  gl->makeCurrent();
  EXPECT_FALSE(gl->getString(pf::GLString::Vendor).value_or("").empty());
  EXPECT_FALSE(gl->getString(pf::GLString::Renderer).value_or("").empty());
  EXPECT_FALSE(gl->getString(pf::GLString::Version).value_or("").empty());
  EXPECT_NE(gl->getString(pf::GLString::Extensions).value_or("").find("GL_"), std::string::npos);
  int32_t units = 0, size = 0;
  gl->getInteger(pf::GLInteger::MaxTextureUnits, &units);
  gl->getInteger(pf::GLInteger::MaxTextureSize, &size);
  EXPECT_GT(units, 0);
  EXPECT_GE(size, 64);
  EXPECT_TRUE(gl->getString(pf::GLString::ShadingLanguageVersion));
  EXPECT_FALSE(gl->errorPending());
  gl->clearCurrent();
  EXPECT_FALSE(gl->getString(pf::GLString::Vendor));  // nothing is current any more
  const auto renderers = gl->renderersForMainDisplay();
  ASSERT_TRUE(renderers);
  EXPECT_FALSE(renderers->empty());
}

// Mesa's driver keeps state for the whole process; unloaded with the display,
// that state would be reachable from nowhere.
TEST(EGLQuery, TheDriverStaysLoadedAfterTheQuery) {
  {
    const std::unique_ptr<pf::GLQuery> gl = pf::makeEGLQuery();
    ASSERT_TRUE(gl->choosePixelFormat());
  }
  int drivers = 0;
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *count) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/")) ++*static_cast<int *>(count);
        return 0;
      },
      &drivers);
  EXPECT_GT(drivers, 0);
}

TEST(EGLQuery, IntegerQueriesLeaveAnEarlierErrorToTheCheck) {
  const std::unique_ptr<pf::GLQuery> gl = pf::makeEGLQuery();
  ASSERT_TRUE(gl->choosePixelFormat());
  ASSERT_TRUE(gl->createContext());
  gl->makeCurrent();
  GLint ignored = 0;
  glGetIntegerv(0xFFFF, &ignored);  // not a name GL knows: an error is now pending
  int32_t size = 0;
  gl->getInteger(pf::GLInteger::MaxTextureSize, &size);
  EXPECT_GE(size, 64);  // a valid answer, whatever happened before
  EXPECT_TRUE(gl->errorPending());
  EXPECT_FALSE(gl->errorPending());  // reading the error cleared it
  gl->clearCurrent();
}

TEST(EGLQuery, StepsOutOfOrderFailQuietly) {
  const std::unique_ptr<pf::GLQuery> gl = pf::makeEGLQuery();
  EXPECT_FALSE(gl->createContext());  // no pixel format yet
  gl->makeCurrent();
  EXPECT_FALSE(gl->getString(pf::GLString::Renderer));
  int32_t units = -7;
  gl->getInteger(pf::GLInteger::MaxTextureUnits, &units);
  EXPECT_EQ(units, -7);
}

TEST(X11Screen, NoDisplayMeansNoMainScreen) {
  const char *saved = std::getenv("DISPLAY");
  const std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(pf::makeX11ScreenInfo()->mainScreen());
  setenv("DISPLAY", ":98765", 1);  // a display nobody serves
  EXPECT_FALSE(pf::makeX11ScreenInfo()->mainScreen());
  if (saved)
    setenv("DISPLAY", keep.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST(DrmVideoMemory, ReadWhereTheDriverStatesIt) {
  char dir[] = "/tmp/pf_drm_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  const struct {
    const char *card;
    const char *text;  // nullptr: no such file
    std::optional<int64_t> bytes;
  } kCases[] = {
      {"card0", "8573157376\n", 8573157376LL},  // more than 32 bits hold
      {"card1", nullptr, std::nullopt},
      {"card2", "0\n", std::nullopt},
      {"card3", "lots\n", std::nullopt},
  };
  for (const auto &c : kCases) {
    const std::string device = root + "/class/drm/" + c.card + "/device";
    std::filesystem::create_directories(device);
    if (c.text) std::ofstream(device + "/mem_info_vram_total") << c.text;
    EXPECT_EQ(pf::drmVideoMemoryBytes(root, std::string("/dev/dri/") + c.card), c.bytes) << c.card;
  }
  std::filesystem::remove_all(root);
}
