/*
 * Records reported messages in a history and shows them in one reused modal dialog, returning the
 * index of the chosen caption. MsgDlgRun reuses an earlier answer when one applies; otherwise it
 * adds a record and either answers unseen or goes through ShowMsgDlg to the dialog's Run. Run lays
 * out the newest page, then waits in a nested event loop or hands the dialog to the answer
 * provider; CloseDialog ends both. A click writes the answer into the record, where MsgDlgRun
 * reads it afterwards. Records point into the text pools, and pages are addressed by index because
 * the history can grow while the dialog is open.
 */
#include "dialogs/uMsgDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/uData.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "dialogs/uModal.h"
#include "dialogs/uMsgIcons.h"
#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"
#include "graphics/uColor.h"
#include "graphics/uText.h"
#include "platform/pLocale.h"
#include "sound/uWave.h"
#include "storage/uFiles.h"

TData* MessageList = nullptr;
std::uint8_t ForAllMode = 0;
TfMsgDlg* fMsgDlg = nullptr;
// A QPointer turns null when the form is destroyed, which ButtonExitClick tests before using it.
QPointer<QWidget> MsgDlgMainForm;
std::uint64_t CountdownStart = 0;
std::uint64_t CountdownNow = 0;

namespace {

// Run-long pools of the history's texts; std::set keeps its elements in place.
std::set<std::string> TextPool;
std::set<TArgs> ArgsPool;
std::set<TCaptions> CaptionPool;
// Indices of the messages answered with "Use Answer for All", oldest first: the search for an
// earlier answer walks these, not the whole history.
std::vector<int> ForAllAnswers;

// While set, the dialog is shown even without a display and no event loop is entered.
TMsgDlgAnswerProvider AnswerProvider;

std::uint64_t SystemTicks() { return GetTickCount32(); }
TTickSource TickSource = SystemTicks;

template <class T>
const T* Intern(std::set<T>& Pool, const T& Value) {
  // insert returns the element already there for a duplicate, so equal values share one address.
  // The address holds until DoneMsgDlg clears the pool.
  return &*Pool.insert(Value).first;
}

// The answer to a message nobody saw: a question that can be ignored is ignored, so that no
// retry loop spins; anything else has no answer. Logged, since nobody else learns of it.
int UnseenAnswer(const TCaptions& Captions, const char* Why) {
  // Captions are compared untranslated and without their ampersands: {"&Retry", "&Ignore"} gives
  // 1, {"OK"} gives -1.
  int answer = -1;
  for (std::size_t i = 0; i < Captions.size(); ++i)
    if (DelAmpersands(Captions[i]) == "Ignore") answer = int(i);
  MainLogAdd(std::string("Message not shown (") + Why + "), answered " +
                 (answer < 0 ? std::string("nothing") : DelAmpersands(Captions[std::size_t(answer)])) + ".",
             mlInformation);
  return answer;
}

// A level outside the cases gives -1, which MsgDlgRun takes as no sound.
int LevelSound(TMessageLevel Level) {
  switch (Level) {
    case mlConfirmation: return 12;  // SystemQuestion
    case mlDebug:
    case mlInformation:
    case mlWarning: return 4;  // SystemExclamation
    case mlError:
    case mlFatalError: return 2;  // SystemHand
    default: return -1;
  }
}

// The logical width a borderless label needs to show Text whole: the text, the pixel inset on
// each side and the one the box leaves out, and two more for fonts rounded at other pixel ratios.
int LabelWidthFor(const TDLabel& Label, const std::string& Text) {
  TDBitmap bitmap;
  TBitmapCanvas canvas(bitmap);
  canvas.Font = Label.Font;
  return canvas.TextWidth(DelAmpersands(Text)) + 5;
}

constexpr int MaxLineUnits = 400;      // longer lines are measured as "too wide"
constexpr int MaxShownUnits = 16384;   // longer texts keep their head and tail
constexpr int MaxButtonWidth96 = 300;  // longer captions are shortened, the whole one the hint

}  // namespace

int MessageCount() { return MessageList ? MessageList->Count() : 0; }

TIgnore* MessageAt(int Index) { return MessageList ? MessageList->Item<TIgnore>(Index) : nullptr; }

void SetMsgDlgTickSource(TTickSource Source) { TickSource = Source ? Source : SystemTicks; }
std::uint64_t MsgDlgTicks() { return TickSource(); }

void SetMsgDlgAnswerProvider(TMsgDlgAnswerProvider Provider) { AnswerProvider = std::move(Provider); }

// --- Text -------------------------------------------------------------------------------------

