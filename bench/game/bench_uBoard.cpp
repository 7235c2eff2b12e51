// The board's repaint with the shipped content: a cached character drawn whole (clear, one
// picture draw, five text draws), a key's change drawn where it differs only, a first show
// (file search, PNG decoding, resampling), and the board shown on a window's image, at the
// designed size, at full HD and at 4K. Run from the build folder, where the content lies beside
// the binary.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdlib>
#include <vector>

#include "game/uBoard.h"
#include "graphics/uText.h"
#include "platform/pDrawImage.h"
#include "storage/uFiles.h"

namespace {

TLetterTable& Words() {
  static TLetterTable words = [] {
    TLetterTable w;
    w.LoadWords();
    return w;
  }();
  return words;
}

// The ten keys the board benchmarks cycle through, each drawn once so its picture is cached.
const char keys[] = "ABCDEFGHIJ";
void WarmUp(TDBitmap& Board, TBitmapCanvas& Canvas, TPictureCache& Pictures) {
  for (char c : keys)
    if (c) DrawBoard(Board, Canvas, c, Words(), Pictures);
}

void CachedBoard(benchmark::State& State) {
  TDBitmap board;
  board.SetSize(int(State.range(0)), int(State.range(1)), clWhite);
  TBitmapCanvas canvas(board);
  TPictureCache pictures;
  WarmUp(board, canvas, pictures);
  int i = 0;
  for (auto _ : State) {
    DrawBoard(board, canvas, keys[i], Words(), pictures);
    i = (i + 1) % 10;
  }
}
BENCHMARK(CachedBoard)->Args({259, 263})->Args({1920, 1050})->Args({3840, 2130})->Unit(benchmark::kMillisecond);

// What a key costs the board on a screen: the parts where the two characters' boards differ
// (both captions, both pictures) drawn again, as the main form does.
void KeyChange(benchmark::State& State) {
  TDBitmap board;
  board.SetSize(int(State.range(0)), int(State.range(1)), clWhite);
  TBitmapCanvas canvas(board);
  TPictureCache pictures;
  WarmUp(board, canvas, pictures);
  int i = 9;
  std::vector<TRect> dirty;
  for (auto _ : State) {
    const unsigned char old = keys[i], key = keys[(i + 1) % 10];
    // As the control hands them over: a region of rectangles that do not overlap.
    QRegion region;
    for (const TRect& r : {CaptionExtent(board, canvas, old, Words()), CaptionExtent(board, canvas, key, Words()),
                           PictureRect(board, BoardPicture(pictures, old, Words(), board)),
                           PictureRect(board, BoardPicture(pictures, key, Words(), board))})
      region += QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
    dirty.clear();
    for (const QRect& r : region) dirty.push_back({r.left(), r.top(), r.right(), r.bottom()});
    DrawBoard(board, canvas, key, Words(), pictures, dirty);
    i = (i + 1) % 10;
  }
}
BENCHMARK(KeyChange)->Args({259, 263})->Args({1920, 1050})->Args({3840, 2130})->Unit(benchmark::kMillisecond);

// The whole board put on a window's image: as the control shows it (arg 2 = 0), and through
// Qt's own mirrored drawImage (1), which the control used before.
void ShowBoard(benchmark::State& State) {
  const int W = int(State.range(0)), H = int(State.range(1));
  TDBitmap board;
  board.SetSize(W, H, clWhite);
  QImage window(W, H, QImage::Format_RGB32);
  QPainter painter(&window);
  for (auto _ : State) {
    if (State.range(2) == 0) {
      DrawBottomUp(painter, 0, 0, board.Block(), W, H, board.ByteX());
    } else {
      const QImage image(board.Block(), W, H, qsizetype(board.ByteX()), QImage::Format_RGB32);
      painter.save();
      painter.translate(0, H);
      painter.scale(1, -1);
      painter.drawImage(0, 0, image);
      painter.restore();
    }
  }
}
BENCHMARK(ShowBoard)
    ->Args({1920, 1050, 0})->Args({1920, 1050, 1})->Args({3840, 2130, 0})->Args({3840, 2130, 1})
    ->Unit(benchmark::kMillisecond);

void FirstShow(benchmark::State& State) {
  TDBitmap board;
  board.SetSize(int(State.range(0)), int(State.range(1)), clWhite);
  TBitmapCanvas canvas(board);
  int i = 0;
  for (auto _ : State) {
    TPictureCache pictures;
    DrawBoard(board, canvas, 'A' + i, Words(), pictures);
    i = (i + 1) % 26;
  }
}
BENCHMARK(FirstShow)->Args({259, 263})->Args({1920, 1050})->Args({3840, 2130})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = std::string(LETTRINO_BINARY_DIR) + "/lettrino";
  source.CommandLine = source.ModuleFileName;
  InitPathsFrom(source);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
