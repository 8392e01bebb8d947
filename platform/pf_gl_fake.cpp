/*
 * Plays back values set by a test in place of a real GL implementation, logging each call under a
 * short name.
 */
#include "pf_gl.h"

namespace pf {

bool FakeGLQuery::choosePixelFormat() {
  calls.push_back("pixelFormat");
  return pixelFormatOK;
}

bool FakeGLQuery::createContext() {
  calls.push_back("context");
  return contextOK;
}

void FakeGLQuery::makeCurrent() { calls.push_back("makeCurrent"); }

std::optional<std::string> FakeGLQuery::getString(GLString name) {
  calls.push_back("string");
  // Set before the lookup, so asking counts even when no string was scripted.
  if (name == GLString::ShadingLanguageVersion) m_shadingLanguageRead = true;
  const auto it = strings.find(name);
  if (it == strings.end()) return std::nullopt;
  return it->second;
}

void FakeGLQuery::getInteger(GLInteger name, int32_t *value) {
  calls.push_back("integer");
  const auto it = integers.find(name);
  if (it != integers.end()) *value = it->second;
}

bool FakeGLQuery::errorPending() {
  calls.push_back("error");
  // Asking does not reset this: once the shading language version was requested, the scripted
  // error stays pending.
  return errorAfterShadingLanguage && m_shadingLanguageRead;
}

void FakeGLQuery::clearCurrent() { calls.push_back("clearCurrent"); }

std::optional<std::vector<RendererInfo>> FakeGLQuery::renderersForMainDisplay() {
  calls.push_back("renderers");
  return renderers;
}

}  // namespace pf
