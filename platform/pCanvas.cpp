/*
 * Measures and draws text on bottom-up pixel memory with Qt. Measuring and drawing both get their
 * font from CurrentFont, which rebuilds the cached QFont and its metrics together when Font has
 * changed. Draw wraps the target memory in a cached QImage, paints through a flipped painter, then
 * clears the unused byte around the text.
 */
#include "platform/pCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

std::uint64_t TextMeasureCount = 0;

namespace {

// Rounds halves away from zero, for a positive C. The 64-bit product keeps A * B from overflowing.
int MulDivRound(int A, int B, int C) {
  const std::int64_t P = std::int64_t(A) * B;
  return int(P >= 0 ? (P + C / 2) / C : (P - C / 2) / C);
}

QColor ToQColor(TColor Color) {
  const std::uint32_t V = ColorToRGB(Color);
  return QColor(int(V & 0xFF), int(V >> 8 & 0xFF), int(V >> 16 & 0xFF));
}

QString ToQString(std::string_view Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

}  // namespace

// Height -11 at 96 per inch gives (11 * 72 + 48) / 96 = 8 points; SetSize(8) gives (8 * 96 + 36) /
// 72 = 11, stored as -11.
int TFont::Size() const { return PixelsPerInch > 0 ? MulDivRound(-Height, 72, PixelsPerInch) : 0; }

void TFont::SetSize(int Points) { Height = -MulDivRound(Points, PixelsPerInch, 72); }

TCanvas::TCanvas() = default;
TCanvas::TCanvas(const TPixelTarget& Target) : FTarget(Target) {}
TCanvas::~TCanvas() = default;

const QFont& TCanvas::CurrentFont() {
  if (FQFont != nullptr && FFontOf == Font) return *FQFont;
  auto F = std::make_unique<QFont>(QString::fromStdString(Font.Name));
  F->setBold(Font.Style & fsBold);
  F->setItalic(Font.Style & fsItalic);
  F->setUnderline(Font.Style & fsUnderline);
  F->setStrikeOut(Font.Style & fsStrikeOut);
  if (Font.Pitch == fpFixed) {
    F->setFixedPitch(true);
    F->setStyleHint(QFont::TypeWriter);
  }
  const int Ppi = Font.PixelsPerInch > 0 ? Font.PixelsPerInch : 96;
  // Height 0 at 96 per inch becomes 11 pixels. A positive Height is only a first guess at the em,
  // corrected below.
  int Pixels = Font.Height < 0 ? -Font.Height : Font.Height > 0 ? Font.Height : MulDivRound(8, Ppi, 72);
  F->setPixelSize(std::max(1, Pixels));
  if (Font.Height > 0) {
    // A cell height: scale the em so that ascent + descent come to Height.
    const QFontMetricsF M(*F);
    const double Cell = M.ascent() + M.descent();
    // If a 16 pixel em had a 20 pixel cell, Height 16 would give 16 * 16 / 20 = 12.8, so an em of
    // 13.
    if (Cell > 0) F->setPixelSize(std::max(1, int(std::lround(Font.Height * double(Pixels) / Cell))));
  }
  FQFont = std::move(F);
  FMetrics = std::make_unique<QFontMetrics>(*FQFont);
  FFontOf = Font;
  return *FQFont;
}

const QFontMetrics& TCanvas::Metrics() {
  // Called for its effect: it brings FMetrics in line with Font.
  CurrentFont();
  return *FMetrics;
}

TTextSize TCanvas::TextExtent(std::string_view Text) {
  ++TextMeasureCount;
  std::string Key = Font.Name;
  // These fields and the name decide the extent. Colour is left out, so recolouring text still
  // finds its entry.
  const int Fields[] = {Font.PixelsPerInch, Font.Height, Font.Pitch, Font.Style};
  Key.append(reinterpret_cast<const char*>(Fields), sizeof Fields);
  Key += '\0';
  Key.append(Text);
  if (const auto It = FExtents.find(Key); It != FExtents.end()) return It->second;
  const QFontMetrics& M = Metrics();
  const TTextSize Size{Text.empty() ? 0 : M.horizontalAdvance(ToQString(Text)), M.height()};
  // The whole cache is dropped at 4096 entries, which bounds its memory when texts keep changing.
  if (FExtents.size() >= 4096) FExtents.clear();
  FExtents.emplace(std::move(Key), Size);
  return Size;
}

void TCanvas::TextOut(int X, int Y, std::string_view Text) { Draw(X, Y, Text, false); }

void TCanvas::DrawPrefixText(int X, int Y, std::string_view Text) { Draw(X, Y, Text, true); }

void TCanvas::Draw(int X, int Y, std::string_view Text, bool Prefix) {
  const TPixelTarget T = Target();
  if (T.Block == nullptr || T.Width < 1 || T.Height < 1 || Text.empty()) return;
  if (FImage == nullptr || !(FImageOf == T)) {
    // Never a negative stride: the image is the memory upside down, and the painter flips it.
    FImage = std::make_unique<QImage>(T.Block, T.Width, T.Height, qsizetype(T.ByteX),
                                      T.RGBOrder ? QImage::Format_RGBX8888 : QImage::Format_RGB32);
    FImageOf = T;
  }
  const QFont& F = CurrentFont();
  const QString S = ToQString(Text);
  // Valid only after CurrentFont above, which may have replaced the metrics.
  const QFontMetrics& M = *FMetrics;
  const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip |
                    (Prefix ? int(Qt::TextShowMnemonic) : 0);
  const QRect Box = M.boundingRect(QRect(X, Y, 0, 0), Flags, S);
  {
    // The inner block ends the painter before the pixels are changed directly below.
    QPainter P(FImage.get());
    // Together with the scale this maps y to Height - y, so canvas row 0 lands on the image's last
    // row, the highest in memory.
    P.translate(0, T.Height);
    P.scale(1, -1);
    P.setFont(F);
    if (Brush.Style == bsSolid) P.fillRect(QRect(X, Y, Box.width(), M.height()), ToQColor(Brush.Color));
    P.setPen(ToQColor(Font.Color));
    if (Prefix) {
      P.drawText(QRect(X, Y, Box.width() + 1, M.height() + 1), Flags, S);
    } else {
      // This overload takes the baseline, which lies one ascent below the cell's top.
      P.drawText(QPointF(X, Y + M.ascent()), S);
    }
  }
  // Qt marks painted pixels opaque in the unused byte; the surface keeps it 0. Glyphs may
  // overhang their cell, so the band is widened by half a cell.
  const int Margin = M.height() / 2 + 2;
  // Clamped to the target, since the loop below writes memory directly. A text wholly outside
  // leaves X1 > X2 or Y1 > Y2 and nothing is masked.
  const int X1 = std::max(0, std::min(X, Box.left()) - Margin);
  const int X2 = std::min(T.Width - 1, std::max(X + Box.width(), Box.right()) + Margin);
  const int Y1 = std::max(0, Y - Margin), Y2 = std::min(T.Height - 1, Y + M.height() + Margin);
  // Whole pixels masked in blocks of eight, which -O2 turns into vector code (it vectorises only
  // loops of a known trip count): a caption on a 4K board spans over a million pixels.
  const std::size_t N = X1 <= X2 ? std::size_t(X2 - X1 + 1) : 0;
  for (int Row = Y1; Row <= Y2 && N > 0; ++Row) {
    auto* P = reinterpret_cast<std::uint32_t*>(T.Block + std::size_t(T.Height - 1 - Row) * T.ByteX) + X1;
    std::size_t C = 0;
    for (; C + 8 <= N; C += 8)
      for (std::size_t K = 0; K < 8; ++K) P[C + K] &= 0x00FFFFFFu;
    for (; C < N; ++C) P[C] &= 0x00FFFFFFu;
  }
}
