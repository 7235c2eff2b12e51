/*
 * Holds one installed lookup function and one plural rule in file-wide variables, and every call
 * reads whatever is set at that moment. TranslateCount picks a form by the count and passes the
 * chosen word through Translate.
 */
#include "common/uTranslate.h"

static TTranslator CurrentTranslator;
static TPluralRule CurrentPluralRule;

std::string Translate(const std::string& Text) {
  return CurrentTranslator ? CurrentTranslator(Text) : Text;
}

void SetTranslator(TTranslator Translator) { CurrentTranslator = std::move(Translator); }

void SetPluralRule(TPluralRule Rule) { CurrentPluralRule = std::move(Rule); }

std::string TranslateCount(std::int64_t Count, const std::string& Singular, const std::string& Plural) {
  // Negating after the cast keeps the lowest 64-bit value defined; -1 becomes 1 and takes the
  // singular.
  const std::uint64_t n = Count < 0 ? 0 - static_cast<std::uint64_t>(Count) : static_cast<std::uint64_t>(Count);
  const TPluralForm form = CurrentPluralRule ? CurrentPluralRule(n) : n == 1 ? pfOne : pfOther;
  if (form == pfOne) return Translate(Singular);
  if (form == pfFew) {
    // A text the dictionary cannot cover comes back as it went in.
    const std::string few = Plural + " (few)";
    std::string translated = Translate(few);
    if (translated != few) return translated;
  }
  return Translate(Plural);
}
