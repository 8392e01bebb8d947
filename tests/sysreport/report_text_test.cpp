// The whole report text and its graphics block, line for line.
#include <gtest/gtest.h>

#include "fake_mac.h"
#include "sr_report.h"

namespace {

// The complete answer that the tests below copy and then spoil in one or more places, so a
// difference in the block comes from what the test changed. The third extension is
// GL_ARB_depth_texture_x, yet the block answers yes for GL_ARB_depth_texture: a name counts as
// present when it occurs anywhere in the extension string.
pf::FakeGLQuery fullGL() {
  pf::FakeGLQuery gl;
  gl.strings = {{pf::GLString::Vendor, "ATI Technologies Inc."},
                {pf::GLString::Renderer, "ATI Radeon 9600 OpenGL Engine"},
                {pf::GLString::Version, "1.5 ATI-1.4.18"},
                {pf::GLString::Extensions, "GL_ARB_multitexture GL_EXT_texture_env_combine GL_ARB_depth_texture_x"},
                {pf::GLString::ShadingLanguageVersion, "1.10"}};
  gl.integers = {{pf::GLInteger::MaxTextureUnits, 8}, {pf::GLInteger::MaxTextureSize, 2048}};
  // The fields are the hardware flag, the id, then video and texture memory in bytes. The second
  // renderer pins the division: -1048577 / 1048576 is cut towards zero and prints as -1 MB, where
  // rounding down would print -2.
  gl.renderers = std::vector<pf::RendererInfo>{{1, 0x00021B00, 64 * 1048576, 64 * 1048576},
                                               {0, 0x00020400, 0, -1048577}};
  return gl;
}

// The block for fullGL(), also used inside the complete report below, so a change to the layout
// has to be made only here for both tests. The count of 3 is the number of names in the extension
// string, not the number of yes answers.
const char kGraphicsFull[] =
    "  GL vendor           : ATI Technologies Inc.\n"
    "  GL renderer         : ATI Radeon 9600 OpenGL Engine\n"
    "  GL version          : 1.5 ATI-1.4.18\n"
    "  GL texture units    : 8  (single-pass multitexture possible)\n"
    "  GL max texture size : 2048\n"
    "  GLSL version        : 1.10\n"
    "  GL extension count  : 3\n"
    "    GL_ARB_multitexture                yes\n"
    "    GL_ARB_texture_env_combine         no\n"
    "    GL_EXT_texture_env_combine         yes\n"
    "    GL_ARB_texture_non_power_of_two    no\n"
    "    GL_EXT_texture_filter_anisotropic  no\n"
    "    GL_ARB_vertex_buffer_object        no\n"
    "    GL_EXT_texture_compression_s3tc    no\n"
    "    GL_ARB_depth_texture               yes\n"
    "  CGL renderers       : 2\n"
    "    [0] hardware, id 0x00021b00, VRAM 64 MB, texture 64 MB\n"
    "    [1] software, id 0x00020400, VRAM 0 MB, texture -1 MB\n";

}  // namespace

TEST(GraphicsBlock, FullAnswer) {
  pf::FakeGLQuery gl = fullGL();
  EXPECT_EQ(SRGraphicsBlock(gl), kGraphicsFull);
  // The context is released before the renderers are asked for.
  ASSERT_GE(gl.calls.size(), 2u);
  // The assertion above guards this index, since size() - 2 is unsigned and would wrap round on a
  // shorter list.
  EXPECT_EQ(gl.calls[gl.calls.size() - 2], "clearCurrent");
  EXPECT_EQ(gl.calls.back(), "renderers");
}

