#pragma once
// Every text that installing a mod shows: log lines, status lines and the
// fixed English error texts handed back to the run. They are printf formats;
// each "%s" takes a UTF-8 text, "%ld" a long and "%lld" a long long. Players
// and the help text quote these words, so change them only together.

namespace QVText {

// Errors handed back through the error out-parameter.
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kNotAKnownMod[] = "%s is not a mod this app knows about";
inline constexpr char kNoContentAt[] = "there is no %s content at %s";
inline constexpr char kMissingBundledBuild[] = "missing bundled build for '%s'";
inline constexpr char kCouldNotInstallDylibs[] = "could not install game dylibs";
inline constexpr char kCouldNotRefreshDylibs[] = "could not refresh game dylibs";
inline constexpr char kSourceIncomplete[] = "only %ld of ~%ld files copied - source looks incomplete";
inline constexpr char kCannotMoveIntoPlace[] = "cannot move into place: %s";
inline constexpr char kCannotCreate[] = "cannot create %s";
inline constexpr char kCopyFailed[] = "copy failed: %s";
// A reinstall carries the player's saves and settings over; when that copy
// fails the old folder is left exactly as it was.
inline constexpr char kCannotKeepPlayerFiles[] = "could not carry over saved games and settings from %s";

// Status line.
inline constexpr char kStatusRefreshing[] = "Refreshing %s...";
inline constexpr char kStatusInstalling[] = "Installing %s...";

// Log lines.
inline constexpr char kLogAdopted[] =
    "  %s: content already present - added dlls/%s.dylib + cl_dlls/client.dylib";
inline constexpr char kLogRefreshed[] = "  %s: already installed (%ld files) - game code refreshed";
inline constexpr char kLogInstalled[] = "  %s: %ld files, %lld MB, dlls/%s.dylib + cl_dlls/client.dylib";

// The line written into liblist.gam; the engine reads it.
inline constexpr char kLiblistGamedllOsx[] = "gamedll_osx \"dlls/%s.dylib\"";

}  // namespace QVText