static void AppendVisible(std::u16string& Out, const QString& Piece) {
  for (QChar c : Piece) {
    const char16_t u = c.unicode();
    // One unit in gives one unit out, so lengths stay the same: a carriage return (0x0D) becomes
    // U+240D, DEL (0x7F) becomes U+2421. Surrogates pass through unchanged.
    if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0x7F)
      Out += char16_t(0x2400 + (u == 0x7F ? 0x21 : u));  // the control picture of the character
    else
      Out += u;
  }
}

// Scans the template for "%" and copies the stretches between placeholders, noting where each
// argument lands. Only the template is scanned, so a "%" inside an argument stays as it is.
TShownText MakeShownText(const std::string& Text, const TArgs& Args) {
  const std::string source = Text.rfind("Error Code", 0) == 0 ? Text : Translate(Text);
  TShownText shown;
  std::size_t i = 0;
  // The first byte of the template not yet copied; flush converts from here up to its end. The
  // cuts fall next to ASCII characters, so no UTF-8 sequence is split by them.
  std::size_t copied = 0;
  auto flush = [&](std::size_t end) {
    if (end > copied) AppendVisible(shown.Text, QString::fromUtf8(source.data() + copied, qsizetype(end - copied)));
  };
  while ((i = source.find('%', i)) != std::string::npos) {
    flush(i);
    std::size_t p = i + 1;
    int sign = 1;
    bool digits = false;
    std::int64_t n = 0;
    // A decimal integer: blanks, tabs and signs before the digits, the digits up to the first
    // other character.
    while (p < source.size() && (source[p] == ' ' || source[p] == '\t' || source[p] == '+' || source[p] == '-')) {
      // Each minus flips the sign, so "%--1" names argument 1 and "%-1" names none.
      if (source[p] == '-') sign = -sign;
      ++p;
    }
    while (p < source.size() && source[p] >= '0' && source[p] <= '9') {
      digits = true;
      // Further digits are skipped once n has reached a million, so a long run of digits cannot
      // overflow; n stays below ten million.
      if (n < 1'000'000) n = n * 10 + (source[p] - '0');
      ++p;
    }
    n *= sign;
    // Only a number is taken as a placeholder: "50 % off" keeps its blank.
    if (!digits) p = i + 1;
    // Numbers count from 1. With two arguments "%7" and "%0" name none: the digits are consumed
    // and a single "%" is left.
    if (n >= 1 && n <= std::int64_t(Args.size())) {
      shown.Text += u'\'';
      const int start = int(shown.Text.size());
      AppendVisible(shown.Text, QString::fromUtf8(Args[std::size_t(n - 1)]));
      // The span leaves out the quotes: "File %1" with "a.txt" gives "File 'a.txt'" and a span of
      // start 6, length 5.
      shown.Spans.push_back({int(n - 1), start, int(shown.Text.size()) - start});
      shown.Text += u'\'';
    } else {
      shown.Text += u'%';
    }
    i = copied = p;
  }
  flush(source.size());
  if (shown.Text.size() > std::size_t(MaxShownUnits)) {
    // Head and tail: the reason is usually at the start, the file name at the end.
    const std::size_t head = MaxShownUnits * 3 / 4, tail = MaxShownUnits / 4;
    // Everything from cut on is kept as the tail. The head has 12288 units, the tail 4096, and the
    // ellipsis with its blanks adds 3.
    const std::size_t cut = shown.Text.size() - tail;
    shown.Text = shown.Text.substr(0, head) + u" \u2026 " + shown.Text.substr(cut);
    std::vector<TShownText::TArgSpan> spans;
    for (auto s : shown.Spans) {
      if (s.Start + s.Length <= int(head)) {
        spans.push_back(s);
      } else if (s.Start >= int(cut)) {
        // Moves a tail span to its new place. For 20000 units cut is 15904, so the shift is 15904
        // - 12288 - 3 = 3613 and a start of 16000 becomes 12387. A span touching the removed
        // middle is dropped, and what is left of its text shows without emphasis.
        s.Start -= int(cut - head - 3);
        spans.push_back(s);
      }
    }
    shown.Spans = std::move(spans);
  }
  return shown;
}

// The remainder keeps the hue index below HueCount however many arguments there are.
TColor ArgumentColor(int I) { return MixColors(clWindowText, SpectrumColor((I * 128) % HueCount)); }

// Part seconds are cut off, not rounded: 59999 ms shows 0:59. With a colon as separator 3725000 ms
// is 3725 s and shows 1:02:05; the minutes are padded only behind hours.
std::string TimeLeftText(std::int64_t Milliseconds) {
  const std::int64_t s = Milliseconds < 0 ? 0 : Milliseconds / 1000;
  const std::string& sep = RegionalSettings().TimeSeparator;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const std::int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  if (h != 0) return std::to_string(h) + sep + two(m) + sep + two(sec);
  return std::to_string(m) + sep + two(sec);
}

