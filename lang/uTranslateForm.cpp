/*
 * Translates the texts of a Qt form in place by walking its object tree. TranslateForm sets the
 * window title and TranslateChildren hands the children to TranslateComponent, which tries
 * registered classes first and then the Qt classes it knows. The original texts are not kept, so a
 * second pass would look up texts already translated. Nothing is changed while the dictionary has
 * no current language row.
 */
#include "lang/uTranslateForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <vector>

#include "common/uTranslate.h"
#include "lang/uDictionary.h"

namespace {

struct TCaptionClass {
  const QMetaObject* Class;
  TCaptionGet Get;
  TCaptionSet Set;
  TTranslateTexts Texts;  // instead of Get and Set
};

std::vector<TCaptionClass>& CaptionClasses() {
  // A local static is built on the first call, so classes can be registered even while other
  // static objects are still being set up.
  static std::vector<TCaptionClass> classes;
  return classes;
}

// The first entry that fits wins and inherits accepts base classes, so a derived class has to be
// registered before its registered base. The pointer lasts until the next registration, which may
// move the vector.
const TCaptionClass* RegisteredClassOf(const QObject& Object) {
  for (const TCaptionClass& c : CaptionClasses())
    if (Object.metaObject()->inherits(c.Class)) return &c;
  return nullptr;
}

bool LanguageCurrent() { return Dictionary != nullptr && Dictionary->CurrentLanguage() != nullptr; }

std::string Tr(const QString& Text) { return Translate(Text.toStdString()); }
QString TrQ(const QString& Text) { return QString::fromStdString(Tr(Text)); }

// Qt makes up a tool tip from the text ("&Select..." gives "Select"); only one set on purpose
// is a text of its own.
bool HasOwnToolTip(const QAction& Action) {
  if (Action.toolTip().isEmpty()) return false;
  const QAction plain(Action.text());
  return Action.toolTip() != plain.toolTip();
}

void TranslateActions(const QList<QAction*>& Actions) {
  for (QAction* action : Actions) {
    if (action->isSeparator()) continue;
    const bool ownToolTip = HasOwnToolTip(*action);
    if (QMenu* menu = action->menu()) {
      // The title is the text of the menu's own action.
      menu->setTitle(TrQ(menu->title()));
      TranslateActions(menu->actions());
    } else {
      action->setText(TrQ(action->text()));
    }
    if (ownToolTip) action->setToolTip(TrQ(action->toolTip()));
  }
}

// A pop-up that hangs below another menu is translated with that menu.
bool IsSubmenu(QMenu& Menu) {
  for (QObject* owner : Menu.menuAction()->associatedObjects())
    if (qobject_cast<QMenu*>(owner) != nullptr || qobject_cast<QMenuBar*>(owner) != nullptr) return true;
  return false;
}

// The components below Parent: a translated component's own insides (the items of a combo
// box or a menu, a child form's components) are not walked again.
void TranslateChildren(QObject& Parent) {
  for (QObject* child : Parent.children()) {
    // A child dialog goes through TranslateForm so that its title is handled too. A QMenu is a
    // window as well, being a pop-up, and is kept out of this branch to be treated as a component.
    if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow() && qobject_cast<QMenu*>(child) == nullptr) {
      TranslateForm(*static_cast<QWidget*>(child));
      continue;
    }
    TranslateComponent(*child);
    if (qobject_cast<QComboBox*>(child) || qobject_cast<QMenu*>(child) || qobject_cast<QMenuBar*>(child)) continue;
    if (RegisteredClassOf(*child) != nullptr) continue;
    TranslateChildren(*child);
  }
}

}  // namespace

void RegisterCaptionClass(const QMetaObject& Class, TCaptionGet Get, TCaptionSet Set) {
  for (TCaptionClass& c : CaptionClasses())
    if (c.Class == &Class) {
      // Replaces the entry in its place, so registering a class again does not change its rank in
      // RegisteredClassOf.
      c = {&Class, std::move(Get), std::move(Set), {}};
      return;
    }
  CaptionClasses().push_back({&Class, std::move(Get), std::move(Set), {}});
}

void RegisterTextsClass(const QMetaObject& Class, TTranslateTexts Texts) {
  for (TCaptionClass& c : CaptionClasses())
    if (c.Class == &Class) {
      c = {&Class, {}, {}, std::move(Texts)};
      return;
    }
  CaptionClasses().push_back({&Class, {}, {}, std::move(Texts)});
}

void TranslateMenu(QMenu& Menu) {
  if (LanguageCurrent()) TranslateActions(Menu.actions());
}

void TranslateMenuItems(QWidget& MenuOrBar) {
  if (LanguageCurrent()) TranslateActions(MenuOrBar.actions());
}

void TranslateComponent(QObject& Component) {
  if (!LanguageCurrent()) return;
  auto* widget = Component.isWidgetType() ? static_cast<QWidget*>(&Component) : nullptr;
  if (widget != nullptr && !widget->toolTip().isEmpty()) widget->setToolTip(TrQ(widget->toolTip()));

  // Comes before the Qt classes, because a registered class may derive from one of them and would
  // otherwise be treated as that.
  if (const TCaptionClass* c = RegisteredClassOf(Component)) {
    if (c->Texts)
      c->Texts(Component);
    else
      c->Set(Component, Translate(c->Get(Component)));
  } else if (auto* label = qobject_cast<QLabel*>(&Component)) {
    // setText would clear a picture shown by the label, so an empty text is left alone.
    if (!label->text().isEmpty()) label->setText(TrQ(label->text()));
  } else if (auto* group = qobject_cast<QGroupBox*>(&Component)) {
    group->setTitle(TrQ(group->title()));
  } else if (auto* bar = qobject_cast<QMenuBar*>(&Component)) {
    TranslateActions(bar->actions());
  } else if (auto* menu = qobject_cast<QMenu*>(&Component)) {
    // TranslateActions goes down into submenus; translating one here as well would look up its
    // translated texts again.
    if (!IsSubmenu(*menu)) TranslateActions(menu->actions());
  } else if (auto* button = qobject_cast<QAbstractButton*>(&Component)) {
    button->setText(TrQ(button->text()));
  } else if (auto* combo = qobject_cast<QComboBox*>(&Component)) {
    // Only the item texts change: the selection and an editable box's own text stay as they are.
    const int selected = combo->currentIndex();
    const QString edited = combo->currentText();
    // Keeps the combo box's change signals from reaching handlers, as new item texts are no choice
    // made by the user.
    const QSignalBlocker blocker(combo);
    for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, TrQ(combo->itemText(i)));
    if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
    if (combo->isEditable() && combo->currentText() != edited) combo->setEditText(edited);
  } else if (auto* tabs = qobject_cast<QTabWidget*>(&Component)) {
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, TrQ(tabs->tabText(i)));
  }
}

void TranslateForm(QWidget& Form) {
  if (!LanguageCurrent()) return;
  // The form named fMain keeps its title; its children are still translated.
  if (Form.objectName() != "fMain") {
    // Set is tested because a class registered through RegisterTextsClass has neither Get nor Set;
    // such a form has its window title translated instead.
    if (const TCaptionClass* c = RegisteredClassOf(Form); c != nullptr && c->Set)
      c->Set(Form, Translate(c->Get(Form)));
    else
      Form.setWindowTitle(TrQ(Form.windowTitle()));
  }
  TranslateChildren(Form);
}
