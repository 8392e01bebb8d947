#pragma once
// A test fixture with one origin server per test program and a downloader
// whose retry delays are recorded instead of slept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net_test_support.h"
#include "qv_download.h"

class QVOriginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gServer = new QVOriginServer;
    gStartError.clear();
    if (!gServer->start(&gStartError) && gStartError.empty()) gStartError = "origin server failed";
  }
  static void TearDownTestSuite() {
    delete gServer;
    gServer = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(gStartError.empty()) << gStartError; }

  static QVOriginServer &server() { return *gServer; }
  static std::string url(const std::string &listener, const std::string &path) {
    return gServer->url(listener, path);
  }
  static std::string http(const std::string &path) { return url("http", path); }

  // A downloader on the test root list (or `caFile`, "" for none) with short
  // time-outs and a sleeper that only records.
  std::unique_ptr<QVDownload> downloader(QVProgressSink *sink, const std::string &caFile = "roots.pem") {
    auto download = std::make_unique<QVDownload>(sink, caFile.empty() ? std::string() : QVOriginServer::caFile(caFile));
    download->setSleeper([this](unsigned seconds) { m_sleeps.push_back(seconds); });
    QVConnTimeouts timeouts;
    timeouts.connectMs = 5000;
    timeouts.ioMs = 10000;
    download->setTimeouts(timeouts);
    return download;
  }

  // A name no other test in this server's lifetime uses.
  static std::string token() {
    static int next = 0;
    return "t" + std::to_string(++next) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  std::vector<unsigned> m_sleeps;
  QVTempDir m_dir;
  QVRecordingSink m_sink;

 private:
  static QVOriginServer *gServer;
  static std::string gStartError;
};
