/*
 * Checks the online translation from the text to the stored answer: encoding the query, building
 * the address, sending the request and reading the reply. The pure string functions are tested
 * alone, the rest against a small server on the local machine. Server and client share one thread,
 * so the server can answer only because events are handled while TranslateOnline waits. For that,
 * LangTestApp has to be called before the first socket is made. The last test joins this path to
 * the dictionary's hook.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "LangTestSupport.h"
#include "lang/uDictionary.h"
#include "lang/uTranslate.h"
#include "platform/pVersionInfo.h"

namespace {

// A one-reply-per-connection HTTP server on 127.0.0.1 that keeps the request head it got.
class TinyServer {
 public:
  // Port 0 lets the system choose a free one, so tests do not collide over a fixed number. The
  // handlers keep a pointer to this object, which therefore has to stay where it was built.
  explicit TinyServer(std::string Reply) : FReply(std::move(Reply)) {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = FServer.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        // The head may arrive in several pieces, so they are collected until the blank line that
        // ends it. The buffer belongs to the server and not to the connection, which works as long
        // as requests come one after another.
        FPending += socket->readAll().toStdString();
        if (FPending.find("\r\n\r\n") == std::string::npos) return;
        Requests.push_back(FPending);
        FPending.clear();
        // Content-Length counts bytes, which is what size() of the UTF-8 string gives.
        socket->write(QByteArray::fromStdString("HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: " +
                                                std::to_string(FReply.size()) + "\r\nConnection: close\r\n\r\n" + FReply));
        // Qt closes the connection after the waiting bytes are sent, so the reply is not cut off.
        socket->disconnectFromHost();
      });
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()); }

  std::vector<std::string> Requests;

 private:
  QTcpServer FServer;
  std::string FReply;
  std::string FPending;
};

// Text goes in unescaped, so a quotation mark in it has to be written as "&quot;", or it would end
// the JSON string early.
std::string Reply(const std::string& Text) {
  return "{\"responseData\": {\"translatedText\":\"" + Text + "\"}, \"responseDetails\": null, \"responseStatus\": 200}";
}

}  // namespace

TEST(TranslateOnline, EncodesTheQueryByItsOwnRule) {
  EXPECT_EQ(UrlEncode("Open File 2"), "Open%20File%20%32");  // digits too
  EXPECT_EQ(UrlEncode("a*-./:=?@_z"), "a*-./:=?@_z");
  EXPECT_EQ(UrlEncode("&+%|~\n"), "%26%2B%25%7C%7E%0A");
  // Bytes are encoded, not characters: "Č" is C4 8C and "á" is C3 A1, while "p" passes unchanged.
  EXPECT_EQ(UrlEncode("Čáp"), "%C4%8C%C3%A1p");
  // The pair is appended as it is. UrlEncode would turn its "|" into "%7C".
  EXPECT_EQ(TranslationAddress("http://h", "Open File", "en|cs"),
            "http://h/ajax/services/language/translate?v=1.0&q=Open%20File&langpair=en|cs");
}

// Entities are decoded in a single pass: "&amp;amp;" becomes "&amp;" and is not decoded again to
// "&". In the reply that is cut after 40 characters, 36 belong to the lead-in, and the remaining
// "neve" must not come out as a translation.
TEST(TranslateOnline, ReadsRepliesAsPlainText) {
  struct Case {
    std::string body, translation, error;
  } cases[] = {
      {Reply("Otev\xc5\x99\xc3\xadt &quot;soubor&quot; &amp;&amp;amp; &lt;a&gt; it&#039;s"),
       "Otevřít \"soubor\" &&amp; <a> it's", ""},
      {"{\"responseData\": null, \"responseDetails\": \"invalid translation language pair\", \"responseStatus\": 400}", "",
       "invalid translation language pair"},
      {"{\"responseStatus\": 200}", "", ""},
      {Reply("never closed").substr(0, 40) + "\"responseStatus\": 200}", "", ""},
      {"\"responseStatus\":", "", ""},
      {"", "", ""},
      {"<html>Bad gateway</html>", "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand, to show that both results are overwritten even when the reply holds
    // neither.
    std::string translation = "old", error = "old";
    ParseTranslationReply(c.body, translation, error);
    EXPECT_EQ(translation, c.translation) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
  }
}

TEST(TranslateOnline, AsksTheServiceWithTheTwoHeaders) {
  LangTestApp();
  TinyServer server(Reply("Otev\xc5\x99\xc3\xadt soubor"));
  std::string translation, error;
  TranslateOnline(server.Address(), "Open File", "en|cs", translation, error);
  EXPECT_EQ(translation, "Otevřít soubor");
  EXPECT_EQ(error, "");
  ASSERT_EQ(server.Requests.size(), 1u);
  const std::string& request = server.Requests[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            // Qt's client writes the pair's "|" encoded; the service reads the same pair.
            "GET /ajax/services/language/translate?v=1.0&q=Open%20File&langpair=en%7Ccs HTTP/1.1");
  // Without a web address the header must be left out altogether, not sent empty.
  if (*VersionInfo::Web != 0)
    EXPECT_NE(request.find("\r\nReferer: " + std::string(VersionInfo::Web) + "\r\n"), std::string::npos) << request;
  else
    EXPECT_EQ(request.find("\r\nReferer:"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Lettrino\r\n"), std::string::npos) << request;
}

TEST(TranslateOnline, NoServerGivesNoAnswer) {
  LangTestApp();
  quint16 port;
  {
    // Takes a free port from the system and gives it back at the end of the block, so that nothing
    // is listening there when the request is made.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    port = closed.serverPort();
  }
  std::string translation = "old", error = "old";
  TranslateOnline("http://127.0.0.1:" + std::to_string(port), "Open", "en|cs", translation, error);
  EXPECT_EQ(translation, "");
  // A failed connection is not reported as an error text; the caller just sees two empty strings.
  EXPECT_EQ(error, "");
}

TEST(TranslateOnline, TheDictionaryKeepsTheServiceAnswers) {
  LangTestApp();
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\n");
  folders.Put("Czech.csv", "Open,Otevřít\n");
  // Gives the same answer to any question, so the count of requests below has to show that "Open"
  // was not asked.
  TinyServer server(Reply("Zavřít"));
  TDictionary dictionary;
  dictionary.SetLanguage(0);
  dictionary.OnlineQuery = [&](const std::string& Text, const std::string& LangPair, std::string& Translation,
                               std::string& ErrorText) {
    TranslateOnline(server.Address(), Text, LangPair, Translation, ErrorText);
  };
  EXPECT_EQ(dictionary.Translate("&Close..."), "&Close...");
  EXPECT_EQ(dictionary.Translate("Close..."), "Zavřít...");
  EXPECT_EQ(dictionary.Translate("Open"), "Otevřít");
  ASSERT_EQ(server.Requests.size(), 1u);
  // The blank at the end of the pattern makes sure that the address stops after the pair.
  EXPECT_NE(server.Requests[0].find("q=Close&langpair=en%7Ccs "), std::string::npos);
}
