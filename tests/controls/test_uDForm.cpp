/*
 * Checks forms built on TDForm: their icon, background bitmap, placement, options and full-screen
 * state. The small form classes call FinishCreate from their own constructors, because that is the
 * step that loads the icon and reads the options; fields it depends on must be set before it. The
 * icon tests build a Graphics folder of their own, point the program's paths at it, and put the
 * paths back before deleting it. The placement tests compare with the primary screen's work area,
 * so they hold on a screen of any size.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "AppFixture.h"
#include "controls/uDForm.h"
#include "storage/uFiles.h"

namespace {

// Completes its creation in the constructor, so a test gets a form whose icon has already been
// looked up.
class TTestForm : public TDForm {
 public:
  explicit TTestForm(const std::string& Name) : TDForm(Name) { FinishCreate(); }
  using TDForm::FinishCreate;
};

// A form that takes its icon after its first picture.
class TLateIconForm : public TDForm {
 public:
  explicit TLateIconForm(const std::string& Name) : TDForm(Name) {
    // Must come before FinishCreate, which would otherwise load the icon at once.
    FIconLater = true;
    FinishCreate();
  }
};

}  // namespace

// The leading "f" of a form's name is dropped and a name without it is used whole. "fMain" is the
// exception: it takes the icon named after the program.
TEST(FormIcon, LookedUpByTheFormsName) {
  InitPaths();
  EXPECT_EQ(TDForm::IconFileName("fOptions"), GraphDir + "Options.ico");
  EXPECT_EQ(TDForm::IconFileName("fMain"), GraphDir + InternalName() + ".ico");
  EXPECT_EQ(TDForm::IconFileName("About"), GraphDir + "About.ico");
}

namespace {

using TBytes = std::string;
// Low byte first, as icon files store numbers: 40 becomes the bytes 28 00 in hexadecimal.
void Put16(TBytes& B, unsigned V) { B += char(V & 0xFF), B += char(V >> 8 & 0xFF); }
void Put32(TBytes& B, unsigned V) { Put16(B, V & 0xFFFF), Put16(B, V >> 16); }

// A one-image icon file of a 4 x 4 device-independent bitmap: Pixel(x, y) gives blue, green,
// red, alpha; 24-bit images take their transparency from the AND mask (Masked(x, y)).
TBytes IconFile(int Bits, const std::function<std::uint32_t(int, int)>& Pixel,
                const std::function<bool(int, int)>& Masked) {
  TBytes dib;
  // The height is given as 8 for a picture of 4 rows, because an icon counts the colour rows and
  // the mask rows together.
  Put32(dib, 40), Put32(dib, 4), Put32(dib, 8), Put16(dib, 1), Put16(dib, unsigned(Bits));
  // Six zero fields of 4 bytes bring the 16 bytes so far to the header size of 40.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  // Rows are stored from the bottom up, in the colour part and in the mask.
  for (int y = 3; y >= 0; --y)
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t p = Pixel(x, y);
      // 32-bit pixels write 4 bytes and 24-bit pixels 3, blue first. A 24-bit row is 4 * 3 = 12
      // bytes, already a multiple of four, so it needs no padding.
      for (int k = 0; k < Bits / 8; ++k) dib += char(p >> (8 * k) & 0xFF);
    }
  for (int y = 3; y >= 0; --y) {
    unsigned row = 0;
    // The leftmost pixel is the top bit: a row masked at both ends gives 0x80 + 0x10 = 0x90. Put32
    // then fills the row up to the four bytes it must have.
    for (int x = 0; x < 4; ++x) row |= (Masked(x, y) ? 1u : 0u) << (7 - x);
    Put32(dib, row);
  }
  TBytes file;
  Put16(file, 0), Put16(file, 1), Put16(file, 1);
  file += char(4), file += char(4), file += char(0), file += char(0);
  // The picture starts at byte 22, after the 6 bytes of the file header and the 16 of this one
  // entry.
  Put16(file, 1), Put16(file, unsigned(Bits)), Put32(file, unsigned(dib.size())), Put32(file, 22);
  return file + dib;
}

// The alpha and colour of the window icon's pixel at (X, Y) of its Size image.
QColor IconPixel(const QWidget& Form, int Size, int X, int Y) {
  // Size should be that of an image in the icon, so that the pixel is read without scaling.
  return Form.windowIcon().pixmap(QSize(Size, Size)).toImage().pixelColor(X, Y);
}

}  // namespace

TEST(FormIcon, KeepsTheTransparencyOfIconAndPngFiles) {
  TestApp();
  // The process number keeps test programs running side by side out of each other's folders.
  const std::filesystem::path root = std::filesystem::path(LETTRINO_BINARY_DIR) / "testhome" /
                                     ("icons-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Graphics");
  TPathsSource source = SystemPathsSource();
  // The paths are derived from the program's file name, so this moves GraphDir to the new Graphics
  // folder. No file of that name is needed.
  source.ModuleFileName = (root / "lettrino").string();
  InitPathsFrom(source);
  const auto write = [&](const std::string& Name, const TBytes& Bytes) {
    std::ofstream(root / "Graphics" / Name, std::ios::binary) << Bytes;
  };
  const auto corner = [](int x, int y) { return (x == 0 || x == 3) && (y == 0 || y == 3); };
  // 32 bits: clear corners, a half-clear green pixel, opaque red elsewhere.
  write("Alpha.ico", IconFile(32, [&](int x, int y) -> std::uint32_t {
    // The top byte is alpha: 0x00 is clear, 0x80 is 128 of 255, and 0xFF is opaque.
    if (corner(x, y)) return 0x00000000;
    if (x == 1 && y == 1) return 0x8000FF00;
    return 0xFFFF0000;
  }, [](int, int) { return false; }));
  // 24 bits: the mask clears the corners.
  write("Mask.ico", IconFile(24, [](int, int) { return 0xFF0000u; }, corner));
  QImage png(4, 4, QImage::Format_ARGB32);
  png.fill(QColor(255, 0, 0));
  for (const QPoint p : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 3), QPoint(3, 3)}) png.setPixelColor(p, Qt::transparent);
  png.setPixelColor(1, 1, QColor(0, 255, 0, 128));
  // A PNG written under the icon's name, as some tools make them.
  ASSERT_TRUE(png.save(QString::fromStdString((root / "Graphics" / "Png.ico").string()), "PNG"));

  struct Case {
    const char* form;
    const char* file;
    QColor inside;
    bool half;
  } cases[] = {{"fAlpha", "Alpha.ico", QColor(255, 0, 0), true},
               {"fMask", "Mask.ico", QColor(255, 0, 0), false},
               {"fPng", "Png.ico", QColor(255, 0, 0), true}};
  for (const Case& c : cases) {
    // The constructor loads the icon, so the files must be written before this. The form's name
    // selects the file: "fAlpha" reads Alpha.ico.
    TTestForm form(c.form);
    ASSERT_FALSE(form.windowIcon().isNull()) << c.file;
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 3), QPoint(3, 3)})
      EXPECT_EQ(IconPixel(form, 4, p.x(), p.y()).alpha(), 0) << c.file;
    EXPECT_EQ(IconPixel(form, 4, 2, 2), c.inside) << c.file;
    // The 24-bit file is left out, because a mask bit can only make a pixel clear or opaque.
    if (c.half) {
      const QColor half = IconPixel(form, 4, 1, 1);
      EXPECT_NEAR(half.alpha(), 128, 1) << c.file;
      EXPECT_NEAR(half.green(), 255, 2) << c.file;
      EXPECT_EQ(half.red(), 0) << c.file;
    }
  }
  InitPathsFrom(SystemPathsSource());
  std::filesystem::remove_all(root);
}

// The program's own icon file, in a program folder of the test's own.
class ProgramIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    std::filesystem::create_directories(root_ / "Graphics");
    // Copied under the program's internal name, the one a form called "fMain" looks for.
    std::filesystem::copy_file(std::filesystem::path(LETTRINO_SOURCE_DIR) / "content" / "Graphics" / "Lettrino.ico",
                               root_ / "Graphics" / (InternalName() + ".ico"));
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = (root_ / "lettrino").string();
    InitPathsFrom(source);
  }
  void TearDown() override {
    // The paths are global, so they must stop pointing at the folder before it is deleted.
    InitPathsFrom(SystemPathsSource());
    std::filesystem::remove_all(root_);
  }
  const std::filesystem::path root_ =
      std::filesystem::path(LETTRINO_BINARY_DIR) / "testhome" / ("icon-" + std::to_string(getpid()));
};

TEST_F(ProgramIcon, HasClearCornersAtEverySize) {
  TTestForm form("fMain");
  const QList<QSize> sizes = form.windowIcon().availableSizes();
  // The icon must keep the file's five images, not one image scaled to other sizes.
  EXPECT_EQ(sizes.size(), 5);
  // Its rounded corners start at an alpha of 2 of 255.
  for (const QSize& size : sizes) {
    const QImage image = form.windowIcon().pixmap(size).toImage();
    EXPECT_LE(image.pixelColor(0, 0).alpha(), 2) << size.width();
    EXPECT_LE(image.pixelColor(size.width() - 1, size.height() - 1).alpha(), 2) << size.width();
    EXPECT_EQ(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 255) << size.width();
  }
}

// A form may leave its icon for later; it then has none until LoadIcon, and the same icon after.
TEST_F(ProgramIcon, AFormMayTakeItLater) {
  TLateIconForm late("fMain");
  // FinishCreate has already run, so the missing icon comes from FIconLater.
  EXPECT_TRUE(late.windowIcon().isNull());
  EXPECT_TRUE(late.IconPending());
  late.LoadIcon();
  EXPECT_FALSE(late.IconPending());
  TTestForm at_once("fMain");
  EXPECT_FALSE(at_once.IconPending());
  EXPECT_EQ(late.windowIcon().availableSizes(), at_once.windowIcon().availableSizes());
  EXPECT_EQ(late.windowIcon().availableSizes().size(), 5);
}

TEST(FormBackground, GradientWithTextureOrThePlainColour) {
  TestApp();
  TTestForm form("fTest");
  form.resize(120, 80);
  form.Color = 0x808080;
  form.UpdateBackBitmap(true);
  // A reference to the form's own bitmap, so it also shows the result of the second build below.
  TDBitmap& b = form.BackBitmap();
  ASSERT_EQ(b.Width(), 120);
  // A diagonal gradient: lighter at the top left than at the bottom right.
  const auto sum = [](std::uint32_t p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF); };
  EXPECT_GT(sum(b.GetPixel(0, 0)), sum(b.GetPixel(119, 79)));

  WindowBackgroundTexture = false;
  // The size has not changed, so true is needed to force a new build; with false the old gradient
  // would stay.
  form.UpdateBackBitmap(true);
  WindowBackgroundTexture = true;
  // The three bytes of the colour are equal, so the order of red and blue does not matter.
  EXPECT_EQ(b.GetPixel(0, 0) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(b.GetPixel(119, 79) & 0xFFFFFF, 0x808080u);
}

TEST(FormBackground, SameKindOrSameSizeBuildsNothing) {
  TestApp();
  TTestForm form("fTest");
  form.resize(50, 40);
  form.UpdateBackBitmap(false);
  // Counted after the first build. Asking again at the same size, or setting the kind already in
  // use, must not raise it.
  const auto builds = form.BackgroundBuilds();
  form.UpdateBackBitmap(false);
  form.SetBackground(baGradient);
  EXPECT_EQ(form.BackgroundBuilds(), builds);
  // Without a background the bitmap is released, not just left unpainted.
  form.SetBackground(baNone);
  EXPECT_TRUE(form.BackBitmap().Empty());
}

TEST(FormPlacement, KeepInWorkAreaMovesInsideAndTopLeftWins) {
  TestApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TTestForm form("fTest");
  // Only about 50 pixels in each direction lie inside the work area, so the form has to move left
  // and up.
  form.setGeometry(area.right() - 50, area.bottom() - 50, 200, 150);
  form.KeepInWorkArea();
  EXPECT_LE(form.frameGeometry().right(), area.right());
  EXPECT_LE(form.frameGeometry().bottom(), area.bottom());

  // Larger than the work area, the form cannot have all its edges inside; the top left corner must
  // then be the one that is kept.
  form.resize(area.width() + 300, area.height() + 300);
  form.move(area.left() + 40, area.top() + 40);
  form.KeepInWorkArea();
  EXPECT_EQ(form.frameGeometry().topLeft(), area.topLeft());
}

TEST(FormPlacement, CenterPositionInTheWorkArea) {
  TestApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TTestForm form("fTest");
  form.resize(200, 100);
  int x = 0, y = 0;
  form.CenterPosition(x, y);
  // The frame is centred, not the client area, so a title bar and borders count. An odd remainder
  // is truncated.
  EXPECT_EQ(x, area.left() + (area.width() - form.frameGeometry().width()) / 2);
  EXPECT_EQ(y, area.top() + (area.height() - form.frameGeometry().height()) / 2);
}

TEST(FormPlacement, FitComboBoxLeavesTheBorder) {
  TestApp();
  TTestForm form("fTest");
  form.resize(300, 200);
  QComboBox box(&form);
  box.move(20, 10);
  form.FitComboBox(box);
  // The box keeps its left edge at 20 and is widened until FormBorder() pixels remain on the
  // right.
  EXPECT_EQ(box.width(), 300 - 20 - FormBorder());
}

TEST(FormOptions, TheOptionsRoutineReadsAtCreation) {
  TestApp();
  struct TReading : TDForm {
    TReading() : TDForm("fReading") {
      // Set before FinishCreate, which makes the call. The vector below already exists here, since
      // members are built before the constructor's body runs.
      OnRWOptions = [this](TDForm*, bool Save) { reads.push_back(Save); };
      FinishCreate();
    }
    std::vector<bool> reads;
  } form;
  // One call, with Save false: creation reads the options and does not write them.
  EXPECT_EQ(form.reads, std::vector<bool>{false});
}

TEST(FormFullScreen, OnAndOffRestoresThePlacement) {
  TestApp();
  TTestForm form("fTest");
  form.setGeometry(30, 40, 200, 150);
  form.show();
  // Taken after show, because the window system may adjust the placement that was asked for.
  const QRect before = form.geometry();
  form.SetFullScreen(true);
  EXPECT_TRUE(form.FullScreen());
  form.SetFullScreen(false);
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_EQ(form.geometry(), before);
}