// --- The core -------------------------------------------------------------------------------

int MsgDlgRun(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
              const TCaptions& Captions, TMessageLevel Level, bool RetryKind) {
  if (MessageList == nullptr) {
    MessageList = new TData(true);
    MessageList->SetItemSize(sizeof(TIgnore));
  }
  if (ForAllMode == 1) {
    // Walks from the newest answer back, so the latest one wins. The arguments are not compared:
    // the same template about another file gets the same answer. A hit returns before a record is
    // added, so the history does not grow.
    for (auto it = ForAllAnswers.rbegin(); it != ForAllAnswers.rend(); ++it) {
      const TIgnore* m = MessageAt(*it);
      if (m->RetryKind == RetryKind && m->Level == Level && *m->Text == Text) return m->Answer;
    }
  }
  // The record is added before the checks below, so a message that is not shown can still be paged
  // to later.
  auto* m = static_cast<TIgnore*>(MessageList->Add());
  m->Level = Level;
  m->RetryKind = RetryKind;
  m->ForAll = 0;
  // Clamped to what the 16-bit field holds: 70000 becomes 65535, and a negative time becomes 0,
  // which means no countdown.
  m->TimeToClose = std::uint16_t(std::clamp(TimeToCloseSeconds, 0, 0xFFFF));
  m->Answer = -1;
  m->Text = Intern(TextPool, Text);
  m->Args = Intern(ArgsPool, Args);
  m->Buttons = Intern(CaptionPool, Captions);
  m->Created = LocalNow();

  if (ForAllMode == 2) return UnseenAnswer(Captions, "never show");
  // A report made while the dialog runs must not start a second loop; it only raises the count
  // shown and waits in the history.
  if (fMsgDlg != nullptr && fMsgDlg->Running()) {
    fMsgDlg->PanelCount->setText(QString::number(MessageCount()));
    return UnseenAnswer(Captions, "another message is open");
  }
  if (!AnswerProvider && !CanShowDialogs()) return UnseenAnswer(Captions, "no display");
  if (ApplicationQuitting()) return UnseenAnswer(Captions, "the program is ending");
  if (const int sound = LevelSound(Level); sound >= 0) PlaySystemSound(sound);
  ShowMsgDlg();
  // Looked up afresh: reports made while the dialog ran may have moved the records, so m must not
  // be used after ShowMsgDlg. Without a dialog or record the result is -1.
  const TIgnore* shown = fMsgDlg ? MessageAt(fMsgDlg->Index()) : nullptr;
  return shown ? shown->Answer : -1;
}

namespace {

// Translates between button sets and caption indices, so that both kinds of question run through
// MsgDlgRun.
class TMsgDlgReporter final : public TMsgDlgHandler {
 public:
  TDlgBtn MsgDlg(const std::string& Text, const TArgs& Args, TMessageLevel Level,
                 TDlgButtons Buttons) override {
    TCaptions captions;
    // Runs parallel to captions: an answer of 1 means the second button offered, whatever its own
    // enum value is.
    std::vector<TDlgBtn> values;
    for (int b = 0; b < DlgBtnCount; ++b) {
      if (!Buttons.Has(TDlgBtn(b))) continue;
      captions.push_back(DlgBtnNames[std::size_t(b)]);
      values.push_back(TDlgBtn(b));
    }
    const int answer = MsgDlgRun(Text, Args, 15, captions, Level, false);
    // A dialog that closed without an answer gives -1, which is reported as mbCancel even if no
    // such button was offered.
    return answer >= 0 && answer < int(values.size()) ? values[std::size_t(answer)] : mbCancel;
  }
  int MsgDlgCustom(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
                   const std::vector<std::string>& Captions, TMessageLevel Level, bool RetryQuestion) override {
    return MsgDlgRun(Text, Args, TimeToCloseSeconds, Captions, Level, RetryQuestion);
  }
};

TMsgDlgReporter Reporter;

}  // namespace

void InstallMsgDlg() { SetMsgDlgHandler(&Reporter); }

// The order matters: the dialog reads the records and the records point into the pools, so they go
// in that sequence. Afterwards the next message starts a new history. The answer provider, the
// tick source and the main form stay set.
void DoneMsgDlg() {
  // Only our own handler is removed; a test's stays where it is.
  if (TMsgDlgHandler* previous = SetMsgDlgHandler(nullptr); previous != &Reporter) SetMsgDlgHandler(previous);
  delete fMsgDlg;
  fMsgDlg = nullptr;
  delete MessageList;  // the records point into the pools and own nothing themselves
  MessageList = nullptr;
  TextPool.clear();
  ArgsPool.clear();
  CaptionPool.clear();
  ForAllAnswers.clear();
  ForAllMode = 0;
}

