#pragma once
// The zip reader: walks the central directory, unpacks stored and deflated
// members with their CRC-32 checked, and refuses anything it cannot read safely.

#include <string>

class QVProgressSink;

// Extracts the members under `root` ("" or "." for all) of the zip at `archive`
// into `dest` (which must exist). Returns the number of files written (at least
// one), or -1 with *error set. Logs "  unpacked %u files" to the sink on success.
int qv_zip_extract(const std::string &archive, const std::string &root, const std::string &dest,
                   QVProgressSink *sink, std::string *error);
