// Translation of whole forms: captions, tool tips, menu items and list items of the Qt widgets
// on a form pass through the dictionary once the form is built. Nothing happens while no
// dictionary exists or no language is current.
#pragma once

#include <functional>
#include <string>

class QAction;
class QMenu;
class QMetaObject;
class QObject;
class QWidget;

// Our own controls keep their caption outside Qt's text properties (owner-drawn labels and
// buttons, the form base). Registered classes are tried first, in registration order, each
// including its descendants.
using TCaptionGet = std::function<std::string(QObject&)>;
using TCaptionSet = std::function<void(QObject&, const std::string&)>;
void RegisterCaptionClass(const QMetaObject& Class, TCaptionGet Get, TCaptionSet Set);

// A class whose texts are more than one caption (a grid's column titles): Texts translates all
// of them through Translate. Tried with the caption classes, in registration order.
using TTranslateTexts = std::function<void(QObject&)>;
void RegisterTextsClass(const QMetaObject& Class, TTranslateTexts Texts);

// A class with Caption() and SetCaption(std::string).
template <class T>
void RegisterCaptionClass() {
  RegisterCaptionClass(
      T::staticMetaObject, [](QObject& O) { return static_cast<T&>(O).Caption(); },
      [](QObject& O, const std::string& Text) { static_cast<T&>(O).SetCaption(Text); });
}

// The form's caption (not the main form's, "fMain", which is the product name), then every
// component on it in creation order.
void TranslateForm(QWidget& Form);
// One component: its tool tip, then its caption, menu or list items as its class holds them.
void TranslateComponent(QObject& Component);
// Every item below Menu, depth first.
void TranslateMenu(QMenu& Menu);
void TranslateMenuItems(QWidget& MenuOrBar);