void ShowMessages() {
  if (MessageCount() == 0)
    MsgDlg("No message found.", {}, mlInformation, {mbOK});
  else
    ShowMsgDlg();
}

void ShowMsgDlg() {
  if (MessageCount() == 0) return;
  // A provider needs neither a display nor a running application, so these tests apply only when a
  // person has to answer.
  if (!AnswerProvider && (!CanShowDialogs() || ApplicationQuitting())) return;
  // Made once and reused for later runs; DoneMsgDlg deletes it.
  if (fMsgDlg == nullptr) fMsgDlg = new TfMsgDlg;
  if (fMsgDlg->Running()) return;
  fMsgDlg->Run();
}

// --- The dialog -----------------------------------------------------------------------------

TfMsgDlg::TfMsgDlg() : TDForm("fMsgDlg") {
  // CustomizeWindowHint turns the default title bar buttons off, so only the hints listed here
  // appear: no minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  FSizeable = false;
  BuildComponents();
  FinishCreate();
}

TfMsgDlg::~TfMsgDlg() {
  // Clears the global only if it names this dialog, so destroying another instance leaves it
  // alone.
  if (fMsgDlg == this) fMsgDlg = nullptr;
}

TDButton* TfMsgDlg::MakeButton(const std::string& Name, const std::string& Caption) {
  auto* b = new TDButton(Name, Caption, this);
  Watch(b);
  return b;
}

TDLabel* TfMsgDlg::MakeLabel(const std::string& Name, const std::string& Caption, bool Right) {
  auto* l = new TDLabel(Name, Translate(Caption), this);
  l->SetBevelOuter(bvNone);
  l->SetTransparent(true);
  l->SetAlignment(Right ? taRightJustify : taLeftJustify);
  Watch(l);
  return l;
}

// Mouse moves over a child go to the child, not to the form, and without tracking they arrive only
// while a button is held. The filter lets eventFilter see them, and the Shift key while a child
// has the focus.
void TfMsgDlg::Watch(QWidget* Widget) {
  Widget->setMouseTracking(true);
  Widget->installEventFilter(this);
}

void TfMsgDlg::BuildComponents() {
  // Positions are given unscaled and converted here, so the whole layout follows the screen's DPI.
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  setMouseTracking(true);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  at(Bevel1, 8, 4, 145, 93);
  Watch(Bevel1);
  LabelMessage = MakeLabel("LabelMessage", "Message", false);
  LabelMessage->SetAlignment(taCenter);
  LabelMessage->SetFontShadow(1);
  at(LabelMessage, 16, 7, 129, 19);
  ButtonLeft = MakeButton("ButtonLeft", "Left");
  ButtonLeft->Tag = 0;
  ButtonLeft->OnClick = [this](TDButton*) { ButtonLeftClick(0); };
  at(ButtonLeft, 16, 32, 19, 19);
  EditIndex = new TDEdit("EditIndex", this);
  at(EditIndex, 40, 32, 37, 21);
  Watch(EditIndex);
  connect(EditIndex, &QLineEdit::textChanged, this, [this] { EditIndexChange(); });
  LabelX = new QLabel("/", this);
  at(LabelX, 102, 35, 5, 13);
  Watch(LabelX);
  PanelCount = new TDEdit("PanelCount", this);
  PanelCount->setReadOnly(true);
  PanelCount->setFocusPolicy(Qt::NoFocus);
  at(PanelCount, 112, 32, 33, 21);
  Watch(PanelCount);
  ButtonRight = MakeButton("ButtonRight", "Right");
  ButtonRight->Tag = 1;
  ButtonRight->OnClick = [this](TDButton*) { ButtonLeftClick(1); };
  at(ButtonRight, 80, 32, 19, 19);
  ButtonExit = MakeButton("ButtonExit", "&Close Program");
  ButtonExit->OnClick = [this](TDButton*) { ButtonExitClick(); };
  at(ButtonExit, 16, 64, 129, 23);
  Image = new QLabel(this);
  at(Image, 160, 8, 32, 32);
  Watch(Image);
  LabelTimeLeft = MakeLabel("LabelTimeLeft", "Time to Close:", false);
  at(LabelTimeLeft, 200, 8, 73, 17);
  PanelTimeLeft = MakeLabel("PanelTimeLeft", "", true);
  at(PanelTimeLeft, 200, 24, 73, 17);
  LabelCreated = MakeLabel("LabelCreated", "Created:", false);
  at(LabelCreated, 280, 8, 153, 17);
  PanelCreated = MakeLabel("PanelCreated", "", true);
  at(PanelCreated, 280, 24, 153, 17);
  MemoMsg = new QTextEdit(this);
  MemoMsg->setReadOnly(true);
  MemoMsg->setAcceptRichText(false);
  MemoMsg->setLineWrapMode(QTextEdit::WidgetWidth);
  at(MemoMsg, 160, 48, 273, 45);
  Watch(MemoMsg);
  // A QTextEdit gets its mouse events on the viewport, so watching the widget alone would miss
  // movement over the text.
  Watch(MemoMsg->viewport());
  // It has no click handler: AnswerGiven reads its down state when an answer button is clicked.
  ButtonAll = MakeButton("ButtonAll", "&Use Answer for All");
  ButtonAll->SetAutoChange(true);
  at(ButtonAll, 8, 103, 145, 23);
  Timer1 = new QTimer(this);
  // A QTimer, not a framework timer: the dialog may be opened from inside a framework timer's
  // handler, whose idle pass does not run again until the handler returns.
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  setFixedSize(ScaleToDPI(439), ScaleToDPI(135));
}

