// Every user-visible English text passes through Translate. Until a dictionary is installed
// (lang/), it is the identity.
#pragma once

#include <functional>
#include <string>

std::string Translate(const std::string& Text);

using TTranslator = std::function<std::string(const std::string&)>;
// Installs the dictionary's lookup; an empty function restores the identity.
void SetTranslator(TTranslator Translator);
