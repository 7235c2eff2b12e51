// The OpenGL backgrounds drawn by OpenGL: a private Xvfb, the xcb platform, and the pixels read
// back from the surface and from the screen. Skipped where no OpenGL context can be made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "controls/uDForm.h"
#include "controls/uDFormGL.h"

namespace {

// Xvfb on a display it picks itself, for the whole test program.
class TXServer {
 public:
  TXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The application on the X server; nullptr when there is none.
QApplication* App() {
  static TXServer server;
  static QApplication* app = [] () -> QApplication* {
    if (server.Display().empty()) return nullptr;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "test_controls_opengl";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

class TTestForm : public TDForm {
 public:
  explicit TTestForm(const std::string& Name) : TDForm(Name) { FinishCreate(); }
};

constexpr TColor FormColor = 0x00336699;  // red 0x99, green 0x66, blue 0x33
const QColor FormRgb(0x99, 0x66, 0x33);

class OpenGLBackground : public ::testing::Test {
 protected:
  void SetUp() override {
    if (App() == nullptr) GTEST_SKIP() << "no X server";
    GLModuleFile = std::string(LETTRINO_BINARY_DIR) + "/" + GLModuleName;
  }
  void TearDown() override { GLModuleFile.clear(); }

  // Shows the form at 160 x 120 and waits until it is on the screen.
  void Show(TTestForm& Form, TBackground Kind) {
    Form.Color = FormColor;
    Form.setGeometry(20, 20, 160, 120);
    Form.SetBackground(Kind);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  // What the X server shows of the form's client area.
  static QImage OnScreen(TTestForm& Form) {
    for (int i = 0; i < 20; ++i) QTest::qWait(20);
    QImage image = Form.screen()->grabWindow(Form.winId()).toImage();
    if (const char* dir = std::getenv("LETTRINO_TEST_SHOTS"))
      image.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(Form.Name()) + ".png");
    return image;
  }
};

}  // namespace

// The owner draws into the back bitmap; OpenGL shows its block upright and in its colours.
TEST_F(OpenGLBackground, TheBitmapKindShowsTheBackBitmap) {
  TTestForm form("fGLBitmap");
  Show(form, baOpenGLBitmap);
  if (form.GLBackground() == nullptr) GTEST_SKIP() << "no OpenGL context on this display";
  TDBitmap& b = form.BackBitmap();
  ASSERT_EQ(b.Width(), 160);
  ASSERT_TRUE(b.FRGBOrder);
  b.Bar(0, 0, 159, 19, clBlue, ef16);     // the top rows
  b.Bar(100, 60, 139, 99, clLime, ef16);  // a square lower right
  form.update();

  for (const QImage& image : {form.GLBackground()->Grab(), OnScreen(form)}) {
    ASSERT_GE(image.width(), 160);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(80, 40), FormRgb);
    EXPECT_EQ(image.pixelColor(120, 80), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(150, 110), FormRgb);
  }
}

// The plain kind clears to the form's colour and lets the owner draw with OpenGL.
TEST_F(OpenGLBackground, ThePlainKindClearsAndLetsTheOwnerDraw) {
  TTestForm form("fGLPlain");
  form.OnGLPaint = [](TDForm* Sender) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    const qreal r = Sender->devicePixelRatioF();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, 0, GLsizei(Sender->width() * r), GLsizei(Sender->height() * r / 2));  // the lower half
    gl->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
  };
  Show(form, baOpenGL);
  if (form.GLBackground() == nullptr) GTEST_SKIP() << "no OpenGL context on this display";
  EXPECT_TRUE(form.BackBitmap().Empty());
  for (const QImage& image : {form.GLBackground()->Grab(), OnScreen(form)}) {
    EXPECT_EQ(image.pixelColor(80, 20), FormRgb);
    EXPECT_EQ(image.pixelColor(80, 100), QColor(255, 0, 0));
  }
}

// Back to a painted background: the surface goes, the gradient's bitmap shows.
TEST_F(OpenGLBackground, LeavingOpenGLRemovesTheSurface) {
  TTestForm form("fGLLeave");
  Show(form, baOpenGLBitmap);
  if (form.GLBackground() == nullptr) GTEST_SKIP() << "no OpenGL context on this display";
  const QPointer<QWidget> surface = form.GLBackground()->Widget();
  form.SetBackground(baStandard);
  EXPECT_EQ(form.GLBackground(), nullptr);
  EXPECT_TRUE(surface.isNull());
  const QImage image = OnScreen(form);
  EXPECT_EQ(image.pixelColor(80, 60), FormRgb);
}
