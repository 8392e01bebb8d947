// QVDownload against the loopback origin server: requests, statuses,
// redirects, resume, retries, bodies and their faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "origin_fixture.h"

namespace {

using QVDownloadTest = QVOriginTest;

// What follows the path in a request. The final blank line is left out so that a Range line can be
// put before it. Requests are compared as whole strings, so the order of the headers counts.
const char kRequestHead[] =
    "HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: TarnwickVeltane-ModInstaller/1.0\r\nAccept: */*\r\nConnection: close\r\n";

std::string portText(const std::string &listener, QVOriginServer &server) {
  return std::to_string(server.port(listener));
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// rfind with position 0 can only match at the start, so a result of 0 means that the line begins
// with the prefix.
size_t countLogsStartingWith(const QVRecordingSink &sink, const std::string &prefix) {
  const std::vector<std::string> logs = sink.logs();
  return static_cast<size_t>(std::count_if(logs.begin(), logs.end(),
                                           [&](const std::string &line) { return line.rfind(prefix, 0) == 0; }));
}

TEST_F(QVDownloadTest, SendsTheRequestByteForByte) {
  // Another test of this suite also fetches /file/1000 from the same server, and may run first, so
  // only requests after the mark are compared.
  const size_t mark = server().logMark();
  const std::string path = m_dir.file("a.zip");
  std::string error;
  ASSERT_TRUE(downloader(&m_sink)->fetchOneURL(http("/file/1000"), path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(1000));
  const std::vector<std::string> fresh = server().requestsFor("/file/1000", mark);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0], std::string("GET /file/1000 ") + kRequestHead + "\r\n");
  EXPECT_EQ(m_sink.logs(), std::vector<std::string>{"connecting to 127.0.0.1:" + portText("http", server())});

  // One byte short: the rest is asked for with a range and appended.
  const std::string resumed = m_dir.file("b.zip");
  // With 999 bytes on disk the range starts at offset 999, the first byte missing, and the answer
  // brings bytes 999 and 1000.
  QVWriteFileBytes(resumed, QVPatternBytes(999));
  QVRecordingSink sink;
  ASSERT_TRUE(downloader(&sink)->fetchOneURL(http("/file/1001"), resumed, &error)) << error;
  const std::vector<std::string> ranged = server().requestsFor("/file/1001", mark);
  ASSERT_EQ(ranged.size(), 1u);
  EXPECT_EQ(ranged[0], std::string("GET /file/1001 ") + kRequestHead + "Range: bytes=999-\r\n\r\n");
  EXPECT_EQ(QVReadFileBytes(resumed), QVPatternBytes(1001));
  EXPECT_TRUE(sink.logged("connecting to 127.0.0.1:" + portText("http", server()) + " (resuming)"));
}

TEST_F(QVDownloadTest, ReportsProgressAndStatusWhileStreaming) {
  // 3158073 bytes, a little over 3 MiB: large enough for several progress reports, and not a whole
  // number of megabytes, so the status text has to drop the fraction.
  const long long size = 3 * 1048576 + 12345;
  const std::string path = m_dir.file("big.7z");
  std::string error;
  ASSERT_TRUE(downloader(&m_sink)->fetchURLs({http("/file/" + std::to_string(size))}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(size));
  const std::vector<double> progress = m_sink.progress();
  ASSERT_GE(progress.size(), 2u);
  // Reports are at least 0.002 of the file apart, here about 6316 bytes, which limits a download
  // to some 500 of them however small the reads are. The final 1.0 has to keep that distance too.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i] - progress[i - 1], 0.002);
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  const std::vector<std::string> statuses = m_sink.statuses();
  EXPECT_EQ(statuses.front(), "Downloading (source 1 of 1)...");
  EXPECT_EQ(statuses.back(), "Downloading - 3 of 3 MB");
}

TEST_F(QVDownloadTest, ResumeAnswers) {
  std::string error;
  // The server ignores the range: the file is written again from the start.
  const std::string ignored = m_dir.file("ignored");
  QVWriteFileBytes(ignored, QVPatternBytes(500));
  ASSERT_TRUE(downloader(&m_sink)->fetchOneURL(http("/norange/1000"), ignored, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(ignored), QVPatternBytes(1000));
  EXPECT_TRUE(m_sink.logged("server ignored Range - restarting from 0"));

  // A complete file: 416, success, no body read and nothing changed.
  const std::string complete = m_dir.file("complete");
  // With all 1000 bytes on disk the range begins at offset 1000, one past the last byte, so the
  // server has nothing to send. Here the 416 means that the file is complete.
  QVWriteFileBytes(complete, QVPatternBytes(1000));
  QVRecordingSink sink;
  ASSERT_TRUE(downloader(&sink)->fetchOneURL(http("/file/1000"), complete, &error)) << error;
  EXPECT_TRUE(sink.logged("already fully downloaded"));
  EXPECT_EQ(QVReadFileBytes(complete), QVPatternBytes(1000));
}

TEST_F(QVDownloadTest, RefusesAnswersThatWouldCorruptOrFakeTheFile) {
  std::string error;
  // 206 from the first byte is the whole file: written from the start.
  const std::string whole = m_dir.file("whole");
  // A 206 alone does not mean that the body can be appended; its offset decides. Here it is 0
  // while 500 was asked for, which gets the same log line as an ignored range.
  QVWriteFileBytes(whole, QVPatternBytes(500));
  ASSERT_TRUE(downloader(&m_sink)->fetchOneURL(http("/badrange/1000"), whole, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(whole), QVPatternBytes(1000));
  EXPECT_TRUE(m_sink.logged("server ignored Range - restarting from 0"));

  // 206 from another offset than asked: appending it would corrupt the
  // file, and the partial file goes so the next attempt starts clean.
  const std::string partial = m_dir.file("partial");
  // If the answer from 300 were appended after the 500 bytes already there, bytes 300 to 499 would
  // be in the file twice.
  QVWriteFileBytes(partial, QVPatternBytes(500));
  EXPECT_FALSE(downloader(&m_sink)->fetchOneURL(http("/badrange/1000/300"), partial, &error));
  EXPECT_EQ(error, "127.0.0.1 answered a range from byte 300 instead of 500");
  EXPECT_FALSE(Exists(partial));

  // 416 without a range request says nothing about the file being complete.
  const std::string none = m_dir.file("none");
  // No file of this name exists, so the request carries no range, and the 416 is reported like any
  // other failed status.
  EXPECT_FALSE(downloader(&m_sink)->fetchOneURL(http("/status/416"), none, &error));
  EXPECT_EQ(error, "HTTP 416 from 127.0.0.1");
}

// A source declares its archive's size; a server that sends more cannot fill
// the disk: the download stops, its file goes, and the next source is tried.
TEST_F(QVDownloadTest, NeverWritesPastTheDeclaredSize) {
  struct Case {
    const char *path;
    long long partial;  // bytes already in the file
    const char *error;  // "" for success
    bool fileKept;
  };
  // A size of 5000 in the head is refused on the announcement and the file stays. Without a length
  // the excess shows only as the body arrives, and the file is removed. For a resumed file the
  // whole size counts: 1000 on disk plus 4000 to come. Exactly 3000 is allowed.
  const Case cases[] = {
      {"/nolength/5000", 0, "127.0.0.1 sent more than the declared 3000 bytes", false},
      {"/chunked/5000", 0, "127.0.0.1 sent more than the declared 3000 bytes", false},
      {"/norange/5000", 1000, "127.0.0.1 announced 5000 bytes, more than the declared 3000", true},
      {"/file/5000", 1000, "127.0.0.1 announced 5000 bytes, more than the declared 3000", true},
      {"/nolength/3000", 0, "", true},
      {"/file/3000", 2000, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // The fixture collects the delays of all its downloaders in one list, so each case starts by
    // emptying it.
    m_sleeps.clear();
    const std::string path = m_dir.file("bounded");
    // The cases share one file name, and those with partial 0 need it to be absent so that they
    // start without a range.
    unlink(path.c_str());
    if (c.partial > 0) QVWriteFileBytes(path, QVPatternBytes(c.partial));
    auto download = downloader(&m_sink);
    download->setDeclaredSize(3000);
    std::string error;
    EXPECT_EQ(download->fetchURLs({http(c.path)}, path, &error), *c.error == 0);
    EXPECT_EQ(error, c.error);
    // The same address would send too much again, so going over the declared size is not retried.
    EXPECT_TRUE(m_sleeps.empty());
    EXPECT_EQ(Exists(path), c.fileKept);
    if (*c.error == 0) {
      EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(3000));
    }
  }
}

TEST_F(QVDownloadTest, FollowsTheFourRedirectCodes) {
  for (int code : {301, 302, 303, 307}) {
    SCOPED_TRACE(code);
    QVRecordingSink sink;
    // Each code gets its own file name; otherwise the second round would find 700 bytes on disk
    // and ask for a range.
    const std::string path = m_dir.file("r" + std::to_string(code));
    std::string error;
    const std::string start = "/redirect/" + std::to_string(code) + "/file/700";
    ASSERT_TRUE(downloader(&sink)->fetchOneURL(http(start), path, &error)) << error;
    EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(700));
    EXPECT_TRUE(sink.logged("redirected -> " + http("/file/700")));
  }
  // A Location that names only a path is read against the address that sent it.
  for (const char *listener : {"http", "https"}) {
    SCOPED_TRACE(listener);
    QVRecordingSink sink;
    const std::string path = m_dir.file(std::string("rel-") + listener);
    std::string error;
    ASSERT_TRUE(downloader(&sink)->fetchOneURL(url(listener, "/relredirect/302/file/900"), path, &error)) << error;
    EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(900));
    EXPECT_TRUE(sink.logged("redirected -> /file/900"));
    EXPECT_TRUE(sink.logged("connecting to " + std::string(listener[4] ? "localhost:" : "127.0.0.1:") +
                            std::to_string(server().port(listener)) + (listener[4] ? " over https" : "")));
  }
  // Over TLS the target keeps the host name the certificate is checked against.
  const std::string path = m_dir.file("tls");
  std::string error;
  ASSERT_TRUE(downloader(&m_sink)->fetchOneURL(url("https", "/redirect/302/file/800"), path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(800));
}

TEST_F(QVDownloadTest, RedirectFailures) {
  struct Case {
    std::string path;
    std::string error;
  };
  // 308 is not among the codes that are followed, so it comes out as an ordinary failed status.
  const Case cases[] = {
      {"/redirect/308/file/10", "HTTP 308 from 127.0.0.1"},
      {"/loop/301", "too many redirects"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    QVRecordingSink sink;
    std::string error;
    EXPECT_FALSE(downloader(&sink)->fetchOneURL(http(c.path), m_dir.file("x"), &error));
    EXPECT_EQ(error, c.error);
  }
  // The loop is followed five times: six requests in all.
  EXPECT_EQ(server().requestsFor("/loop/301").size(), 6u);
}

TEST_F(QVDownloadTest, RetriesOnlyTemporaryStatuses) {
  struct Case {
    int status;
    size_t attempts;
  };
  // Server errors and 429 may pass, so they get three attempts. 403 and 404 can be expected to
  // give the same answer again and end the source after one.
  const Case cases[] = {{503, 3}, {429, 3}, {500, 3}, {404, 1}, {403, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    m_sleeps.clear();
    QVRecordingSink sink;
    std::string error;
    const std::string path = "/status/" + std::to_string(c.status);
    const size_t before = server().requestsFor(path).size();
    EXPECT_FALSE(downloader(&sink)->fetchURLs({http(path)}, m_dir.file("s"), &error));
    const std::string expected = "HTTP " + std::to_string(c.status) + " from 127.0.0.1";
    EXPECT_EQ(error, expected);
    EXPECT_EQ(server().requestsFor(path).size() - before, c.attempts);
    EXPECT_EQ(countLogsStartingWith(sink, "source 1 failed: " + expected), c.attempts);
    if (c.attempts == 3) {
      // Three attempts have two pauses between them, and the wait doubles from 2 to 4 s. The
      // sleeper only records them, so the test does not wait.
      EXPECT_EQ(m_sleeps, (std::vector<unsigned>{2, 4}));
      EXPECT_TRUE(sink.logged("retrying source 1 in 2 s (attempt 2 of 3)"));
      EXPECT_TRUE(sink.logged("retrying source 1 in 4 s (attempt 3 of 3)"));
    } else {
      EXPECT_TRUE(m_sleeps.empty());
    }
  }
}

TEST_F(QVDownloadTest, ACloseHalfwayIsRetriedAndEachAttemptResumes) {
  const std::string path = m_dir.file("cut");
  std::string error;
  // Each answer breaks off after 400 bytes: the file grows from 0 to 400 to 800, and the last
  // request has only 200 left to fetch. The bytes gained do not reset the pauses, which still go
  // from 2 to 4 s.
  ASSERT_TRUE(downloader(&m_sink)->fetchURLs({http("/cut/1000/400")}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(1000));
  EXPECT_EQ(m_sleeps, (std::vector<unsigned>{2, 4}));
  EXPECT_TRUE(m_sink.logged("source 1 failed: connection closed early (400 of 1000 bytes)"));
  EXPECT_TRUE(m_sink.logged("source 1 failed: connection closed early (800 of 1000 bytes)"));
  const std::vector<std::string> requests = server().requestsFor("/cut/1000/400");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].find("Range:"), std::string::npos);
  EXPECT_NE(requests[1].find("Range: bytes=400-\r\n"), std::string::npos);
  EXPECT_NE(requests[2].find("Range: bytes=800-\r\n"), std::string::npos);
}

TEST_F(QVDownloadTest, TheSecondAddressContinuesTheFirstOnesFile) {
  const std::string path = m_dir.file("two");
  // The first attempt leaves 400 bytes and a later one is answered with 503. token() gives a name
  // no other test uses, so the address starts fresh.
  const std::string flaky = "/flaky/" + token() + "/1000/400";
  std::string error;
  ASSERT_TRUE(downloader(&m_sink)->fetchURLs({http(flaky), http("/file/1002")}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(1002));
  EXPECT_TRUE(m_sink.logged("source 1 failed: HTTP 503 from 127.0.0.1"));
  const std::vector<std::string> second = server().requestsFor("/file/1002");
  ASSERT_EQ(second.size(), 1u);
  // The partial file is kept across addresses: the second source is asked only for the bytes from
  // 400 on. This presumes that the addresses of one list serve the same content.
  EXPECT_NE(second[0].find("Range: bytes=400-\r\n"), std::string::npos);
  const std::vector<std::string> statuses = m_sink.statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Downloading (source 2 of 2)..."), statuses.end());
}

TEST_F(QVDownloadTest, BodiesAreSavedWithoutTheirFraming) {
  struct Case {
    std::string path;
    long long size;
    long long resumeFrom;
  };
  const Case cases[] = {
      {"/chunked/100000", 100000, 0},     {"/chunked/100001", 100001, 40000}, {"/nolength/5000", 5000, 0},
      {"/longer/1000", 1000, 0},          {"/longheader/1234", 1234, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = m_dir.file("body");
    // For resumeFrom 0 this makes an empty file, which has to work like a fresh download. The case
    // of 100001 bytes starts at 40000, so a chunked answer also has to be joined to bytes already
    // on disk.
    QVWriteFileBytes(path, QVPatternBytes(c.resumeFrom));
    QVRecordingSink sink;
    std::string error;
    ASSERT_TRUE(downloader(&sink)->fetchOneURL(http(c.path), path, &error)) << error;
    EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(c.size));
  }
}

TEST_F(QVDownloadTest, BrokenAnswers) {
  struct Case {
    std::string path;
    std::string error;
    size_t attempts;
  };
  // Only the connection that breaks during the read gets three attempts; a missing or malformed
  // answer ends the source at once.
  const Case cases[] = {
      {"/nostatus", "no answer from 127.0.0.1 (it closed the connection without a reply)", 1},
      {"/garbage", "127.0.0.1 did not answer in HTTP", 1},
      {"/endlesshead", "the response head from 127.0.0.1 is too long", 1},
      {"/badchunk", "malformed chunked body from 127.0.0.1", 1},
      {"/reset/100000/1000", "network read failed", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    m_sleeps.clear();
    QVRecordingSink sink;
    std::string error;
    EXPECT_FALSE(downloader(&sink)->fetchURLs({http(c.path)}, m_dir.file("broken"), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(m_sleeps.size() + 1, c.attempts);
  }
}

// A head that trickles in a line at a time never reaches the body, where
// cancellation is otherwise polled.
TEST_F(QVDownloadTest, CancelIsSeenBetweenHeaderLines) {
  const auto started = std::chrono::steady_clock::now();
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m_sink.cancelNow();
  });
  std::string error;
  // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been joined,
  // and that ends the program.
  EXPECT_FALSE(downloader(&m_sink)->fetchURLs({http("/tricklehead/100")}, m_dir.file("slow"), &error));
  canceller.join();
  EXPECT_EQ(error, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(QVDownloadTest, ASilentServerTimesOutAndIsRetried) {
  auto download = downloader(&m_sink);
  QVConnTimeouts timeouts;
  // 300 ms instead of the fixture's 10 s, so three attempts that run into the time-out take about
  // 0.9 s, well under the limit of 4 s checked below.
  timeouts.ioMs = 300;
  download->setTimeouts(timeouts);
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_FALSE(download->fetchURLs({http("/stall/1000/100/4000")}, m_dir.file("stall"), &error));
  EXPECT_EQ(error, "network read failed");
  EXPECT_EQ(m_sleeps, (std::vector<unsigned>{2, 4}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  // Each attempt kept and resumed what had arrived.
  const std::vector<std::string> requests = server().requestsFor("/stall/1000/100/4000");
  ASSERT_EQ(requests.size(), 3u);
  // Each attempt gets 100 bytes before the silence, so the third one starts at 200.
  EXPECT_NE(requests[2].find("Range: bytes=200-\r\n"), std::string::npos);
}

TEST_F(QVDownloadTest, LocalFailures) {
  struct Case {
    std::vector<std::string> urls;
    std::string path;
    std::string caFile;
    std::string error;
  };
  const std::string missingFolder = m_dir.file("no/such/folder/file.zip");
  // /dev/full is a Linux device on which writes fail for lack of space, so a full disk can be
  // tested without filling one. The empty caFile matters only to the https address.
  const Case cases[] = {
      {{}, m_dir.file("f"), "roots.pem", "no URLs given"},
      {{"ftp://example.invalid/f.zip"}, m_dir.file("f"), "roots.pem", "not an http or https URL: ftp://example.invalid/f.zip"},
      {{url("https", "/file/10")}, m_dir.file("f"), "",
       "this source needs https but the root certificate list is missing from the app"},
      {{http("/file/10")}, missingFolder, "roots.pem", "cannot write " + missingFolder},
      {{http("/file/100000")}, "/dev/full", "roots.pem", "write failed (disk full?)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    EXPECT_FALSE(downloader(&m_sink, c.caFile)->fetchURLs(c.urls, c.path, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(m_sleeps.empty());
  }
}

TEST_F(QVDownloadTest, ABadAddressMovesOnToTheNext) {
  const std::string path = m_dir.file("next");
  std::string error;
  // The first two failures are final for their address but not for the list, so the third source
  // is reached without a pause.
  ASSERT_TRUE(downloader(&m_sink)->fetchURLs({"ftp://example.invalid/f", http("/status/404"), http("/file/321")}, path,
                                             &error))
      << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(321));
  EXPECT_TRUE(m_sink.logged("source 1 failed: not an http or https URL: ftp://example.invalid/f"));
  EXPECT_TRUE(m_sink.logged("source 2 failed: HTTP 404 from 127.0.0.1"));
  EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(QVDownloadTest, CancelKeepsThePartialFileForResume) {
  const long long size = 4 * 1048576;
  const std::string address = http("/file/" + std::to_string(size));
  const std::string path = m_dir.file("cancel");
  std::string error;

  QVRecordingSink early;
  early.cancelNow();
  // The address is given twice to show that a cancel ends the whole list and not just the first
  // source.
  EXPECT_FALSE(downloader(&early)->fetchURLs({address, address}, path, &error));
  EXPECT_EQ(error, "cancelled");
  EXPECT_TRUE(early.logged("cancelled - partial file kept for resume"));
  EXPECT_EQ(countLogsStartingWith(early, "source "), 0u);  // neither reported nor tried again

  // One progress report puts the cancel after the first bytes and before the end of the 4 MiB, as
  // the two size checks confirm.
  m_sink.cancelAfterProgress(1);
  EXPECT_FALSE(downloader(&m_sink)->fetchURLs({address}, path, &error));
  EXPECT_EQ(error, "cancelled");
  const size_t kept = QVReadFileBytes(path).size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, static_cast<size_t>(size));
  EXPECT_TRUE(m_sleeps.empty());

  // A new sink, because m_sink is still set to cancel.
  QVRecordingSink later;
  ASSERT_TRUE(downloader(&later)->fetchURLs({address}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(size));
  // The cancelled run asked for the same path, so the last request is the one to look at; it has
  // to start at the size found on disk.
  EXPECT_NE(server().requestsFor("/file/" + std::to_string(size)).back().find("Range: bytes=" + std::to_string(kept) + "-"),
            std::string::npos);
}

TEST_F(QVDownloadTest, WorksWithoutASink) {
  // Built directly, without the fixture's recording sleeper and short time-outs, so a retry here
  // would really wait. An https address also takes the download through the TLS log line with no
  // sink to receive it.
  QVDownload download(nullptr, QVOriginServer::caFile("roots.pem"));
  std::string error;
  const std::string path = m_dir.file("quiet");
  ASSERT_TRUE(download.fetchURLs({url("https", "/file/2000")}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(2000));
}

}  // namespace