// Each failure ends the block at a different depth: without a pixel format or a context one line
// is all there is, while missing strings and numbers only change or drop their own lines.
TEST(GraphicsBlock, FailuresAndMissingAnswers) {
  // The strings and renderers of the full answer stay in place, so their absence from the block
  // shows that the failure stopped the queries and not that there was nothing to find.
  pf::FakeGLQuery noFormat = fullGL();
  noFormat.pixelFormatOK = false;
  EXPECT_EQ(SRGraphicsBlock(noFormat), "  OpenGL              : no pixel format available\n");

  pf::FakeGLQuery noContext = fullGL();
  noContext.contextOK = false;
  EXPECT_EQ(SRGraphicsBlock(noContext), "  OpenGL              : no context available\n");
  // The last call being the context's also means that clearCurrent is not called when no context
  // was made.
  EXPECT_EQ(noContext.calls.back(), "context");  // no renderer lines either

  pf::FakeGLQuery bare;  // no strings, failing integer queries, no renderer information
  // With no error raised, the missing string alone must be enough for the "none (pre-GL 2.0)"
  // line.
  bare.errorAfterShadingLanguage = false;
  // A failed integer query prints as 0, and 0 units fall under "too few". Without an extension
  // string both the count and the list of names are left out, rather than shown as 0 and a column
  // of no.
  EXPECT_EQ(SRGraphicsBlock(bare),
            "  GL vendor           : unknown\n"
            "  GL renderer         : unknown\n"
            "  GL version          : unknown\n"
            "  GL texture units    : 0  (too few for single-pass multitexture)\n"
            "  GL max texture size : 0\n"
            "  GLSL version        : none (pre-GL 2.0)\n"
            "  CGL renderers       : could not be queried\n");

  pf::FakeGLQuery old = fullGL();
  // One unit still counts as too few, while the 8 of the full answer are enough.
  old.integers[pf::GLInteger::MaxTextureUnits] = 1;
  old.errorAfterShadingLanguage = true;  // the string is there but the query raised an error
  old.strings[pf::GLString::Extensions] = "GL_ARB_multitexture ";
  // An empty list is an answer and prints as 0; the unset list in the case above prints as "could
  // not be queried".
  old.renderers = std::vector<pf::RendererInfo>{};
  // The remaining oddities do not affect each other's lines, so one block can serve for all of
  // them.
  const std::string block = SRGraphicsBlock(old);
  EXPECT_NE(block.find("  GL texture units    : 1  (too few for single-pass multitexture)\n"), std::string::npos);
  EXPECT_NE(block.find("  GLSL version        : none (pre-GL 2.0)\n"), std::string::npos);
  EXPECT_NE(block.find("  GL extension count  : 2\n"), std::string::npos);  // the empty piece counts
  EXPECT_EQ(block.substr(block.find("  CGL renderers")), "  CGL renderers       : 0\n");  // an empty list is counted
}

// Compares the whole text at once, so an added, moved or reworded line anywhere in the report has
// to be matched here. The readings describe a PowerPC Mac, but the "This app running as" line
// still says x86_64: it tells how the program was built, not what the table holds.
TEST(ReportText, PowerPCMacComplete) {
  pf::TableSysInfo sys = powerpc(11).sysinfo();
  sys.setString("hw.model", "PowerBook5,8");
  sys.setString("hw.machine", "Power Macintosh");
  sys.setInt32("hw.ncpu", 1);
  // The clock is cut to whole MHz: 1666666666 / 1000000 prints as 1666, where rounding would give
  // 1667.
  sys.setInt64("hw.cpufrequency", 1666666666);
  // Memory is counted in units of 1048576 bytes, so 1 << 30 prints as 1024 MB.
  sys.setInt64("hw.memsize", 1LL << 30);
  sys.setInt32("hw.optional.altivec", 1);
  // A stored 0 prints as "no"; leaving the name out would print "not reported by this OS".
  sys.setInt32("hw.cpu64bit_capable", 0);
  // 10.3 becomes 10003000, below the 10003009 of 10.3.9, which brings the warning paragraph into
  // the expected text.
  const pf::FakeSystemVersion os(pf::StringDictionary{{"ProductVersion", "10.3"}, {"ProductBuildVersion", "7B85"}});
  // The fractions are dropped, not rounded: 1440.9 must show as 1440.
  pf::FakeScreenInfo screen(pf::Screen{1440.9, 900.2, 32});
  pf::FakeGLQuery gl = fullGL();
  // The fifth member is the tracker's address. The tests below leave it out and so get the default
  // one.
  SRSources sources{sys, os, screen, gl, "https://tracker.example/issues"};
  const std::string expected = std::string(
                                   "Veltane Tarnwick port - system report\n"
                                   "======================================\n"
                                   "\n"
                                   "MACHINE\n"
                                   "  Model               : PowerBook5,8\n"
                                   "  hw.machine          : Power Macintosh\n"
                                   "  CPU type / subtype  : 18 / 11\n"
                                   "  Reads as            : ppc7450\n"
                                   "  Cores               : 1\n"
                                   "  Clock               : 1666 MHz\n"
                                   "  Memory              : 1024 MB\n"
                                   "  Byte order          : little-endian\n"
                                   "  AltiVec             : yes\n"
                                   "  Pointer size        : 64-bit\n"
                                   "  64-bit capable      : no\n"
                                   "  This app running as : x86_64\n"
                                   "\n"
                                   "OPERATING SYSTEM\n"
                                   "  Version             : 10.3\n"
                                   "  Build               : 7B85\n"
                                   "\n"
                                   "WHICH SLICE THIS MAC WOULD LOAD\n"
                                   "  served by our ppc7400 slice (needs 10.3.9 to 10.5)\n"
                                   "\n"
                                   "  THIS OS IS TOO OLD: the PowerPC slices need 10.3.9 Panther.\n"
                                   "\n"
                                   "  dyld chooses by CPU subtype and ignores the OS version, so if the\n"
                                   "  OS above is outside the range named here, the app will not launch\n"
                                   "  and will NOT fall back to a slice that would have worked.\n"
                                   "\n"
                                   "GRAPHICS\n"
                                   "  Screen              : 1440 x 900, 32 bit\n") +
                               kGraphicsFull +
                               "\n"
                               "WHAT TO DO WITH THIS\n"
                               "  Paste it into a new issue at\n"
                               "  https://tracker.example/issues\n"
                               "\n"
                               "  Please also add anything else you can, even if it looks irrelevant:\n"
                               "    - did the game launch at all, and how far did it get\n"
                               "    - the exact wording of any error dialog\n"
                               "    - whether it was the game, the mod installer or a specific mod\n"
                               "    - anything in Console.app, or a crash report from\n"
                               "      ~/Library/Logs/CrashReporter\n"
                               "    - the Veltane-Mods-install.log next to the app, if mods were involved\n"
                               "    - what your graphics card is, if you know and it is not named above\n"
                               "    - a photo of the screen is fine if you cannot copy the text\n"
                               "\n"
                               "  Too much detail is far more useful than too little. A machine we have\n"
                               "  never seen is exactly the interesting case.\n";
#if !defined(__x86_64__)
  // GTEST_SKIP returns from the test, so it has to stand before the comparison; on other
  // processors the expected text is built but not compared.
  GTEST_SKIP() << "the golden text states an x86_64 build";
#endif
  EXPECT_EQ(SRReportText(sources), expected);
}

