// The online translation query: one GET of a translation service, its reply read as plain text.
// Used by the dictionary only when the program is built with online translation.
#pragma once

#include <string>

// Letters and "*-./:=?@_" stay; every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(const std::string& Text);
// "&gt;", "&lt;", "&amp;", "&quot;" and "&#039;" decoded in one left-to-right pass.
std::string DecodeHtmlEntities(const std::string& Text);
// The address below Service that asks for Text in LangPair ("en|cs").
std::string TranslationAddress(const std::string& Service, const std::string& Text, const std::string& LangPair);
// Translation for status 200, else ErrorText; both empty when the reply has no such parts.
void ParseTranslationReply(const std::string& Body, std::string& Translation, std::string& ErrorText);
// Asks Service (for example "http://127.0.0.1:8080") for Text. A failed request leaves both
// results empty.
void TranslateOnline(const std::string& Service, const std::string& Text, const std::string& LangPair,
                     std::string& Translation, std::string& ErrorText);
