#pragma once
// Helpers of the client host's service files: the live client host and the
// text a recorded call carries.
#include <sstream>
#include <string>

#include "client_host.h"

namespace vt::host::client_services {

inline ClientHost &C() { return *ClientHost::current(); }

// The arguments separated by single blanks.
template <typename... Args>
std::string Words(const Args &...args) {
  std::ostringstream out;
  const char *separator = "";
  ((out << separator << args, separator = " "), ...);
  return out.str();
}

}  // namespace vt::host::client_services
