#pragma once
// How the fetch step reaches the network. The real implementation is
// QVDownload (HTTP/1.1 and TLS); tests hand in stand-ins.

#include <string>
#include <vector>

class QVDownloader {
 public:
  virtual ~QVDownloader() = default;
  // Fetches the first address that works (in order) into `path`, resuming a
  // partial file there. On failure returns false and sets *error to a fixed
  // English message.
  virtual bool fetchURLs(const std::vector<std::string> &urls, const std::string &path,
                         std::string *error) = 0;
};
