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

// The decimal value at the start of `text` the way a status or port field is
// read: leading blanks, an optional sign, then digits up to the first other
// character; 0 when there are none. Clamped to the range of int.
int QVLeadingInt(const std::string &text);
