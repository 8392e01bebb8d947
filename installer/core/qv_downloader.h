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

  // The size the source declares for the file, -1 when it declares none. A
  // server that sends (or announces) more fails the download and its file
  // is deleted, so a wrong or hostile answer cannot fill the disk.
  void setDeclaredSize(long long bytes) { m_declaredSize = bytes > 0 ? bytes : -1; }
  long long declaredSize() const { return m_declaredSize; }

 private:
  long long m_declaredSize = -1;
};
