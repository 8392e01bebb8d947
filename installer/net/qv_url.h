#pragma once
// Download addresses: "http://" or "https://", a host, an optional ":port"
// and a path.

#include <string>

struct QVURL {
  std::string host;  // without the port
  int port = 0;
  std::string path;  // always begins with "/"
  bool tls = false;
};

// False when the address is neither http nor https (the scheme is matched
// ignoring case). A port below 1 falls back to the scheme's default.
bool QVParseURL(const std::string &address, QVURL *url);

// The address a redirect's Location names, read against the address that
// answered it: an absolute address stands as it is, "//host/path" keeps the
// scheme, "/path" the scheme and host, and any other reference replaces the
// last segment of the path ("." and ".." segments resolved, a fragment
// dropped). A base that is not http or https leaves the reference as it is.
std::string QVResolveURL(const std::string &base, const std::string &reference);

// The decimal value at the start of `text` the way a status or port field is
// read: leading blanks, an optional sign, then digits up to the first other
// character; 0 when there are none. Clamped to the range of int.
int QVLeadingInt(const std::string &text);
