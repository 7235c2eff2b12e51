#include "controls/uControlsTranslation.h"

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "graphics/uText.h"
#include "lang/uTranslateForm.h"

void InstallFormTranslation() {
  // An owner-drawn label is tried before Qt's classes, as its caption setter repaints it.
  RegisterCaptionClass<TDLabel>();
  // A button captioned with an arrow's name draws the arrow: that caption is no text.
  RegisterCaptionClass(
      TDButton::staticMetaObject, [](QObject& O) { return static_cast<TDButton&>(O).Caption(); },
      [](QObject& O, const std::string& Text) {
        auto& button = static_cast<TDButton&>(O);
        const std::string plain = DelAmpersands(button.Caption());
        if (plain == "Up" || plain == "Down" || plain == "Left" || plain == "Right") return;
        button.SetCaption(Text);
      });
  RegisterCaptionClass<TDForm>();
  // The grid's column titles live in its column records; it paints them from there. A title
  // has no accelerator key, so a translation's mark is dropped.
  RegisterTextsClass(TDView::staticMetaObject, [](QObject& O) {
    auto& view = static_cast<TDView&>(O);
    for (int i = 0; i < view.ColumnCount(); ++i) {
      std::string& caption = view.Column(i).Caption;
      const std::string translated = Translate(caption);
      if (translated != caption) caption = DelAmpersands(translated);
    }
  });
  TranslateFormHook = [](QWidget& Form) { TranslateForm(Form); };
}
