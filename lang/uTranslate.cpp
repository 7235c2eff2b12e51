/*
 * Asks a web translation service for one text: TranslationAddress builds the query, HttpGet sends
 * it and ParseTranslationReply cuts the answer out of the body. The reply is searched for fixed
 * markers and not parsed as JSON, so its spacing and the order of its members matter. The caller
 * waits until the reply is there.
 */
#include "lang/uTranslate.h"

#include "platform/pHttp.h"
#include "platform/pVersionInfo.h"

namespace {

// The text between Start and the first End after it; empty when either is missing.
std::string Between(const std::string& Body, std::size_t Start, const std::string& End) {
  if (Start > Body.size()) return {};
  const std::size_t end = Body.find(End, Start);
  return end == std::string::npos ? std::string() : Body.substr(Start, end - Start);
}

}  // namespace

std::string UrlEncode(const std::string& Text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string result;
  for (unsigned char c : Text) {
    // "&", "#", "+" and "%" are not plain, so the text cannot end its own query parameter. Digits
    // are encoded too: "A 2" becomes "A%20%32".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' || c == '.' ||
                       c == '/' || c == ':' || c == '=' || c == '?' || c == '@' || c == '_';
    if (plain) {
      result += static_cast<char>(c);
    } else {
      result += '%';
      result += Hex[c >> 4];
      result += Hex[c & 15];
    }
  }
  return result;
}

std::string DecodeHtmlEntities(const std::string& Text) {
  static const std::pair<const char*, char> Entities[] = {
      {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#039;", '\''}};
  std::string result;
  // "&amp;lt;" gives "&lt;" and not "<": the "&" decoded from the first five characters is already
  // in result, and the scan goes on at "lt;".
  for (std::size_t i = 0; i < Text.size();) {
    bool decoded = false;
    if (Text[i] == '&') {
      for (const auto& [entity, c] : Entities) {
        if (Text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          result += c;
          i += std::char_traits<char>::length(entity);
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) result += Text[i++];
  }
  return result;
}

std::string TranslationAddress(const std::string& Service, const std::string& Text, const std::string& LangPair) {
  return Service + "/ajax/services/language/translate?v=1.0&q=" + UrlEncode(Text) + "&langpair=" + LangPair;
}

void ParseTranslationReply(const std::string& Body, std::string& Translation, std::string& ErrorText) {
  Translation.clear();
  ErrorText.clear();
  const std::size_t status = Body.find("\"responseStatus\":");
  if (status == std::string::npos) return;
  // The marker has 17 characters and one blank is expected after it, hence 18; in
  // "responseStatus": 200} the text up to the brace is then "200".
  if (Between(Body, status + 18, "}") == "200") {
    const std::size_t text = Body.find("\"translatedText\":");
    // Here 18 is the 17 characters of the marker and the opening quote, with no blank between
    // them.
    if (text != std::string::npos)
      Translation = DecodeHtmlEntities(Between(Body, text + 18, "\"}, \"responseDetails\""));
  } else {
    const std::size_t details = Body.find("\"responseDetails\":");
    // The marker has 18 characters; 20 also passes a blank and the opening quote.
    if (details != std::string::npos) ErrorText = Between(Body, details + 20, "\", \"responseStatus\"");
  }
}

void TranslateOnline(const std::string& Service, const std::string& Text, const std::string& LangPair,
                     std::string& Translation, std::string& ErrorText) {
  Translation.clear();
  ErrorText.clear();
  // A program built without a web folder names none.
  std::vector<std::pair<std::string, std::string>> headers;
  if (*VersionInfo::Web != 0) headers.emplace_back("Referer", VersionInfo::Web);
  headers.emplace_back("User-Agent", VersionInfo::ProductName);
  const THttpReply reply = HttpGet(TranslationAddress(Service, Text, LangPair), headers);
  if (reply.Ok) ParseTranslationReply(reply.Body, Translation, ErrorText);
}