// With no reading at all the report still has to be complete: a line either states that the value
// is unknown or, like the clock, memory and screen, is left out.
TEST(ReportText, NothingReadableStillMakesAReport) {
  const pf::TableSysInfo sys;
  const pf::FakeSystemVersion os;  // no version dictionary at all
  pf::FakeScreenInfo noScreen;
  pf::FakeGLQuery gl;
  gl.pixelFormatOK = false;
  SRSources sources{sys, os, noScreen, gl};
  const std::string report = SRReportText(sources);
  // Unread integers print as their default of -1, also inside "Reads as". The slice entry runs on
  // into the dyld paragraph to show that no warning paragraph stands between them, and the
  // graphics entry runs on into the next heading to show that the block ends after its one line.
  for (const char *line : {"  Model               : unknown\n", "  hw.machine          : unknown\n",
                           "  CPU type / subtype  : -1 / -1\n", "  Reads as            : cputype -1 subtype -1\n",
                           "  Cores               : -1\n", "  AltiVec             : no\n",
                           "  64-bit capable      : not reported by this OS\n", "  Version             : unknown\n",
                           "  Build               : unknown\n",
                           "  NO SLICE - unrecognised CPU, please report this\n\n  dyld",
                           "GRAPHICS\n  OpenGL              : no pixel format available\n\nWHAT TO DO"})
    EXPECT_NE(report.find(line), std::string::npos) << line;
  // The search respects case, and that matters here: the report does contain "by this OS" and
  // "photo of the screen", but only a warning begins with "THIS OS" and only the graphics line is
  // labelled "Screen".
  for (const char *absent : {"Clock", "Memory  ", "Screen", "THIS OS"})
    EXPECT_EQ(report.find(absent), std::string::npos) << absent;
  // No address was given in sources, so the built-in one must appear.
  EXPECT_NE(report.find(std::string("  ") + kSRIssueTracker + "\n"), std::string::npos);
}

