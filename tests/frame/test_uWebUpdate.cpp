/*
 * Runs the web update check against an HTTP server in the same process and checks the dialog, the
 * log entry and the opened address that follow. StartUpdateCheck does its work on a worker while
 * the test's thread runs the event loop, which serves the sockets until the done callback has
 * come. The fixture points shared settings (WebFolder, the Open action, UpdateTimeoutMs) at the
 * test and sets them again afterwards. Version parsing and comparing are tested by themselves,
 * without a server.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "frame/uCommonMenu.h"
#include "frame/uWebUpdate.h"
#include "platform/pVersionInfo.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace {

// An HTTP server on 127.0.0.1 that answers every request with Reply (empty: never answers).
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<std::string(const std::string& Request)> Reply) : FReply(std::move(Reply)) {
    // Port 0 lets the system pick a free port, which Base() reads back, so Base() is of use only
    // after this call.
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = FServer.nextPendingConnection();
      // A request may arrive in several pieces, so each connection has its own buffer. The shared
      // pointer keeps it alive with the lambda and lets the lambda, whose copies are const, append
      // to it.
      auto pending = std::make_shared<std::string>();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, pending] {
        *pending += socket->readAll().toStdString();
        // A blank line ends the request's header; until it has come, keep collecting.
        if (pending->find("\r\n\r\n") == std::string::npos) return;
        const std::string reply = FReply(*pending);
        pending->clear();
        if (reply.empty()) return;  // accepts and never answers
        socket->write(QByteArray::fromStdString(reply));
        // Closes once the bytes still waiting have been written, so a long reply is not cut off
        // here.
        socket->disconnectFromHost();
      });
    });
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()) + "/"; }

 private:
  QTcpServer FServer;
  std::function<std::string(const std::string&)> FReply;
};

// The length is counted from the body, since the client takes it for the end of the reply.
std::string Ok(const std::string& Body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\nConnection: close\r\n\r\n" + Body;
}

TEST(WebUpdateVersions, TextsAndComparisons) {
  FrameApp();
  // Missing or unreadable parts count as 0, and a part keeps 16 bits: 65537 - 65536 leaves 1. With
  // a '+' in a part, 1+2 comes out as 3 and 4+build7 as 4.
  const struct {
    const char* text;
    TVersion version;
  } versions[] = {
      {"2.3.10.0", {2, 3, 10, 0}}, {"1.1", {1, 1, 0, 0}},       {"1.2.3.4+build7", {1, 2, 3, 4}},
      {"N/A", {}},                 {"garbage", {}},             {"1.65537.0.0", {1, 1, 0, 0}},
      {"", {}},                    {"3.x.1", {3, 0, 1, 0}},     {"1+2.0.0.0", {3, 0, 0, 0}},
  };
  for (const auto& v : versions) EXPECT_TRUE(StrToVersion(v.text) == v.version) << v.text;
  // The result is 1, 0 or -1 for web above, equal to or below own. Parts compare as numbers, so 9
  // is below 10, and 65536 wraps to 0, which makes the last pair equal.
  const struct {
    const char *web, *own;
    int result;
  } compares[] = {
      {"2.3.11.0", "2.3.10.0", 1}, {"2.3.10.0", "2.3.10.0", 0}, {"2.3.9.0", "2.3.10.0", -1},
      {"1.1", "1.1.0.0", 0},       {"garbage", "0.1", -1},      {"1.0.0.65536", "1.0.0.0", 0},
  };
  for (const auto& c : compares) EXPECT_EQ(CompareVersions(c.web, c.own), c.result) << c.web << " " << c.own;
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    saved_ = WebFolder;
    ResetCommonMenuActions();
    // Notes the address instead of opening it. The lambda holds this fixture, hence the reset in
    // TearDown.
    CommonMenuActions().Open = [this](const std::string& Name) { opened_.push_back(Name); };
    // Short, so that the silent server's case ends soon, and no whole number of seconds, so that
    // the rounding in the message shows.
    UpdateTimeoutMs = 1500;
  }
  void TearDown() override {
    WebFolder = saved_;
    ResetCommonMenuActions();
    UpdateTimeoutMs = 5000;
  }
  // The check on its worker while this thread serves the loopback server.
  void Run(bool Interactive) {
    bool done = false;
    StartUpdateCheck(Interactive, [&done] { done = true; });
    // Far above the 1.5 s timeout: reaching it means the check hung, and the test fails instead of
    // waiting on.
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(done);
  }
  // Made anew for each test but shared by the cases within one, so the loops clear dialog_.shown
  // and read the log from its end.
  FakeLog log_;
  FakeDialog dialog_;
  std::string saved_;
  std::vector<std::string> opened_;
};

TEST_F(UpdateCheck, EveryReplyGivesItsReport) {
  const std::string own = VersionInfo::ProductVersion;
  const std::string newer = "99.0.0.0";
  struct Case {
    std::string body;
    bool interactive;
    std::string report;  // "" silent
    TMessageLevel level;
  };
  const std::vector<Case> cases = {
      {newer, true, "New version 99.0.0.0 is available. Your version is " + own + ". Do you want to download it?",
       mlConfirmation},
      {own, false, "", mlNone},
      {own + "\r\n", true, "You are using the latest version " + own + ".", mlInformation},
      {"0.0.0.1", false, "You are using newer version " + own + " that version 0.0.0.1 on the web!", mlWarning},
      {"garbage", false, "You are using newer version " + own + " that version garbage on the web!", mlWarning},
      // The web's text is put in as it stands and not read for placeholders again.
      {"0.0.0.1%1", false, "You are using newer version " + own + " that version 0.0.0.1%1 on the web!", mlWarning},
      {"?", true, "", mlNone},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const std::string&) { return Ok(c.body); });
    WebFolder = server.Base();
    dialog_.shown.clear();
    dialog_.answer = mbYes;
    opened_.clear();
    Run(c.interactive);
    if (c.report.empty()) {
      EXPECT_TRUE(dialog_.shown.empty()) << c.body;
    } else {
      ASSERT_EQ(dialog_.shown.size(), 1u) << c.body;
      EXPECT_EQ(dialog_.shown[0].text, c.report);
      EXPECT_EQ(dialog_.shown[0].level, c.level) << c.body;
      // Reports are logged as shown; the question is not logged.
      if (c.level != mlConfirmation) {
        ASSERT_FALSE(log_.lines.empty()) << c.body;
        EXPECT_EQ(log_.lines.back(), std::make_pair(c.report, c.level));
      }
    }
  }
}

TEST_F(UpdateCheck, YesOpensThePackageInTheBrowser) {
  LoopbackServer server([](const std::string&) { return Ok("99.0"); });
  WebFolder = server.Base();
  dialog_.answer = mbYes;
  Run(false);
  EXPECT_EQ(opened_, std::vector<std::string>{server.Base() + VersionInfo::InternalName + ".zip"});
  // The same reply with No: the package's address must not be opened.
  dialog_.answer = mbNo;
  opened_.clear();
  Run(false);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(UpdateCheck, BadServersEndInAnErrorNeverAHang) {
  // The redirect leads back to the file being checked, so following it would go on until the
  // client gives up.
  const std::string loop = "HTTP/1.1 302 Found\r\nLocation: /version.txt\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> reply;
  } cases[] = {
      {"not found", [](const std::string&) { return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"); }},
      {"redirect loop", [&](const std::string&) { return loop; }},
      {"ten megabytes", [](const std::string&) { return Ok(std::string(10 << 20, '1')); }},
      {"never answers", [](const std::string&) { return std::string(); }},
      {"empty body", [](const std::string&) { return Ok(""); }},
  };
  for (const auto& c : cases) {
    LoopbackServer server(c.reply);
    WebFolder = server.Base();
    dialog_.shown.clear();
    Run(true);
    ASSERT_EQ(dialog_.shown.size(), 1u) << c.what;
    // An empty version reads as 0.0.0.0: older than ours, so the web is called older.
    if (std::string(c.what) == "empty body") {
      EXPECT_EQ(dialog_.shown[0].level, mlWarning);
      continue;
    }
    EXPECT_EQ(dialog_.shown[0].level, mlError) << c.what;
    EXPECT_EQ(dialog_.shown[0].text, "%1, can not receive project version from %2!") << c.what;
    ASSERT_EQ(dialog_.shown[0].args.size(), 2u);
    // The second argument is the address asked for, WebFolder with version.txt behind it;
    // WebFolder brings the slash.
    EXPECT_EQ(dialog_.shown[0].args[1], server.Base() + "version.txt");
    // Silence is named as such, with the time waited (1.5 s, whole seconds up).
    if (std::string(c.what) == "never answers") {
      EXPECT_EQ(dialog_.shown[0].args[0], "The server did not answer in time (2 seconds)");
    } else if (std::string(c.what) == "ten megabytes") {
      // The body has 10 << 20 = 10485760 digits and is refused for its length, not read as a
      // version.
      EXPECT_EQ(dialog_.shown[0].args[0], "The reply is too long");
    }
  }
}

TEST_F(UpdateCheck, NoWebFolderNoCheck) {
  WebFolder.clear();
  // Run also checks that the done callback comes when there is nothing to ask; even an interactive
  // check then shows no dialog.
  Run(true);
  EXPECT_TRUE(dialog_.shown.empty());
}

}  // namespace
