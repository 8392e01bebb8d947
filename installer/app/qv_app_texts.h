/*
 * Keeps the installer's wording as inline constants, so the source files that include it share one
 * copy and nothing has to be set up at start-up. Single strings are shown as they stand or go
 * through QVFormat with their values, while arrays such as kReadOnlyLog hold one log line per
 * entry for logLines, an empty entry giving a blank line. The order and types of the values are a
 * contract with the calling code, which a reworded text has to keep. In a text used as a format, a
 * literal per cent sign must be written twice.
 */
#pragma once
// Every text the Veltane Mods window, its run and its alerts show. Players
// and the help text quote these words, so change them only together. They
// are printf formats where they take values: "%s" a UTF-8 text, "%u" an
// unsigned count, "%d" an int and "%llu" an unsigned long long.

namespace QVAppText {

inline constexpr char kAppName[] = "Veltane Mods";
// Used beside the app and, when that folder cannot be written, on the Desktop. openLogFile opens
// it for writing from the start, so a file of this name from an earlier start is replaced.
inline constexpr char kLogFileName[] = "Veltane-Mods-install.log";
// Compared letter for letter with the last part of a chosen path, and joined to the destination to
// look for the game, so it has to match the bundle's name on disk.
inline constexpr char kGameAppName[] = "Veltane.app";
// Heads the window until artwork arrives with a title of its own; artwork with an empty title
// leaves this text in place.
inline constexpr char kDefaultTitle[] = "Veltane Mods for old Macs";

// Memory check at start-up.
inline constexpr char kMemoryTitle[] = "This Mac does not have enough memory";
// Takes the amount needed first, as an int, then the amount present, as an unsigned long long. The
// two types differ, so swapping the values breaks the format as well as the sentence.
inline constexpr char kMemoryMessage[] =
    "Veltane Mods needs at least %d MB of memory and this Mac has %llu MB.\n\nUnpacking a mod means "
    "decompressing it in one piece, and the largest of them expands to about 450 MB. With this much memory "
    "the app would spend hours swapping and then fail, most likely after a long download.\n\nAdding memory is "
    "the only fix.";
// Shared by the read-only alert, where it is the only button, and the finish alert, where it is
// button 0 and ends the app.
inline constexpr char kButtonQuit[] = "Quit";

// Controls.
inline constexpr char kStatusReady[] = "Ready.";
inline constexpr char kButtonChoose[] = "Choose Folder...";
inline constexpr char kButtonGet[] = "Get Mods";
inline constexpr char kButtonCancel[] = "Cancel";
inline constexpr char kCheckReinstall[] = "Reinstall mods that are already installed (slow)";

// Read-only volume.
inline constexpr const char *kReadOnlyLog[] = {
    "This app is running from a read-only volume (probably the disk image).",
    "Mods cannot be installed from here.",
    "",
    "Copy BOTH Veltane.app and Veltane Mods.app out of the disk",
    "image into a normal folder first, then run this again.",
};
// The status line and the alert title below share these words apart from the final full stop, so
// edit them as a pair.
inline constexpr char kReadOnlyStatus[] = "Copy this app out of the disk image first.";
inline constexpr char kReadOnlyTitle[] = "Copy this app out of the disk image first";
inline constexpr char kReadOnlyMessage[] =
    "Veltane Mods.app is running from the disk image, which is read-only, so it has nowhere to install "
    "mods.\n\nCopy Veltane.app and Veltane Mods.app into a normal folder (your Desktop is fine), put your own "
    "Veltane orbisk folder beside them, and run this again from there.";

// Destination at start-up.
inline constexpr char kFoundIn[] = "Veltane.app found in: %s";
// Logged straight after kFoundIn: "there" means the folder named in that line.
inline constexpr const char *kFoundMore[] = {"Mods will be installed there. Press Choose Folder... to",
                                             "install somewhere else instead."};
// Logged when the search returns an empty path. The promise to ask is kept by getMods, which opens
// the folder panel through ensureDestination while no destination is set.
inline constexpr const char *kNotFound[] = {"Could not find Veltane.app automatically.",
                                            "Searched: this folder, Desktop, Games, /Applications, Home.",
                                            "You will be asked where to install when you start.",
                                            "Or press Choose Folder... to pick one now."};
inline constexpr char kStatusChooseFolder[] = "Choose a folder to install into.";

// Introduction. The counts are the catalogue's: the mods it describes, those
// it downloads and those set up from a copy the user provides.
inline constexpr char kLogPath[] = "Log: %s";
// Takes the same single path as kLogPath, which lets logIntroduction choose between the two
// formats inside one call.
inline constexpr char kLogNotWritten[] = "Log: none - %s could not be written.";
inline constexpr const char *kIntroWhat[] = {"", "WHAT THIS APP DOES", ""};
// The value is a counted phrase, not a bare number, and the sentence runs on into the first line
// of kIntroPlay, so reword the two together.
inline constexpr char kIntroSetsUp[] = "Sets up %s to play on this Mac. Press Get Mods and";
inline constexpr const char *kIntroPlay[] = {"leave it running; when it finishes, play them from Custom Game in",
                                             "Veltane's main menu.", ""};
// The value is a whole phrase, because more than the number changes: twelve mods give "THESE 12"
// and a single one gives "THIS ONE". kIntroProvided works the same way.
inline constexpr char kIntroDownloads[] = "IT DOWNLOADS AND SETS UP %s";
inline constexpr const char *kIntroChecksum[] = {
    "Each one comes from its author's own public release, checked against",
    "a known checksum. This project hosts no content.", ""};
inline constexpr char kIntroProvided[] = "IT SETS UP %s FROM A COPY YOU PROVIDE";
// Stands in when neither list has a name to show. kNoneOfThese is for one empty list while the
// other has names, so the map itself was readable.
inline constexpr char kNoTitles[] = "  (no names to show: mods.map is missing or empty in the resources folder)";
inline constexpr char kNoneOfThese[] = "  (none: mods.map names no such mod)";
// "Three" and "four" are typed in here, seven mods together, while the heading above this list
// takes its count from the catalogue. Adding or removing a provided mod there means editing these
// lines too.
inline constexpr const char *kIntroBottom[] = {
    "No free download exists for these: three are Orbisk games you buy, and",
    "four were only released as Windows installer programs. Put the mod's",
    "folder in this folder before pressing Get Mods and it is set up like",
    "the rest.",
    "",
    "Stop at any time: running it again carries on where it stopped. Needs",
    "about 6 GB free, 256 MB of memory and an internet connection.",
    "",
    "  Full instructions: Help menu, or press Cmd-?",
    ""};

// Choosing the destination.
inline constexpr char kPanelTitle[] = "Where should mods be installed?";
inline constexpr char kPanelPrompt[] = "Install Here";
inline constexpr char kChooseCancelled[] = "Cancelled - install folder unchanged.";
inline constexpr char kStatusNoFolder[] = "No folder chosen.";
inline constexpr char kCannotWrite[] = "Cannot write to %s";
inline constexpr char kPickOwnFolder[] = "Pick a folder you own, on a disk that is not read-only.";
inline constexpr char kStatusNotWritable[] = "That folder is not writable.";
inline constexpr char kNoSuchFolder[] = "There is no folder %s";
inline constexpr char kPickExistingFolder[] = "Pick a folder that exists, or create it first.";
inline constexpr char kStatusNoSuchFolder[] = "That folder does not exist.";
inline constexpr char kInstallingInto[] = "Installing into: %s";
// Both of these notes are advice only: useDestination has already accepted the folder when it logs
// one of them.
inline constexpr const char *kNoGameApp[] = {"Note: there is no Veltane.app in that folder.",
                                             "Mods will install, but move them beside the game to play them."};
inline constexpr const char *kNotOurGameApp[] = {"Note: that Veltane.app does not look like this port",
                                                 "      (no Contents/MacOS/pellar3d.bin). Continuing anyway."};

// Cancelling and quitting.
inline constexpr char kStatusCancelling[] = "Cancelling...";
inline constexpr char kCancelRequested[] = "Cancel requested - finishing the current file.";
inline constexpr char kStillWorkingTitle[] = "Veltane Mods is still working";
inline constexpr char kStillWorkingMessage[] =
    "Quitting now stops the installation and tidies up what it started: any mod that was only part-copied or "
    "part-unpacked is removed, so it cannot look installed when it is not.\n\nMods that already finished are "
    "kept. Running this again later picks up where it left off.";
// Listed first in the quit alert and so button 0. kButtonStopAndQuit is button 1, the one answer
// that stops the run.
inline constexpr char kButtonKeepWorking[] = "Keep Working";
inline constexpr char kButtonStopAndQuit[] = "Stop and Quit";
inline constexpr char kStatusStopping[] = "Stopping...";
inline constexpr char kQuitRequested[] = "Quit requested - stopping and tidying up.";
// The 60 is plain text, not a value. The real wait is kQuitTickLimit ticks of kQuitTickSeconds
// each, so a change to either has to be matched here.
inline constexpr char kWorkerDidNotStop[] = "Worker did not stop in 60s - quitting anyway.";

// The run.
inline constexpr char kNoDestination[] = "No destination - locate Veltane.app with Choose... first.";
inline constexpr char kFolderBusy[] =
    "Another copy of Veltane Mods is working on %s - this run ends without touching it.";
inline constexpr char kReinstallRequested[] =
    "Reinstall requested: already-installed mods will be fetched and re-copied.";
inline constexpr char kNoSources[] = "mod-sources.txt is missing or empty - this app was built wrong.";
inline constexpr char kStatusNoSources[] = "No sources configured.";
inline constexpr char kFoundModFolders[] = "Found %u mod folder(s) already here. Adding our game code to them:";
inline constexpr char kStatusUpdating[] = "Updating %s...";
inline constexpr char kAdoptFailed[] = "      %s - %s";
inline constexpr char kUnknownError[] = "unknown error";
inline constexpr char kModHeading[] = "%s:";
// "FAIL" and "OK" are padded to six characters, so the mod names start in the same column of the
// log file. kNotInModMap keeps the same padding.
inline constexpr char kResultFail[] = "FAIL  %s - %s";
inline constexpr char kResultOK[] = "OK    %s";
inline constexpr char kNotInModMap[] = "FAIL  %s - not listed in mods.map";
// Only the first entry is a format, taking the installed, updated and failed counts in that order.
// It needs its values filled in before it is logged, unlike the arrays that logLines writes whole.
inline constexpr const char *kCancelledSummary[] = {
    "Cancelled: %u installed, %u updated, %u failed.", "The mods listed OK above are complete and usable.",
    "Run again to install the rest - finished mods are left alone, and",
    "part-finished downloads carry on from where they stopped."};
inline constexpr char kStatusCancelled[] = "Cancelled - %u installed.";
// Takes the same three unsigned counts in the same order as kCancelledSummary and kStatusDone. A
// swapped pair would still compile and simply report the wrong numbers.
inline constexpr char kDoneSummary[] = "Done: %u installed, %u already-present mods updated, %u failed.";
inline constexpr char kDoneLaunch[] = "Launch Veltane and pick a mod under Custom Game.";
inline constexpr char kStatusDone[] = "%u installed, %u updated, %u failed.";
inline constexpr char kSkippedCount[] = "%u mod(s) were not installed:";
inline constexpr char kSkippedLine[] = "    %s - %s";
inline constexpr const char *kSkippedAdvice[] = {"For each of these: put the mod's own folder next to Veltane.app,",
                                                 "then run this again and it will add the game code it needs."};

// Outcome sounds from the game's archive.
inline constexpr char kSoundCancelled[] = "sound/fvox/deactivated.wav";
inline constexpr char kSoundFailed[] = "sound/fvox/warning.wav";
inline constexpr char kSoundDone[] = "sound/fvox/activated.wav";

// Finish alert.
inline constexpr char kAlertStopped[] = "Stopped early. %u mod%s finished and %s ready to play.\n\n";
// The first "%s" is the plural ending: 1 with an empty ending reads "1 mod downloaded", 3 with "s"
// reads "3 mods downloaded". The last count is for mods that were already there and only received
// game code.
inline constexpr char kAlertAdopted[] =
    "%u mod%s downloaded and installed, and %u you already had given Mac game code. All ready to play.\n\n";
// Values in order are the installed count, its plural ending, the failed count and the word for
// what is retried. For example 5, "s", 2 and "them" read "5 mods installed. 2 did not", ending in
// "will retry them."
inline constexpr char kAlertSomeFailed[] =
    "%u mod%s installed. %u did not - the log says which and why, and running this again will retry %s.\n\n";
// Joins the two texts above and takes five values: installed count, plural ending, count given
// game code, failed count, and the word for what is retried.
inline constexpr char kAlertAdoptedSomeFailed[] =
    "%u mod%s downloaded and installed, and %u you already had given Mac game code. %u did not - the log says "
    "which and why, and running this again will retry %s.\n\n";
inline constexpr char kAlertAllDone[] = "All %u mod%s downloaded and installed, and ready to play.\n\n";
inline constexpr char kAlertWhere[] = "They are in:\n%s\n\n";
inline constexpr char kAlertToPlay[] =
    "To play: launch Veltane, then choose Custom Game from the main menu and activate a mod.\n\n";
inline constexpr char kAlertCarryOn[] =
    "Run this again to carry on - finished mods are left alone and a part-finished download resumes.\n\n";
// Said only when the run left a verified archive in the download cache.
inline constexpr char kAlertArchivesKept[] =
    "The downloaded archives were kept in %s, so running this again does not fetch them a second time. Delete "
    "that folder once you are happy.";
// A whole second text for one archive, since "archives were", "them" and "a second time" sit in
// one sentence that changes in several places. Neither version ends in a blank line as the pieces
// above do, so they fit only at the end of the alert.
inline constexpr char kAlertArchiveKept[] =
    "The downloaded archive was kept in %s, so running this again does not fetch it a second time. Delete that "
    "folder once you are happy.";
inline constexpr char kAlertTitleCancelled[] = "Installation cancelled";
inline constexpr char kAlertTitleDone[] = "Mods installed";
inline constexpr char kAlertTitleNone[] = "No mods installed";
inline constexpr char kAlertNothingNeeded[] = "Every mod this app can download was already installed.\n\n";
inline constexpr char kButtonLeaveOpen[] = "Leave Open";

// Skip reasons.
inline constexpr char kSkipNotFree[] = "not a free download - copy the folder here and run again";
// These reasons have no full stop, so they can follow a dash inside a longer line, as in
// kSkippedLine.
inline constexpr char kSkipCannotUnpack[] = "no download this app can unpack - copy the folder here and run again";
inline constexpr char kSkipHD[] = "HD model pack for another mod, not a mod itself";
inline constexpr char kSkipBastil[] = "Bastil - no source exists to rebuild it from";
inline constexpr char kSkipGerman[] = "German-language variant of another mod";
inline constexpr char kSkipUnknown[] = "not a mod this app knows about";

// Help and About.
inline constexpr char kHelpTitle[] = "Veltane Mods Help";
inline constexpr char kAboutTitle[] = "About Veltane Mods";
inline constexpr char kAboutPicture[] = "About-Corwin.png";
// Takes one counted phrase, as kIntroSetsUp does. showAbout builds it from the catalogue's total
// when it first creates the window.
inline constexpr char kAboutText[] =
    "Installs %s for the Tarnwick port of Pellar3D ZURN.\n\nPowerPC, Intel and Apple Silicon, "
    "Mac OS X 10.3.9 and later.\n\nSupplies the game code only. Every map, model and sound is downloaded from "
    "that mod's own public release. No content is bundled here.";

}  // namespace QVAppText