TEST(ReportText, RosettaMemoryFallbackAndNoWarning) {
  pf::TableSysInfo sys = FakeMac{7, 8, 1, 1, 1, 1}.sysinfo();
  // 512 * 1048576 is 536870912, which still fits the 32-bit reading; it is used because the larger
  // reading is absent.
  sys.setInt32("hw.physmem", 512 * 1048576);  // no hw.memsize
  // A clock of 0 is treated like a missing one: the line is left out instead of showing 0 MHz.
  sys.setInt64("hw.cpufrequency", 0);
  // 10.4 would be too old for the x86_64 slice, but under Rosetta the processor counts as arm64,
  // which gets no warning. The dictionary has no build entry, so that line reads unknown.
  const pf::FakeSystemVersion os(pf::StringDictionary{{"ProductVersion", "10.4"}});
  pf::FakeScreenInfo screen;
  pf::FakeGLQuery gl = fullGL();
  SRSources sources{sys, os, screen, gl};
  const std::string report = SRReportText(sources);
  EXPECT_NE(report.find("  Reads as            : arm64 (Apple Silicon), reporting as x86_64 under Rosetta 2\n"),
            std::string::npos);
  EXPECT_NE(report.find("  Memory              : 512 MB\n"), std::string::npos);
  EXPECT_EQ(report.find("Clock"), std::string::npos);
  EXPECT_EQ(report.find("THIS OS"), std::string::npos);
  EXPECT_NE(report.find("  Build               : unknown\n"), std::string::npos);
#if defined(__x86_64__)
  EXPECT_NE(report.find("  This app running as : x86_64, translated by Rosetta 2\n"), std::string::npos);
#endif
  // Translated without the arm64 flag: the older translator.
  sys.erase("hw.optional.arm64");
  // The same sources give a different report now, because they refer to sys and do not hold a copy
  // of it.
  const std::string ppcTranslated = SRReportText(sources);
#if defined(__x86_64__)
  EXPECT_NE(ppcTranslated.find("  This app running as : x86_64, translated by Rosetta\n"), std::string::npos);
#endif
}

TEST(ReportText, LinuxNamesItsDistributionAndNeverJudgesItAsAMac) {
  // Distribution versions that read as Mac versions would warn: 10 as too old
  // for the x86_64 slice, 12 as newer than any PowerPC slice.
  const struct {
    FakeMac machine;
    const char *release;
  } kCases[] = {{intel(1), "Debian GNU/Linux 10 (buster)"}, {powerpc(11), "Debian GNU/Linux 12 (bookworm)"}};
  for (const auto &c : kCases) {
    const pf::TableSysInfo sys = c.machine.sysinfo();
    // The Version line must carry the whole release text found under kLinuxDistributionKey, words
    // included, and not a number taken from it.
    const pf::FakeSystemVersion os(pf::StringDictionary{{"ProductName", "Debian GNU/Linux"},
                                                        {pf::kLinuxDistributionKey, c.release},
                                                        {"ProductBuildVersion", "6.1.0-13-amd64"}});
    pf::FakeScreenInfo screen;
    pf::FakeGLQuery gl = fullGL();
    // 8573157376 / 1048576 is 8176, and the byte count does not fit in 32 bits. An empty memory
    // value prints as "unknown", unlike a 0, which prints as 0 MB. An id of 0 is still padded to
    // eight digits.
    gl.renderers = std::vector<pf::RendererInfo>{{1, 0x10026981, 8573157376LL, std::nullopt},
                                                 {0, 0, std::nullopt, std::nullopt}};
    SRSources sources{sys, os, screen, gl};
    const std::string report = SRReportText(sources);
    EXPECT_NE(report.find(std::string("  Version             : ") + c.release + "\n"), std::string::npos);
    EXPECT_NE(report.find("  Build               : 6.1.0-13-amd64\n"), std::string::npos);
    EXPECT_EQ(report.find("THIS OS"), std::string::npos) << c.release;
    // The slice is what a Mac with this processor would load, said once
    // where the slice is shown, and never that the app will not launch.
    const size_t slice = report.find("WHICH SLICE THIS MAC WOULD LOAD\n");
    const size_t note = report.find("  This is not a Mac: the line above is the slice a Mac with this\n"
                                    "  processor would load.\n\n");
    EXPECT_NE(slice, std::string::npos);
    // The inner find gives the end of the heading line and the outer one the end of the slice
    // line; one further is the blank line's newline, and two further is where the note must begin.
    // This holds because both machines here have a slice text of a single line.
    EXPECT_EQ(note, report.find('\n', report.find('\n', slice) + 1) + 2) << report;
    // In the note "processor" begins 67 characters in, so a search from 70 starts inside that
    // word, passes over this occurrence and would find only a second one.
    EXPECT_EQ(report.find("processor would load", note + 70), std::string::npos);  // once
    // These words belong to the dyld paragraph of the Mac report, so this also shows that the
    // paragraph's warning is not given here.
    EXPECT_EQ(report.find("will not launch"), std::string::npos) << c.release;
    EXPECT_NE(report.find("    [0] hardware, id 0x10026981, VRAM 8176 MB, texture unknown\n"
                          "    [1] software, id 0x00000000, VRAM unknown, texture unknown\n"),
              std::string::npos);
  }
}