// FButtons can hold more buttons than the shown message has, left hidden from an earlier page;
// only the first FButtonsShown count.
std::vector<TDButton*> TfMsgDlg::AnswerButtons() const {
  return {FButtons.begin(), FButtons.begin() + FButtonsShown};
}

bool TfMsgDlg::AllDown() const { return ButtonAll->Down(); }
void TfMsgDlg::SetAllDown(bool Down) { ButtonAll->SetDown(Down); }

// Creates the missing buttons up to N and otherwise reuses them; the list does not shrink. A
// button's Tag is its position, which ButtonClick stores as the answer.
TDButton* TfMsgDlg::AnswerButton(int N) {
  while (int(FButtons.size()) <= N) {
    const int tag = int(FButtons.size());
    TDButton* b = MakeButton("Button" + std::to_string(tag), "");
    b->Tag = tag;
    b->OnClick = [this](TDButton* Sender) { ButtonClick(Sender->Tag); };
    FButtons.push_back(b);
  }
  return FButtons[std::size_t(N)];
}

// Fills the page first and measures afterwards: the header must be arranged before its right edge
// is read for the width, and width and height must be settled before the buttons are placed at the
// bottom right. It does not restart the countdown.
void TfMsgDlg::ShowPage(int Index) {
  // An empty history gives index 0, for which MessageAt returns nullptr, so nothing is laid out.
  FIndex = std::clamp(Index, 0, std::max(0, MessageCount() - 1));
  const TIgnore* m = MessageAt(FIndex);
  if (m == nullptr) return;
  // setText fires textChanged; the flag keeps EditIndexChange from calling back into ShowPage.
  FUpdating = true;
  EditIndex->setText(QString::number(FIndex + 1));
  FUpdating = false;
  PanelCount->setText(QString::number(MessageCount()));
  std::string created;
  if (!RegionalDateTimeToStr(m->Created, created)) created.clear();
  // Must come before ArrangeHeader, which measures this caption.
  PanelCreated->SetCaption(created);
  ArrangeHeader(*m);
  setWindowTitle(QString::fromUtf8(Translate(MessageLevelNames[m->Level])));
  Image->setPixmap(LevelIcon(m->Level, Image->width(), devicePixelRatio()));

  const int border = FormBorder();
  const QFontMetrics fm(MemoMsg->font());
  // What the text widget adds around its text: frame, document margin, cursor.
  const int pad = 2 * MemoMsg->frameWidth() + int(2 * MemoMsg->document()->documentMargin() + 0.5) + 2;
  const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const int frameW = std::max(0, frameGeometry().width() - width());
  const int frameH = std::max(0, frameGeometry().height() - height());
  const int maxW = work.width() - 2 * frameW;

  // Width: the widest line of the text, the time panels, the answer buttons.
  const TShownText shown = MakeShownText(*m->Text, *m->Args);
  ShowText(shown);
  // QRect::right() is the last pixel inside, hence the 1.
  int w = PanelCreated->geometry().right() + 1 + border;
  const std::u16string& text = shown.Text;
  QFont boldFont = MemoMsg->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);  // a line with an argument is measured as if all bold
  int lines = 1;
  std::size_t start = 0;
  for (;;) {
    // Without a further line feed find returns npos, and min turns that into the end of the text,
    // which also ends the loop.
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    const std::size_t length = end - start;
    // True if the argument overlaps the line, both taken as half-open ranges; an argument
    // containing line feeds therefore counts for several lines.
    const bool hasArg = std::any_of(shown.Spans.begin(), shown.Spans.end(), [&](const TShownText::TArgSpan& a) {
      return a.Start < int(end) && a.Start + a.Length > int(start);
    });
    const QString line = QString::fromUtf16(text.data() + start, qsizetype(length));
    const int lineW = length > std::size_t(MaxLineUnits) ? maxW
                      : hasArg                           ? bold.horizontalAdvance(line)
                                                         : fm.horizontalAdvance(line);
    w = std::max(w, lineW + pad + border + MemoMsg->x());
    if (end == text.size()) break;
    start = end + 1;
    ++lines;
  }
  ++lines;

  const TCaptions& captions = *m->Buttons;
  const bool unanswered = m->Answer < 0;
  FButtonsShown = int(captions.size());
  std::vector<int> widths;
  int b = 0;
  for (int n = 0; n < FButtonsShown; ++n) {
    TDButton* button = AnswerButton(n);
    const std::string& caption = captions[std::size_t(n)];
    button->SetCaption(Translate(caption));
    const int textW = button->fontMetrics().horizontalAdvance(QString::fromUtf8(DelAmpersands(Translate(caption))));
    // Text width plus 10, kept between 81 and 300, all scaled: at scale 1 a text of 60 gives 81,
    // one of 120 gives 130 and one of 400 gives 300.
    const int bw = std::min(ScaleToDPI(MaxButtonWidth96), std::max(ScaleToDPI(81), textW + ScaleToDPI(10)));
    widths.push_back(bw);
    b += bw + border;
    // The first button is the default and the last one the cancel button; a single button is both.
    button->SetDefault(n == 0);
    button->SetCancel(n == FButtonsShown - 1);
    // An answered message shows its choice pressed and its buttons disabled, so paging back cannot
    // change it. While unanswered, Answer is -1 and matches no button.
    button->SetDown(n == m->Answer);
    button->SetEnabled(unanswered);
    button->show();
    setTabOrder(n == 0 ? static_cast<QWidget*>(ButtonAll) : FButtons[std::size_t(n - 1)], button);
  }
  for (std::size_t n = std::size_t(FButtonsShown); n < FButtons.size(); ++n) FButtons[n]->hide();
  w = std::max(w, MemoMsg->x() + b);

  const int lineH = fm.lineSpacing();
  // At least three rows are shown, so short messages keep a steady height.
  int h = std::max(lines, 3) * lineH + pad;
  // At least 1, so that a very low screen cannot give a zero or negative height.
  const int maxLines = std::max(1, (work.height() - 2 * frameH - 128) / lineH);
  if (h > maxLines * lineH + pad) {
    h = maxLines * lineH + pad;
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    w += 20;
  } else {
    // lines counts line feeds only, so a long line that wraps may still need the bar.
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  w = std::min(w, maxW);
  MemoMsg->setGeometry(MemoMsg->x(), MemoMsg->y(), w - MemoMsg->x() - border, h);

  const int top = MemoMsg->y() + h + border;
  setFixedSize(w, top + ScaleToDPI(23) + border);
  ButtonAll->move(ButtonAll->x(), top);
  ButtonAll->SetDown(m->ForAll != 0);
  ButtonAll->SetEnabled(unanswered);
  // b holds one border after each button, which leaves a margin at the right edge. Two buttons of
  // 81 with a border of 8 make b 178; at a width of 439 they start at 261 and 350, and the second
  // ends at 431.
  int x = w - b;
  for (int n = 0; n < FButtonsShown; ++n) {
    FButtons[std::size_t(n)]->setGeometry(x, top, widths[std::size_t(n)], ScaleToDPI(23));
    x += widths[std::size_t(n)] + border;
  }
  ButtonLeft->SetEnabled(FIndex > 0);
  ButtonRight->SetEnabled(FIndex + 1 < MessageCount());
  UpdateTimeLeft();
}

