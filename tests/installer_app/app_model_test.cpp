// The rules behind the window: title lists and their wrapping, log line
// styles, help styling, skip reasons, the finish alert and the memory check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "qv_app_model.h"
#include "qv_install_text.h"

namespace {

namespace fs = std::filesystem;

TEST(QVWrappedTitleLines, WrapsBefore66Columns) {
  const std::string t30(30, 'a'), t36(36, 'b'), t37(37, 'c'), t70(70, 'd');
  struct Case {
    std::vector<std::string> titles;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"One"}, "  One"},
      {{"One", "Two", "Three"}, "  One, Two, Three"},
      // 30 + 36 = 66 still fits; one more character starts a new line.
      {{t30, t36}, "  " + t30 + ", " + t36},
      {{t30, t37}, "  " + t30 + ",\n  " + t37},
      // A title longer than the line stands alone.
      {{"A", t70, "B"}, "  A,\n  " + t70 + ",\n  B"},
      {{t70}, "  " + t70},
  };
  // An empty list gives an empty string, without even the indent. Where a line breaks, the comma
  // stays at its end, the space after it is dropped and the next line gets its own two-space
  // indent.
  for (const Case &c : cases) EXPECT_EQ(QVWrappedTitleLines(c.titles), c.expected);
}

TEST(QVWrappedTitleLines, CountsCharactersNotBytes) {
  const std::string accented = "\xC3\xA9";  // one character, two bytes
  std::string t33;
  // 33 + 33 characters are exactly the 66 that fit, yet they take 132 bytes. A count of bytes
  // would break the line after the first title.
  for (int i = 0; i < 33; ++i) t33 += accented;
  EXPECT_EQ(QVWrappedTitleLines({t33, t33}), "  " + t33 + ", " + t33);
}

