#include "common/uTranslate.h"

static TTranslator CurrentTranslator;

std::string Translate(const std::string& Text) {
  return CurrentTranslator ? CurrentTranslator(Text) : Text;
}

void SetTranslator(TTranslator Translator) { CurrentTranslator = std::move(Translator); }