// The time and creation columns are as wide as their label or the widest value they will show
// needs, and never narrower than the form's own layout: translations and fonts differ.
void TfMsgDlg::ArrangeHeader(const TIgnore& Message) {
  // The full time is measured, not the time left, so the column keeps its width while the
  // countdown runs.
  const int timeW = std::max({ScaleToDPI(73), LabelWidthFor(*LabelTimeLeft, LabelTimeLeft->Caption()),
                              LabelWidthFor(*PanelTimeLeft, TimeLeftText(std::int64_t(Message.TimeToClose) * 1000))});
  const int createdW = std::max({ScaleToDPI(153), LabelWidthFor(*LabelCreated, LabelCreated->Caption()),
                                 LabelWidthFor(*PanelCreated, PanelCreated->Caption())});
  const int timeX = LabelTimeLeft->x();
  // With the narrowest time column, unscaled, this gives 200 + 73 + 7 = 280, the position
  // BuildComponents set.
  const int createdX = timeX + timeW + ScaleToDPI(7);
  LabelTimeLeft->setGeometry(timeX, LabelTimeLeft->y(), timeW, LabelTimeLeft->height());
  PanelTimeLeft->setGeometry(timeX, PanelTimeLeft->y(), timeW, PanelTimeLeft->height());
  LabelCreated->setGeometry(createdX, LabelCreated->y(), createdW, LabelCreated->height());
  PanelCreated->setGeometry(createdX, PanelCreated->y(), createdW, PanelCreated->height());
}

