/*
 * Derives number settings from a QLocale and converts dates and times between day counts and the
 * locale's texts. One shared state holds the settings and the locale side by side; the first use
 * fills it from the system locale, and the setters replace its contents. Writing goes from the day
 * count through QDateTime to text, while reading tries a list of formats until one fits. The state
 * has no lock, so changing it while another thread reads it is a data race.
 */
#include "platform/pLocale.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

// Reads a leading decimal number of a grouping field; nullopt when the field holds none.
std::optional<int> FieldNumber(std::string_view Field) {
  std::size_t i = 0;
  while (i < Field.size() && (Field[i] == ' ' || Field[i] == '\t')) ++i;
  if (i == Field.size() || Field[i] < '0' || Field[i] > '9') return std::nullopt;
  int value = 0;
  for (; i < Field.size() && Field[i] >= '0' && Field[i] <= '9'; ++i) {
    value = value * 10 + (Field[i] - '0');
    // Stops long before an int could overflow: 1000 is accepted, 1001 counts as no number and the
    // caller's default applies. Text after the digits is ignored, so "3x" reads as 3.
    if (value > 1000) return std::nullopt;
  }
  return value;
}

// For "3;0", index 0 gives "3" and index 1 gives "0". A missing field and an empty one both come
// back empty. The result points into the caller's text and must not outlive it.
std::string_view GroupingField(std::string_view Grouping, int Index) {
  for (int i = 0; i < Index; ++i) {
    std::size_t semicolon = Grouping.find(';');
    if (semicolon == std::string_view::npos) return {};
    Grouping.remove_prefix(semicolon + 1);
  }
  return Grouping.substr(0, Grouping.find(';'));
}

std::string ToUtf8(const QString& Text) { return Text.toUtf8().toStdString(); }

QLocale LocaleByName(const std::string& Name) {
  // The C locale groups no digits, as localeconv() says; Qt's system locale would.
  if (Name.empty()) return QLocale::system().name() == QLatin1String("C") ? QLocale::c() : QLocale::system();
  if (Name == "C" || Name == "POSIX") return QLocale::c();
  return QLocale(QString::fromStdString(Name));
}

// The time format with seconds, without the zone name that long formats carry.
QString TimeFormatWithSeconds(const QLocale& Locale) {
  const QString long_ = Locale.timeFormat(QLocale::LongFormat);
  QString format;
  bool quoted = false;
  for (QChar c : long_) {
    // Only a t outside quotes is a zone name; quoted text is copied whole. "h:mm:ss AP t" becomes
    // "h:mm:ss AP", with simplified() removing the blank left at the end.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || c != QLatin1Char('t')) format += c;
  }
  return format.simplified();
}

// Short date formats of some locales write two-digit years; dates here always show four, so
// that what is shown reads back as the same day.
QString FourDigitYears(QString Format) {
  // The test comes first because the replacement would also double an existing "yyyy" to eight
  // letters.
  if (!Format.contains(QLatin1String("yyyy"))) Format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return Format;
}

struct TState {
  TRegionalSettings Settings;
  QLocale Locale;
};

// A static inside a function is built on the first call, so the system locale is not read at
// program start.
TState& State() {
  static TState state{ReadRegionalSettings(""), LocaleByName("")};
  return state;
}

