// Every user-visible English text passes through Translate. Until a dictionary is installed
// (lang/), it is the identity.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

std::string Translate(const std::string& Text);

using TTranslator = std::function<std::string(const std::string&)>;
// Installs the dictionary's lookup; an empty function restores the identity.
void SetTranslator(TTranslator Translator);

// The plural forms a language may tell apart by the count; English has One and Other.
enum TPluralForm : std::uint8_t { pfOne, pfFew, pfOther };
using TPluralRule = std::function<TPluralForm(std::uint64_t Count)>;
// Installs the current language's rule; an empty function restores English (One for 1).
void SetPluralRule(TPluralRule Rule);
// The word for Count things ("day", "days") in the user's language. The Few form is the
// dictionary's entry for Plural + " (few)"; without one the translation of Plural stands in.
std::string TranslateCount(std::int64_t Count, const std::string& Singular, const std::string& Plural);