// A title belongs to the first list when its map name has a "mod" line in the sources file, and to
// the second otherwise. Here the sources name beta and alpha, so alpha and beta go to one list,
// gamma and delta to the other.
TEST(QVIntroTitles, SplitsBySourcesAndSortsIgnoringCase) {
  // The process id in the folder's name keeps test runs going on at the same time from writing
  // over each other's files.
  const fs::path dir = fs::temp_directory_path() / ("qv-titles-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Indentation, a tab after "mod" and trailing spaces are accepted, but "modx" is another word
  // and names nothing. The stream is a temporary, so the file is flushed and closed at the end of
  // the statement, before anything reads it.
  std::ofstream(dir / "mod-sources.txt") << "# comment\nmod beta\nurl http://x/\n  mod\talpha  \nmodx gamma\n";
  // The title is what follows the third field, with runs of spaces reduced to one. A line with
  // three fields falls back to its map name (beta), one with two is skipped, and so is one that
  // starts with "#".
  std::ofstream(dir / "mods.map") << "alpha br a zeta  Title\nbeta br b\ngamma br g apple pie\n"
                                     "delta br d Banana\ntwo pieces\n#epsilon br e Nope\n";
  EXPECT_EQ(QVIntroTitles(dir.string(), true), (std::vector<std::string>{"beta", "zeta Title"}));
  // By plain byte order "Banana" would come first, since capitals sort before small letters; this
  // pair shows that case is ignored.
  EXPECT_EQ(QVIntroTitles(dir.string(), false), (std::vector<std::string>{"apple pie", "Banana"}));
  EXPECT_TRUE(QVIntroTitles((dir / "missing").string(), true).empty());
  // The checks above are EXPECTs, which carry on after a failure, so the folder is removed either
  // way.
  fs::remove_all(dir);
}

// The rows also fix which rule wins. "OK" is all capitals but is styled as a result, not a
// heading, and "  UPPER" is styled by its two-space indent. One leading space gives neither an
// indented line nor a heading, and "12345" has no letters to make it a heading.
TEST(QVAttributesForLogLine, StylesByTheLinesKind) {
  struct Case {
    const char *line;
    pf::FontKind font;
    double size;
    const char *colour;  // system colour name; "textColor" for plain text
    double red, green, blue;
  } cases[] = {
      {"OK", pf::FontKind::BoldSystem, 11, "systemGreenColor", 0, 0.45, 0.05},
      {"OK    Sweetmaw", pf::FontKind::BoldSystem, 11, "systemGreenColor", 0, 0.45, 0.05},
      {"FAIL  x - y", pf::FontKind::BoldSystem, 11, "systemRedColor", 0.65, 0, 0},
      {"ERROR: x", pf::FontKind::BoldSystem, 11, "systemRedColor", 0.65, 0, 0},
      {"WARNING something", pf::FontKind::BoldSystem, 11, "systemRedColor", 0.65, 0, 0},
      {"!! odd", pf::FontKind::BoldSystem, 11, "systemRedColor", 0.65, 0, 0},
      {"WHAT THIS APP DOES", pf::FontKind::BoldSystem, 11.5, "textColor", 0, 0, 0},
      {"IT SETS UP THESE 7", pf::FontKind::BoldSystem, 11.5, "textColor", 0, 0, 0},
      {"  indented", pf::FontKind::System, 11, "secondaryLabelColor", 0.25, 0.25, 0.25},
      {"  UPPER", pf::FontKind::System, 11, "secondaryLabelColor", 0.25, 0.25, 0.25},
      {" UPPER WITH ONE SPACE", pf::FontKind::System, 11, "textColor", 0, 0, 0},
      {"12345", pf::FontKind::System, 11, "textColor", 0, 0, 0},
      {"", pf::FontKind::System, 11, "textColor", 0, 0, 0},
      {"Plain text", pf::FontKind::System, 11, "textColor", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const pf::TextStyle style = QVAttributesForLogLine(c.line);
    EXPECT_EQ(style.font.kind, c.font);
    EXPECT_DOUBLE_EQ(style.font.size, c.size);
    // The system colour's name and the red, green and blue numbers are separate fields of the
    // style, so both are checked: a change to one alone would otherwise pass unseen.
    EXPECT_EQ(style.color.systemName, c.colour);
    EXPECT_DOUBLE_EQ(style.color.red, c.red);
    EXPECT_DOUBLE_EQ(style.color.green, c.green);
    EXPECT_DOUBLE_EQ(style.color.blue, c.blue);
    EXPECT_DOUBLE_EQ(style.color.alpha, 1);
  }
}

// Picks the runs of one font in document order. The texts keep their closing line feeds, so
// expected lists must include them.
std::vector<std::string> RunsOfFont(const std::vector<pf::TextRun> &runs, pf::FontKind kind) {
  std::vector<std::string> out;
  for (const pf::TextRun &run : runs)
    if (run.style.font.kind == kind) out.push_back(run.text);
  return out;
}

TEST(QVFormattedHelp, LaysOutHeadingsIndentedLinesAndParagraphs) {
  // Nine lines become seven runs: the two plain lines are joined by a space, and the blank line
  // ends their paragraph without leaving a run. Indented lines are never joined; each stays a run
  // of its own with its leading spaces.
  const std::vector<pf::TextRun> runs =
      QVFormattedHelp("HEADING ONE\nfirst line\nsecond line\n\n  fixed one\n  fixed two\nafter\nHEADING TWO\nlast");
  // This has to be an ASSERT, because the checks below index up to runs[6] and would read past the
  // end of a shorter list.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].text, "HEADING ONE\n");
  EXPECT_EQ(runs[1].text, "first line second line\n");
  EXPECT_EQ(runs[2].text, "  fixed one\n");
  EXPECT_EQ(runs[3].text, "  fixed two\n");
  // A paragraph directly followed by a heading is closed before it.
  EXPECT_EQ(runs[4].text, "after\n");
  EXPECT_EQ(runs[5].text, "HEADING TWO\n");
  EXPECT_EQ(runs[6].text, "last");  // the last paragraph has no line feed

  EXPECT_EQ(runs[0].style.font.kind, pf::FontKind::BoldSystem);
  EXPECT_DOUBLE_EQ(runs[0].style.font.size, 12);
  EXPECT_DOUBLE_EQ(runs[0].style.paragraph.spacingBefore, 14);
  EXPECT_DOUBLE_EQ(runs[0].style.paragraph.spacingAfter, 5);
  EXPECT_EQ(runs[2].style.font.kind, pf::FontKind::UserFixedPitch);
  EXPECT_DOUBLE_EQ(runs[2].style.font.size, 10);
  EXPECT_DOUBLE_EQ(runs[2].style.paragraph.firstLineHeadIndent, 16);
  EXPECT_DOUBLE_EQ(runs[2].style.paragraph.headIndent, 16);
  EXPECT_EQ(runs[1].style.font.kind, pf::FontKind::System);
  EXPECT_DOUBLE_EQ(runs[1].style.font.size, 11.5);
  EXPECT_DOUBLE_EQ(runs[1].style.paragraph.spacingAfter, 8);
  EXPECT_DOUBLE_EQ(runs[1].style.paragraph.lineSpacing, 1);
}

// First checks the raw template, then the text filled in from a small catalogue of three mods, two
// of them with a source.
TEST(QVHelpText, TemplateHasSevenHeadingsTwoListsAndShortLines) {
  const std::string text = QVHelpTemplate();
  for (const std::string &line : QVSplit(text, '\n')) EXPECT_LE(QVCharacterCount(line), 75u) << line;
  size_t placeholders = 0;
  // The search resumes two characters on, the length of "%@", so each placeholder is counted once
  // and the loop moves forward.
  for (size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + 2)) ++placeholders;
  EXPECT_EQ(placeholders, 2u);

  const fs::path dir = fs::temp_directory_path() / ("qv-help-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "mod-sources.txt") << "mod a\nmod b\n";
  std::ofstream(dir / "mods.map") << "a br a Alpha\nb br b Beta\nc br c Gamma\n";
  const std::vector<pf::TextRun> runs = QVFormattedHelp(QVHelpText(dir.string()));
  fs::remove_all(dir);

  const std::vector<std::string> headings = RunsOfFont(runs, pf::FontKind::BoldSystem);
  // The counts in the headings come from the files written above: a and b have sources, which
  // gives "THE 2", and c alone is left, which gives "THE ONE" in words instead of a digit.
  EXPECT_EQ(headings, (std::vector<std::string>{"WHAT THIS APP DOES\n", "WHAT YOU NEED FIRST\n",
                                                "THE 2 IT DOWNLOADS AND SETS UP\n",
                                                "THE ONE IT SETS UP FROM A COPY YOU PROVIDE\n",
                                                "STOPPING, RESUMING AND REINSTALLING\n", "PLAYING A MOD\n",
                                                "IF SOMETHING GOES WRONG\n"}));
  EXPECT_EQ(runs.front().text, "WHAT THIS APP DOES\n");
  // The two title lists are indented, so they come out in the fixed-pitch font among the
  // template's own indented lines, each in the place of its placeholder.
  EXPECT_EQ(RunsOfFont(runs, pf::FontKind::UserFixedPitch),
            (std::vector<std::string>{"  Veltane.app and your retail orbisk folder, together in one folder\n",
                                      "  Mac OS X 10.3.9 on PowerPC, 10.6.8 on Intel, 11.0 on Apple Silicon\n",
                                      "  256 MB of memory (512 MB or more for the largest mods)\n",
                                      "  About 6 GB of free disk space for the full set\n",
                                      "  An internet connection\n", "  Alpha, Beta\n", "  Gamma\n"}));
  // The catalogue's counts, not the full set's.
  std::string bodyText;
  for (const std::string &body : RunsOfFont(runs, pf::FontKind::System)) bodyText += body;
  EXPECT_NE(bodyText.find("Veltane Mods sets up 3 Veltane mods to play"), std::string::npos);
  EXPECT_NE(bodyText.find("Only these 3 are supported."), std::string::npos);
  EXPECT_EQ(bodyText.find('$'), std::string::npos);
  // Every body paragraph is one reflowed run.
  for (std::string body : RunsOfFont(runs, pf::FontKind::System)) {
    // The loop works on a copy so that the closing line feed can be dropped. One that remains
    // inside would mean that the template's wrapped lines were not joined.
    if (body.back() == '\n') body.pop_back();
    EXPECT_EQ(body.find('\n'), std::string::npos) << body;
  }
}

// The order matters for names that look alike: "bst_hd" is caught by its ending, which matches in
// either case, and not by the rule for "bstx". "arnold" merely begins like "ARN" and falls through
// to the last reason.
TEST(QVSkipReason, FirstMatchingRuleWins) {
  const std::pair<const char *, const char *> cases[] = {
      {"tidewane", "not a free download - copy the folder here and run again"},
      {"Hollin", "not a free download - copy the folder here and run again"},
      {"ARN", "not a free download - copy the folder here and run again"},
      {"hvk", "no download this app can unpack - copy the folder here and run again"},
      {"nolk", "no download this app can unpack - copy the folder here and run again"},
      {"feudmark", "no download this app can unpack - copy the folder here and run again"},
      {"portwick", "no download this app can unpack - copy the folder here and run again"},
      {"valve_HD", "HD model pack for another mod, not a mod itself"},
      {"bst_hd", "HD model pack for another mod, not a mod itself"},
      {"bstx", "Bastil - no source exists to rebuild it from"},
      {"sweetmaw_german", "German-language variant of another mod"},
      {"arnold", "not a mod this app knows about"},
  };
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  for (const auto &[name, reason] : cases) EXPECT_STREQ(QVSkipReason(name), reason) << name;
}

TEST(QVFinishedAlert, CountsEachOutcomeOnceAndNamesTheCacheOnlyWhenUsed) {
  // The destination is part of this text, so it must match the one set on each run below.
  const std::string tail =
      "They are in:\n/games\n\nTo play: launch Veltane, then choose Custom Game from the main menu and activate a "
      "mod.";
  struct Case {
    unsigned installed, failed, adopted;
    bool cancelled;
    const char *first;
    const char *title;
    const char *sound;
  } cases[] = {
      {0, 0, 4, false, "0 mods downloaded and installed, and 4 you already had given Mac game code. All ready to play.\n\n",
       "Mods installed", "sound/fvox/activated.wav"},
      {3, 2, 0, false,
       "3 mods installed. 2 did not - the log says which and why, and running this again will retry them.\n\n",
       "Mods installed", "sound/fvox/warning.wav"},
      // Adopted, installed and failed mods are each told.
      {1, 1, 5, false,
       "1 mod downloaded and installed, and 5 you already had given Mac game code. 1 did not - the log says which "
       "and why, and running this again will retry it.\n\n",
       "Mods installed", "sound/fvox/warning.wav"},
      // Nothing to do: every downloadable mod was there already.
      {0, 0, 0, false, "Every mod this app can download was already installed.\n\n", "Mods installed",
       "sound/fvox/activated.wav"},
      // Nothing installed: no place to find them is told.
      {0, 2, 0, false,
       "0 mods installed. 2 did not - the log says which and why, and running this again will retry them.",
       "No mods installed", "sound/fvox/warning.wav"},
      {0, 1, 0, true, "Stopped early. 0 mods finished and are ready to play.", "Installation cancelled",
       "sound/fvox/deactivated.wav"},
      {1, 0, 0, false, "All 1 mod downloaded and installed, and ready to play.\n\n", "Mods installed",
       "sound/fvox/activated.wav"},
      {1, 3, 2, true, "Stopped early. 1 mod finished and is ready to play.\n\n", "Installation cancelled",
       "sound/fvox/deactivated.wav"},
      {2, 0, 0, true, "Stopped early. 2 mods finished and are ready to play.\n\n", "Installation cancelled",
       "sound/fvox/deactivated.wav"},
  };
  // A cancelled run takes its title and sound from the cancelling, even with failures, and its
  // text counts only installed mods: with 1 installed, 3 failed and 2 adopted it tells just the 1.
  // Otherwise a single failure is enough for the warning sound.
  for (const Case &c : cases) {
    QVRunOutcome run;
    run.installed = c.installed;
    run.failed = c.failed;
    run.adopted = c.adopted;
    run.cancelled = c.cancelled;
    run.destination = "/games";
    const QVFinishAlert alert = QVFinishedAlert(run);
    const std::string carryOn = c.cancelled ? "\n\nRun this again to carry on - finished mods are left alone and a "
                                              "part-finished download resumes."
                                            : "";
    // The folder is left out only when nothing was installed or adopted and something failed or
    // was cancelled. A run with all counts at zero that was not cancelled still names it, since
    // the mods were there already.
    const bool none = c.installed == 0 && c.adopted == 0 && (c.failed > 0 || c.cancelled);
    EXPECT_EQ(alert.text, none ? c.first + carryOn : c.first + tail + carryOn);
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.sound, c.sound);
  }
  // A run without a destination shows "?" in its place, so the sentence is not left with an empty
  // line.
  EXPECT_NE(QVFinishedAlert(QVRunOutcome()).text.find("They are in:\n?\n\n"), std::string::npos);

  // The cache is named, as the folder the run used, only when it holds an archive.
  QVRunOutcome kept;
  // The rows above leave the archive count at its default and compare the whole text, so they also
  // show that no cache is mentioned then.
  kept.installed = 2;
  kept.destination = "/games";
  kept.cacheFolder = "/home/p/Downloads/Veltane Mods";
  kept.archivesKept = 2;
  EXPECT_NE(QVFinishedAlert(kept).text.find(
                "mod.\n\nThe downloaded archives were kept in /home/p/Downloads/Veltane Mods, so running this "
                "again does not fetch them a second time. Delete that folder once you are happy."),
            std::string::npos)
      << QVFinishedAlert(kept).text;
  // With one archive the whole sentence turns singular: "archive was" and "fetch it" instead of
  // "archives were" and "fetch them".
  kept.archivesKept = 1;
  EXPECT_NE(QVFinishedAlert(kept).text.find("The downloaded archive was kept in /home/p/Downloads/Veltane Mods, so "
                                            "running this again does not fetch it a second time."),
            std::string::npos);
}

TEST(QVMemoryCheck, ExactlyTheMinimumPassesAndUnknownMemorySkips) {
  const uint64_t mb = 1024 * 1024;
  struct Case {
    // An empty value leaves the key out of the table, which is a different case from a key that
    // reads 0.
    std::optional<int64_t> memsize;
    std::optional<int32_t> physmem;
    bool alert;
    const char *amount;
  } cases[] = {
      {256 * mb, std::nullopt, false, nullptr},
      {255 * mb, std::nullopt, true, "this Mac has 255 MB"},
      {0, 128 * mb, true, "this Mac has 128 MB"},        // 0 falls back to the 32-bit value
      {std::nullopt, 512 * mb, false, nullptr},
      {std::nullopt, 200 * mb, true, "this Mac has 200 MB"},
      {std::nullopt, std::nullopt, false, nullptr},       // nothing readable: no check
  };
  for (const Case &c : cases) {
    // Each row gets a fresh table, so a value set for one row cannot answer for a key that the
    // next leaves out.
    pf::TableSysInfo info;
    if (c.memsize) info.setInt64("hw.memsize", *c.memsize);
    if (c.physmem) info.setInt32("hw.physmem", *c.physmem);
    const std::optional<pf::Alert> alert = QVMemoryAlert(QVInstalledMemory(info));
    // An ASSERT, since the lines below look inside the alert and need it to be there when the row
    // expects one.
    ASSERT_EQ(alert.has_value(), c.alert);
    if (!alert) continue;
    EXPECT_EQ(alert->messageText, "This Mac does not have enough memory");
    EXPECT_EQ(alert->style, pf::Alert::Style::Critical);
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"Quit"});
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(alert->informativeText.rfind("Veltane Mods needs at least 256 MB of memory and ", 0), 0u);
    EXPECT_NE(alert->informativeText.find(c.amount), std::string::npos);
  }
  // The table holds 100 MB, which would raise the alert if it were used. A failed read must give
  // no value, so that the check is skipped.
  pf::TableSysInfo failing;
  failing.setInt64("hw.memsize", 100 * mb);
  failing.failReads("hw.memsize");
  EXPECT_FALSE(QVInstalledMemory(failing).has_value());
}

}  // namespace