void TfMsgDlg::ShowText(const TShownText& shown) {
  MemoMsg->setUpdatesEnabled(false);
  MemoMsg->clear();
  QTextCursor cursor(MemoMsg->document());
  // A line feed becomes a block break, which takes one position like the character it replaces, so
  // the spans still fit the document.
  cursor.insertText(QString::fromStdU16String(shown.Text));
  for (const auto& span : shown.Spans) {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    const std::uint32_t rgb = ColorToRGB(ArgumentColor(span.Arg));
    format.setForeground(QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)));
    // The first call drops the selection at the start of the argument, the second extends it to
    // the end; the format is merged into that selection only.
    cursor.setPosition(span.Start);
    cursor.setPosition(span.Start + span.Length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  }
  MemoMsg->moveCursor(QTextCursor::Start);
  MemoMsg->setUpdatesEnabled(true);
}

void TfMsgDlg::UpdateTimeLeft() {
  const TIgnore* m = MessageAt(FIndex);
  if (m == nullptr || m->TimeToClose == 0) {
    PanelTimeLeft->SetCaption("");
    return;
  }
  // The 1 makes the label start below the full time: 15 seconds with none elapsed leave 14999 ms
  // and show 0:14. At exactly 15 seconds the value is -1 and shows 0:00.
  const std::int64_t left =
      std::int64_t(m->TimeToClose) * 1000 - std::int64_t(TickDiff64(CountdownNow, CountdownStart)) - 1;
  PanelTimeLeft->SetCaption(TimeLeftText(left));
}

void TfMsgDlg::Timer1Timer() {
  CountdownNow = MsgDlgTicks();
  UpdateTimeLeft();
  const TIgnore* m = MessageAt(FIndex);
  // Strictly less: a 15 second message closes at the first tick more than 15000 ms after the
  // start. The limit is that of the page shown, while the start is shared by all pages. Closing
  // this way leaves the message unanswered.
  if (m != nullptr && m->TimeToClose != 0 && CountdownStart + m->TimeToClose * 1000ull < CountdownNow) CloseDialog();
}

// Resets the clock values but does not start the timer, so a countdown that StopCountdown ended
// stays ended.
void TfMsgDlg::RestartCountdown() {
  CountdownNow = MsgDlgTicks();
  CountdownStart = CountdownNow;
  UpdateTimeLeft();
}

// Only the timer stops and the record keeps its time; the next Run starts the timer again.
void TfMsgDlg::StopCountdown() { Timer1->stop(); }

void TfMsgDlg::ButtonLeftClick(int Tag) {
  if (Tag == 1) {
    if (FIndex + 1 < MessageCount()) ShowPage(FIndex + 1);
  } else if (FIndex > 0) {
    ShowPage(FIndex - 1);
  }
}

void TfMsgDlg::EditIndexChange() {
  if (FUpdating || MessageCount() == 0) return;
  TParserMessages messages;  // an unreadable number is no report: it keeps the page
  const int n = StrToValI(EditIndex->text().toStdString(), true, 1, FIndex + 1, MessageCount(), 1, &messages);
  // The box counts from 1, the history from 0. The page is left alone when the number names the
  // current one, so the text is not rewritten during typing.
  if (n - 1 != FIndex) ShowPage(n - 1);
}

void TfMsgDlg::ButtonClick(int Tag) {
  TIgnore* m = MessageAt(FIndex);
  // The first answer stands; a further click on an answered message does nothing.
  if (m == nullptr || m->Answer >= 0) return;
  m->Answer = Tag;
  AnswerGiven();
}

void TfMsgDlg::AnswerGiven() {
  TIgnore* m = MessageAt(FIndex);
  if (ButtonAll->Down()) {
    // Both the record and the global mode get the value: 2 with Shift held, when the button reads
    // "Never Show", else 1. Of the functions here only DoneMsgDlg sets the mode back to 0.
    m->ForAll = ForAllMode = FShiftDown ? 2 : 1;
    ForAllAnswers.push_back(FIndex);
  } else {
    m->ForAll = 0;
  }
  // An answered message no longer closes the dialog when it is paged to later.
  m->TimeToClose = 0;
  // Goes on to the oldest message still unanswered, including those whose countdown ran out in an
  // earlier run. The dialog closes only when none is left.
  for (int i = 0; i < MessageCount(); ++i) {
    if (MessageAt(i)->Answer < 0) {
      ShowPage(i);
      return;
    }
  }
  CloseDialog();
}

