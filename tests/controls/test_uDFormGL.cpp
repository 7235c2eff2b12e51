// The OpenGL backgrounds where no OpenGL can be had (the offscreen platform, a missing module):
// the plain background, one log line, and the back bitmap in the byte order OpenGL reads.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppFixture.h"
#include "common/uLogger.h"
#include "controls/uDForm.h"
#include "controls/uDFormGL.h"

namespace {

class TTestForm : public TDForm {
 public:
  explicit TTestForm(const std::string& Name) : TDForm(Name) { FinishCreate(); }
};

class TLines : public TLogger {
 public:
  TLines() : previous_(MainLog) { MainLog = this; }
  ~TLines() override { MainLog = previous_; }
  void Add(const std::string& Text, TMessageLevel) override { Lines.push_back(Text); }
  void Add(const std::string& Text, TMessageLevel Level, TDateTime) override { Add(Text, Level); }
  int Containing(const std::string& Part) const {
    int n = 0;
    for (const std::string& l : Lines) n += l.find(Part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> Lines;

 private:
  TLogger* previous_;
};

bool Mapped(const std::string& Library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(Library) != std::string::npos) return true;
  return false;
}

constexpr TColor FormColor = 0x00336699;  // red 0x99, green 0x66, blue 0x33
const QColor FormRgb(0x99, 0x66, 0x33);

}  // namespace

TEST(FormOpenGL, WithoutOpenGLBothKindsShowThePlainBackgroundAndSaySoOnce) {
  TestApp();
  for (const std::string module :
       {std::string("/nonexistent/") + std::to_string(getpid()) + "/" + std::string(GLModuleName),
        std::string(LETTRINO_BINARY_DIR) + "/" + std::string(GLModuleName)}) {
    GLModuleFile = module;
    TLines log;
    TTestForm plain("fPlain"), bitmap("fBitmap");
    for (TTestForm* f : {&plain, &bitmap}) {
      f->Color = FormColor;
      f->resize(60, 40);
    }
    plain.SetBackground(baOpenGL);
    bitmap.SetBackground(baOpenGLBitmap);
    if (plain.GLBackground() != nullptr) GTEST_SKIP() << "this display gives OpenGL contexts";
    EXPECT_EQ(bitmap.GLBackground(), nullptr);
    EXPECT_EQ(log.Containing("OpenGL"), 1) << module;

    EXPECT_EQ(plain.grab().toImage().pixelColor(30, 20), FormRgb) << module;
    // What the owner draws into the back bitmap shows, the right way up and in its colours.
    bitmap.BackBitmap().Bar(0, 0, 59, 9, clBlue, ef16);
    const QImage shown = bitmap.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 0, 255)) << module;
    EXPECT_EQ(shown.pixelColor(5, 30), FormRgb) << module;
  }
  GLModuleFile.clear();
}

// OpenGL reads the block as R, G, B: the fresh fill in the form's colour must be in that order
// too, and back in blue-first order for the other kinds.
TEST(FormOpenGL, TheBackBitmapIsFilledInTheByteOrderOfItsKind) {
  TestApp();
  GLModuleFile = "/nonexistent/lettrino-opengl.so";
  const bool texture = WindowBackgroundTexture;
  WindowBackgroundTexture = false;
  TTestForm form("fOrder");
  form.Color = FormColor;
  form.resize(30, 20);
  const auto firstBytes = [&form] {
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(form.BackBitmap().ScanLine(0));
    return std::vector<int>{p[0], p[1], p[2]};
  };
  form.SetBackground(baOpenGLBitmap);
  EXPECT_TRUE(form.BackBitmap().FRGBOrder);
  EXPECT_EQ(firstBytes(), (std::vector<int>{0x99, 0x66, 0x33}));
  form.SetBackground(baStandard);
  EXPECT_FALSE(form.BackBitmap().FRGBOrder);
  EXPECT_EQ(firstBytes(), (std::vector<int>{0x33, 0x66, 0x99}));
  form.SetBackground(baOpenGL);
  EXPECT_TRUE(form.BackBitmap().Empty());
  WindowBackgroundTexture = texture;
  GLModuleFile.clear();
}

// Qt's OpenGL libraries come with the first form that asks for an OpenGL background, not before.
TEST(FormOpenGL, TheModuleIsOpenedOnlyForAnOpenGLBackground) {
  TestApp();
  if (Mapped("libQt6OpenGLWidgets")) GTEST_SKIP() << "opened by an earlier test of this process";
  GLModuleFile = std::string(LETTRINO_BINARY_DIR) + "/" + std::string(GLModuleName);
  TTestForm form("fLazy");
  form.resize(40, 30);
  form.show();
  form.SetBackground(baStandard);
  form.grab();
  EXPECT_FALSE(Mapped("libQt6OpenGLWidgets"));
  EXPECT_FALSE(Mapped("lettrino-opengl"));
  form.SetBackground(baOpenGL);
  EXPECT_TRUE(Mapped("lettrino-opengl"));
  EXPECT_TRUE(Mapped("libQt6OpenGLWidgets"));
  GLModuleFile.clear();
}