const QDate BaseDate(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Whole days count from the base date; the fraction, taken without its sign, is the time.
bool ToQDateTime(TDateTime Value, QDateTime& Result) {
  // NaN and infinity must go before the casts below; the limit is about 8200 years either side of
  // the base date.
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return false;
  double days = std::trunc(Value);
  // 2.75 is 1 January 1900, 18:00; -1.25 is 29 December 1899, 06:00, because the sign belongs to
  // the day alone.
  double ms = std::round(std::fabs(Value - days) * MsPerDay);
  // Rounding can reach a full day, which QTime cannot hold; the time then stays at 23:59:59.999 of
  // the same day.
  if (ms >= MsPerDay) ms = MsPerDay - 1;
  QDate date = BaseDate.addDays(static_cast<qint64>(days));
  if (!date.isValid()) return false;
  Result = QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
  return true;
}

// Two-digit years above 29 are of the 1900s, the others of the 2000s.
QDate WithCentury(const QDate& Date, const QString& Format) {
  if (Format.contains(QLatin1String("yyyy")) || !Format.contains(QLatin1String("yy"))) return Date;
  // Only the last two digits count, whatever century Qt chose: 29 gives 2029 and 30 gives 1930.
  const int year = Date.year() % 100;
  return QDate(year > 29 ? 1900 + year : 2000 + year, Date.month(), Date.day());
}

TDateTime FromQDate(const QDate& Date) { return static_cast<double>(BaseDate.daysTo(Date)); }
TDateTime FromQTime(const QTime& Time) { return Time.msecsSinceStartOfDay() / MsPerDay; }

}  // namespace

int TRegionalSettings::IntegerGrouping() const {
  // An empty Grouping gives 3, but "0" gives 0.
  return FieldNumber(GroupingField(Grouping, 0)).value_or(3);
}

int TRegionalSettings::FractionGrouping() const {
  return FieldNumber(GroupingField(Grouping, 1)).value_or(0);
}

int TRegionalSettings::NegativeFormat() const { return FieldNumber(NegativeNumberFormat).value_or(1); }

TRegionalSettings ReadRegionalSettings(const std::string& LocaleName) {
  const QLocale locale = LocaleByName(LocaleName);
  TRegionalSettings s;
  auto take = [](std::string& Field, const QString& Value) {
    // An empty value from Qt leaves the default of the struct in place.
    if (!Value.isEmpty()) Field = ToUtf8(Value);
  };
  take(s.DecimalSeparator, locale.decimalPoint());
  take(s.ThousandSeparator, locale.groupSeparator());
  take(s.NegativeSign, locale.negativeSign());

  // Qt has no grouping text: the size of the last group of a long number is the grouping.
  const QString grouped = locale.toString(Q_INT64_C(1234567890));
  const QString group = locale.groupSeparator();
  const qsizetype last = group.isEmpty() ? -1 : grouped.lastIndexOf(group);
  // "1,234,567,890" has 13 characters and its last comma at 9, so 13 - 9 - 1 = 3 gives "3;0". A
  // locale that prints no separators here keeps "0".
  if (last >= 0) s.Grouping = std::to_string(grouped.size() - last - group.size()) + ";0";

  const QString negative = locale.toString(-1);
  const QString sign = locale.negativeSign();
  // Every text starts with an empty sign, so without this test an empty one would match below.
  // "-1" gives 1, "- 1" gives 2, "1-" gives 3 and "1 -" gives 4.
  if (!sign.isEmpty()) {
    if (negative.startsWith(QLatin1Char('(')))
      s.NegativeNumberFormat = "0";
    else if (negative.startsWith(sign))
      s.NegativeNumberFormat = negative.mid(sign.size()).startsWith(QLatin1Char(' ')) ? "2" : "1";
    else if (negative.endsWith(sign))
      s.NegativeNumberFormat = negative.chopped(sign.size()).endsWith(QLatin1Char(' ')) ? "4" : "3";
  }
  // Compares with the locale's own zero, which need not be the ASCII digit.
  if (locale.toString(0.5, 'f', 1).startsWith(locale.zeroDigit())) s.LeadingZero = "1";

  // The list separator is the one that cannot be mistaken for the decimal separator.
  s.ListSeparator = s.DecimalSeparator == "," ? ";" : ",";

  // The one character between the hours and the minutes; formats like "HH 'h' mm" have none.
  const QString time = locale.timeFormat(QLocale::ShortFormat);
  bool quoted = false;
  // The bound keeps time[i + 2] inside the text. In "HH:mm" the first H is skipped because another
  // follows; the second finds ":" before the m.
  for (qsizetype i = 0; i + 2 < time.size(); ++i) {
    if (time[i] == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || (time[i] != QLatin1Char('h') && time[i] != QLatin1Char('H'))) continue;
    const QChar separator = time[i + 1];
    if (separator == time[i]) continue;
    if (time[i + 2] == QLatin1Char('m') && !separator.isLetterOrNumber() && !separator.isSpace() &&
        separator != QLatin1Char('\''))
      s.TimeSeparator = ToUtf8(QString(separator));
    // The first run of hour letters decides; when nothing suitable follows it, the default ":"
    // stays.
    break;
  }
  return s;
}