void TfMsgDlg::ButtonExitClick() {
  if (MsgDlgMainForm.isNull() || FShiftDown) std::_Exit(1);  // "Terminate": no clean-up at all
  CloseDialog();
  // Queued, so the main form closes after this click handler has returned. If the form is
  // destroyed before that, Qt drops the call.
  QMetaObject::invokeMethod(MsgDlgMainForm.data(), &QWidget::close, Qt::QueuedConnection);
}

void TfMsgDlg::SetShift(bool Down) {
  // Key repeat sends further presses, and one press can arrive both through the filter and at the
  // form itself; only a real change sets the captions.
  if (Down == FShiftDown) return;
  FShiftDown = Down;
  ButtonAll->SetCaption(Translate(Down ? "Never Show" : "&Use Answer for All"));
  ButtonExit->SetCaption(Translate(Down ? "Terminate" : "&Close Program"));
}

void TfMsgDlg::Run() {
  PanelCount->setText(QString::number(MessageCount()));
  // Set before ShowPage, whose UpdateTimeLeft already reads both values.
  CountdownStart = CountdownNow = MsgDlgTicks();
  // Shift may have been released while the dialog was hidden, so the state from the last run is
  // not kept.
  SetShift(false);
  ShowPage(MessageCount() - 1);
  FRunning = true;
  Timer1->start();
  // Comes after ShowPage, which sets the size to be centred.
  CenterForm();
  if (AnswerProvider) {
    show();
    if (FButtonsShown > 0 && FButtons[0]->Enabled()) FButtons[0]->setFocus();
    AnswerProvider(*this);
    // The provider's clicks may already have closed the dialog through AnswerGiven.
    if (FRunning) CloseDialog();
    return;
  }
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  if (FButtonsShown > 0 && FButtons[0]->Enabled()) FButtons[0]->setFocus();
  const TQuitWatch quit;
  QEventLoop loop;
  // Lets CloseDialog end the loop. It must be cleared once exec returns, because the loop is a
  // local of this call.
  FLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  FLoop = nullptr;
  // Both tests are needed: a loop ended from outside leaves FRunning set, whereas a quit request
  // that closes the windows clears it through closeEvent and is known only to the watch.
  if (FRunning || quit.Seen()) {  // ended by a request to quit, not by the dialog
    CloseDialog();
    ModalLoopEndedByQuit();
  }
}

// May be called repeatedly, as Run does after a quit. FRunning is cleared before the loop ends,
// since Run reads it to tell how the loop ended. With a provider there is no loop to quit.
void TfMsgDlg::CloseDialog() {
  FRunning = false;
  Timer1->stop();
  hide();
  if (FLoop != nullptr) FLoop->quit();
}

bool TfMsgDlg::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseMove:
      RestartCountdown();
      break;
    case QEvent::MouseButtonPress:
      // The press arrives at the label, so it is recognised here by the watched object.
      if (Watched == LabelTimeLeft || Watched == PanelTimeLeft) StopCountdown();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Shift) SetShift(Event->type() == QEvent::KeyPress);
      break;
    default:
      break;
  }
  // The cases above only observe; whether the event goes on to the widget is left to the base
  // class.
  return TDForm::eventFilter(Watched, Event);
}

// Movement over the form's bare area does not pass the filter, which is installed on the children
// only.
void TfMsgDlg::mouseMoveEvent(QMouseEvent* Event) {
  RestartCountdown();
  TDForm::mouseMoveEvent(Event);
}

void TfMsgDlg::mousePressEvent(QMouseEvent* Event) {
  // A click on the dialog itself: this message no longer closes it.
  if (TIgnore* m = MessageAt(FIndex)) m->TimeToClose = 0;
  UpdateTimeLeft();
  TDForm::mousePressEvent(Event);
}

// Reached by the title bar's close button and by a request to quit. The message keeps its answer,
// or the lack of one.
void TfMsgDlg::closeEvent(QCloseEvent* Event) {
  CloseDialog();
  Event->accept();
}

void TfMsgDlg::hideEvent(QHideEvent* Event) {
  // Also stops the ticks when the dialog is hidden by something other than CloseDialog.
  Timer1->stop();
  TDForm::hideEvent(Event);
}

void TfMsgDlg::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Shift) SetShift(true);
  // Closes without choosing a button, so an unanswered message stays at -1; returning here keeps
  // the key from the base class.
  if (Event->key() == Qt::Key_Escape) {
    CloseDialog();
    return;
  }
  TDForm::keyPressEvent(Event);
}

void TfMsgDlg::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Shift) SetShift(false);
  TDForm::keyReleaseEvent(Event);
}
