// The base of every form: a painted background kept in an off-screen TDBitmap (a plain colour,
// the standard gradient with its texture, or an OpenGL surface), full-screen mode with placement save and restore, the
// form icon looked up by the form's name, a hook through which the form reads and writes its
// options, and placement helpers (keep inside the work area, centre over the active form).
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "graphics/uDBitmap.h"
#include "storage/uDIniFile.h"

class QComboBox;
class QMenu;
class TGLBackground;

enum TBackground : std::uint8_t { baNone, baUser, baStandard, baGradient, baOpenGL, baOpenGLBitmap };

class TDForm;
using TRWOptionsEvent = std::function<void(TDForm* Sender, bool Save)>;

// The global window options the forms follow, until the global options exist.
extern TColor WindowBackgroundColor;  // clBtnFace
extern bool WindowBackgroundTexture;   // true
// Translates a whole form; installed by the dictionary, nothing until then.
extern void (*TranslateFormHook)(QWidget& Form);
// Gives a form's pop-up menu the program's own menu look; installed by the frame, whose menus
// draw it, nothing until then.
extern void (*PrepareMenuHook)(QMenu& Menu);

// The OpenGL background module; empty: GLModuleName beside the running program.
extern std::string GLModuleFile;

// Form border spacing: 8 pixels at 96 pixels per inch.
int FormBorder();
// V at 96 pixels per inch, else RoundDiv(V * pixels per inch, 96).
int ScaleToDPI(int V);

class TDForm : public QMainWindow, public TFormPlacement {
  Q_OBJECT

 public:
  // Name is the form's component name ("fMain").
  explicit TDForm(const std::string& Name, QWidget* Parent = nullptr);
  ~TDForm() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TDBitmap& BackBitmap() { return *FBackBitmap; }
  TBackground Background() const { return FBackground; }
  void SetBackground(TBackground Value);
  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool Value);
  // Display-mode switching is not done here: stored only.
  bool ChangeMode() const { return FChangeMode; }
  void SetChangeMode(bool Value) { FChangeMode = Value; }
  TRWOptionsEvent OnRWOptions;
  // The owner's OpenGL drawing on a baOpenGL background, the context current and the surface
  // cleared to Color.
  std::function<void(TDForm* Sender)> OnGLPaint;
  TColor Color = WindowBackgroundColor;
  // The OpenGL surface of an OpenGL background; nullptr for the others and when no OpenGL
  // context could be made (then the plain background is painted instead).
  TGLBackground* GLBackground() const { return FGL.get(); }

  // Builds the background for the form's size and colour; Force builds it even when neither
  // changed.
  void UpdateBackBitmap(bool Force);
  // The background no longer matches the options or the palette: built again by the next paint
  // that shows it, so a hidden form or one its children cover builds nothing.
  void InvalidateBackBitmap();
  void KeepInWorkArea();
  void CenterPosition(int& X, int& Y) const;
  void CenterForm();
  void FitComboBox(QComboBox& ComboBox) const;
  // The icon file looked up for a form of this name: GraphDir + name without its leading "f"
  // (the program's internal name for "fMain") + ".ico".
  static std::string IconFileName(const std::string& FormName);
  // Sets the window icon from the form's icon file, when it holds one. FinishCreate calls it,
  // unless the form asked for the icon later.
  void LoadIcon();
  // The form asked for its icon later and LoadIcon has not run yet.
  bool IconPending() const { return FIconLater; }

  // TFormPlacement
  std::string Name() const override { return FName; }
  bool Sizeable() const override { return FSizeable; }
  TPosition Position() const override { return FPosition; }
  void SetPosition(TPosition Value) override { FPosition = Value; }
  void UseDesktopMonitor() override {}
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState State) override;
  TBounds Bounds() const override;
  void SetBounds(const TBounds& Bounds) override;
  void CenteredPosition(int Width, int Height, int& Left, int& Top) const override;

  std::uint64_t BackgroundBuilds() const { return FBackgroundBuilds; }

 protected:
  // The rest of the creation once the descendant built its components: keep in the work area,
  // icon, the options routine (reading), translation.
  void FinishCreate();
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void changeEvent(QEvent* Event) override;

  bool FSizeable = true;
  // Set before FinishCreate by a form whose first picture should not wait for decoding the
  // icon and handing it to the display server: FinishCreate then leaves it to LoadIcon, which
  // clears it.
  bool FIconLater = false;

 private:
  void ApplyFullScreen(bool Full);
  void EnterGL();

  std::string FName;
  std::string FCaption;
  std::unique_ptr<TDBitmap> FBackBitmap;
  TBackground FBackground = baGradient;
  bool FFullScreen = false;
  bool FChangeMode = false;
  TPosition FPosition = poDesigned;
  TColor FBackColor = clNone;
  bool FPlacementSaved = false;
  QByteArray FWindowPlacement;
  std::uint64_t FBackgroundBuilds = 0;
  bool FBackStale = false;
  std::unique_ptr<TGLBackground> FGL;
};

// The active form, else the application's main window.
QWidget* ActiveForm();
// Shows an invisible form, or raises a visible one and activates it.
void ShowForm(QWidget* Form);
bool FormVisible(const QWidget* Form);
