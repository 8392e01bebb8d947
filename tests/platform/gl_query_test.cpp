// The real OpenGL stack: EGL on Mesa's surfaceless platform answers every
// step of the renderer query, and without a display there is no screen.
#include <gtest/gtest.h>

#include <cstdlib>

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