// The reference is to the shared state, so one kept by a caller shows later changes too.
const TRegionalSettings& RegionalSettings() { return State().Settings; }

void SetRegionalSettings(const TRegionalSettings& Settings) { State().Settings = Settings; }

void UseRegionalLocale(const std::string& LocaleName) {
  // Both halves are set from the same name; changing one alone would mix the number style of one
  // locale with the dates of another.
  State().Settings = ReadRegionalSettings(LocaleName);
  State().Locale = LocaleByName(LocaleName);
}

bool IsNoBreakSpace(std::string_view Separator) {
  return Separator == "\xC2\xA0" || Separator == "\xE2\x80\xAF" || Separator == "\xA0";
}

bool RegionalDateToStr(TDateTime Date, std::string& Text) {
  QDateTime value;
  if (!ToQDateTime(Date, value)) return false;
  const QLocale& locale = State().Locale;
  Text = ToUtf8(locale.toString(value.date(), FourDigitYears(locale.dateFormat(QLocale::ShortFormat))));
  return !Text.empty();
}

bool RegionalTimeToStr(TDateTime Time, std::string& Text) {
  QDateTime value;
  if (!ToQDateTime(Time, value)) return false;
  const QLocale& locale = State().Locale;
  Text = ToUtf8(locale.toString(value.time(), TimeFormatWithSeconds(locale)));
  return !Text.empty();
}

bool RegionalDateTimeToStr(TDateTime DateTime, std::string& Text) {
  std::string date;
  std::string time;
  // Works on local strings, so Text changes only when both parts succeed.
  if (!RegionalDateToStr(DateTime, date) || !RegionalTimeToStr(DateTime, time)) return false;
  Text = date + " " + time;
  return true;
}

bool RegionalStrToTime(const std::string& Text, TDateTime& Time) {
  const QLocale& locale = State().Locale;
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())).trimmed();
  // The text has to match a format as a whole, so "18:00" fails one with seconds and is read by
  // the short one, giving 0.75.
  for (const QString& format : {TimeFormatWithSeconds(locale), locale.timeFormat(QLocale::ShortFormat)}) {
    QTime time = locale.toTime(text, format);
    if (time.isValid()) {
      Time = FromQTime(time);
      return true;
    }
  }
  return false;
}

bool RegionalStrToDateTime(const std::string& Text, TDateTime& DateTime) {
  const QLocale& locale = State().Locale;
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())).trimmed();
  const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
  // The four-digit form goes first; the short format as the locale has it then takes two-digit
  // years, which WithCentury completes.
  const QStringList dateFormats{FourDigitYears(shortFormat), shortFormat,
                                locale.dateFormat(QLocale::LongFormat)};
  const QStringList timeFormats{TimeFormatWithSeconds(locale), locale.timeFormat(QLocale::ShortFormat)};
  for (const QString& dateFormat : dateFormats) {
    // A text that also holds a time does not match the date format alone and goes on to the
    // combined formats below.
    QDate date = locale.toDate(text, dateFormat);
    if (date.isValid()) {
      DateTime = FromQDate(WithCentury(date, dateFormat));
      return true;
    }
    for (const QString& timeFormat : timeFormats) {
      // The single blank matches what RegionalDateTimeToStr puts between date and time.
      QDateTime value = locale.toDateTime(text, dateFormat + QLatin1Char(' ') + timeFormat);
      if (value.isValid()) {
        DateTime = FromQDate(WithCentury(value.date(), dateFormat)) + FromQTime(value.time());
        return true;
      }
    }
  }
  // A time alone gives a value below 1, with day 0; if this fails too, DateTime keeps its old
  // value.
  return RegionalStrToTime(Text, DateTime);
}
