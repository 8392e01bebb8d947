#pragma once
// The reporting protocol of the installer's worker side. Every worker-side
// object holds a non-owning pointer to a sink (or none) and reports only
// through it; the application's controller forwards each call to the main
// thread without waiting, except qvCancelled, which reads the flag directly.

#include <string>

#include "qv_image.h"

class QVProgressSink {
 public:
  virtual ~QVProgressSink() = default;

  // Appends a line to the log view and the log file.
  virtual void qvLog(const std::string &line) = 0;
  // Sets the status line.
  virtual void qvStatus(const std::string &line) = 0;
  // Below 0: indeterminate and animated; 0.0 to 1.0: the filled fraction.
  virtual void qvProgress(double value) = 0;
  // Shows the image (may be null) and, when the title is not empty, the title.
  virtual void qvArtwork(const QVImage *image, const std::string &title) = 0;
  // Whether the user asked to cancel or quit. Safe to call from any thread.
  virtual bool qvCancelled() = 0;
};
