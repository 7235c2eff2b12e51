/*
 * Checks how a TDictionary turns English interface texts into the chosen language, from the CSV
 * files on disk to the finished string. The file tests put their files into a temporary program
 * folder first, then build the dictionary and call SetLanguage; the first Translate after that
 * reads the files. A text is replaced when keys cover it, and otherwise comes back as it was or
 * goes to the online hook. Leaving a language that was read, or destroying its dictionary, writes
 * a per-user copy, so the folder object is declared before the dictionary and outlives it. The
 * last tests use the global Dictionary, which they create and free themselves.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/uTranslate.h"
#include "LangTestSupport.h"
#include "lang/uDictionary.h"

namespace {

// The saved per-user copies begin with this mark, while the string from DictionaryText does not,
// so it is joined to the expected text only where a file is read back.
const std::string BOM = "\xEF\xBB\xBF";

// A program folder with Czech as the only language and Rows as its dictionary file.
struct CzechFolders : LangFolders {
  // The single row gives Czech the index 0, which is why the tests call SetLanguage(0). The
  // dictionary file is found by the language's name, "Czech.csv", and not by its code "cs".
  explicit CzechFolders(const std::string& Rows) {
    Put("Languages/Codes.csv", "cs,Czech\r\n");
    Put("Czech.csv", Rows);
  }
};

}  // namespace

// --- Covering ---------------------------------------------------------------------------

struct CoverCase {
  const char* Rows;  // the dictionary file
  // May hold a "&" for the access key and a trailing "...". Keys are written without them: "&Open
  // File..." is covered by "Open" and "File".
  const char* Text;
  // Equal to Text when the covering fails, with the "&" still in place ("&Unknown..."). A covered
  // text loses its "&", as "&x" becoming "x" shows.
  const char* Expected;
};

// A text is translated whole or not at all: with a key for "Open" alone, "Open x" stays English
// instead of turning into a mixture. Where several keys fit, the longest is wanted, so "Open File"
// gives "Otevřít soubor" and not the two single words. The replacement takes the spelling of the
// dictionary, whatever the case of the text: "oPeN" gives "OTEVŘÍT".
TEST(Translate, CoversTextsWithKeysAtWordBoundaries) {
  const CoverCase cases[] = {
      {"Open;Otevřít\nFile;Soubor", "&Open File...", "Otevřít Soubor..."},
      {"Open;Otevřít", "Open:", "Otevřít:"},
      {"Open;Otevřít\nFile;Soubor\nOpen File;Otevřít soubor", "Open File", "Otevřít soubor"},
      // "Open File" fits first but a letter follows it; the last character need not be covered.
      {"Open File;Otevřít soubor\nOpen;Otevřít", "&Open Files", "Open Files"},
      {"Open;Otevřít", "Opened", "Opened"},
      {"Open;Otevřít\nEd;Ed", "Opened", "Opened"},
      {"open;otevřít", "OPEN", "otevřít"},
      {"OPEN;OTEVŘÍT", "oPeN", "OTEVŘÍT"},
      {"Wait;Čekej", "Wait...", "Čekej..."},
      {"Wait;Čekej", "Wait......", "Wait......"},
      {"Wait;Čekej\n...;…", "Wait......", "Čekej...…"},
      {"Wait;Čekej", "&Unknown...", "&Unknown..."},
      {"Wait;Čekej", "...", "..."},
      {"Wait;Čekej", "", ""},
      {"Wait;Čekej", "x", "x"},
      {"Wait;Čekej", "&x", "x"},
      {"Save & Exit;Uložit a konec", "Save && Exit", "Uložit a konec"},
      // Digits and punctuation are boundaries; a digit on its own is not covered.
      {"File;Soubor", "File2", "Soubor2"},
      {"File;Soubor", "File 1", "File 1"},
      {"File;Soubor\n1;1", "File 12", "Soubor 12"},
      // A letter, "_" or a byte of a non-ASCII character next to a key is no boundary.
      {"File;Soubor", "File_", "File_"},
      {"File;Soubor", "Fileé", "Fileé"},
      {"File;Soubor\né;é", "éFile", "éFile"},
      // A "/" before a key keeps it, after a key it does not.
      {"x/;x/\nFile;Soubor", "x/File", "x/File"},
      {"x-;x-\nFile;Soubor", "x-File", "x-Soubor"},
      {"File;Soubor\n/;/", "File/", "Soubor/"},
      // One blank is skipped; two need a key holding a blank.
      {"Open;Otevřít\nFile;Soubor", "Open  File", "Open  File"},
      {"Open;Otevřít\nFile;Soubor\n\" \";\" \"", "Open  File", "Otevřít  Soubor"},
      {"Open;Otevřít\nFile;Soubor", " Open", " Otevřít"},
      {"Open;Otevřít", "Open x", "Open x"},
      // Inserted text is not scanned again.
      {"a;b b\nb;c", "a b", "b b c"},
      // Placeholders are covered like any key.
      {"File %1 not found;Soubor %1 nebyl nalezen", "File %1 not found.", "Soubor %1 nebyl nalezen."},
      // Bad keys: an empty key never fits and never stalls the scan; a blank is an ordinary key.
      {"\"\";X\nFile;Soubor", "File", "Soubor"},
      {"\"\";\"\"\nFile;Soubor", "File?", "Soubor?"},
      {"\"\";X", "ab", "ab"},
      {"\" \";_\nFile;Soubor", "File  File", "Soubor  Soubor"},
      // Keys that occur twice: the first read wins.
      {"File;Soubor\nFile;Spis", "File", "Soubor"},
      {"\"File;Soubor", "File", "File"},
  };
  for (const CoverCase& c : cases) {
    // A new folder and a new dictionary for each case, so that keys of one case cannot cover the
    // text of the next.
    CzechFolders folders(c.Rows);
    TDictionary dictionary;
    // Needed in each case: a new dictionary stands at "Default", where Translate hands the text
    // back unchanged and the cases that expect Czech would fail.
    dictionary.SetLanguage(0);
    EXPECT_EQ(dictionary.Translate(c.Text), c.Expected) << "rows: " << c.Rows << "\ntext: " << c.Text;
  }
}

// Two searches must agree: ReplaceKnownTexts on the sorted entries and ReplaceKnownTextsLinear,
// the plain walk that serves as the reference. The entries are added by hand, so neither a folder
// nor a language is needed.
TEST(Translate, IndexedSearchEqualsTheLinearWalkOnRandomTexts) {
  // A small alphabet with case variants, boundaries and a two-byte letter makes keys collide,
  // nest and stand next to each other often.
  const std::vector<std::string> pieces = {"a", "b", "A", "B", "ab", " ", "_", "/", "-", ".", "é", "1"};
  // The fixed seed makes a failure repeatable. The engine's numbers are laid down by the C++
  // standard, and the plain remainders below keep the texts the same with other standard libraries
  // too, which a library distribution would not promise.
  std::mt19937 random(20261215);
  // Joins 0 to maxPieces pieces. With a limit of 4 the count is random() % 5, so about one key in
  // five is empty, and duplicate keys are common too.
  auto randomText = [&](int maxPieces) {
    std::string s;
    const int count = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1));
    for (int i = 0; i < count; ++i) s += pieces[random() % pieces.size()];
    return s;
  };
  int covered = 0;
  for (int round = 0; round < 200; ++round) {
    TDictionary dictionary;
    const int entries = 1 + static_cast<int>(random() % 40);
    // The translation carries the number of its entry, so the result shows which entry was used.
    // If two equal keys were resolved differently by the two searches, "<3>" would stand against
    // "<17>" and the comparison would fail.
    for (int i = 0; i < entries; ++i) dictionary.AddEntry(randomText(4), "<" + std::to_string(i) + ">");
    // Must come after the last AddEntry and before the indexed search, which relies on the sorted
    // order.
    dictionary.SortEntries();
    for (int t = 0; t < 100; ++t) {
      const std::string text = randomText(10);
      // Both searches replace in place, so each one gets its own copy of the text.
      std::string fast = text, linear = text;
      const bool fastOk = dictionary.ReplaceKnownTexts(fast);
      const bool linearOk = dictionary.ReplaceKnownTextsLinear(linear);
      // The verdicts are compared first. The strings are compared only after a success, so what a
      // failed search leaves in its argument is not tested here.
      ASSERT_EQ(fastOk, linearOk) << "text '" << text << "'";
      if (fastOk) {
        ASSERT_EQ(fast, linear) << "text '" << text << "'";
        ++covered;
      }
    }
  }
  // Out of 200 * 100 = 20,000 texts. Without this line the test would also pass if both searches
  // refused everything.
  EXPECT_GT(covered, 1000);  // the comparison saw many successful coverings, not only failures
}

// --- Languages and files -------------------------------------------------------------------

TEST(Languages, ListNamesAndIndices) {
  // Seven rows leave four languages: the "#" row, the row without a code and the blank row are
  // dropped, so "sk" gets index 1. Codes are cut to two characters ("deutsch" to "de") and names
  // to 16 ("German language of Austria" to "German language ", with its blank). A row without a
  // name takes its code as the name.
  LangFolders folders;
  folders.Put("Languages/Codes.csv",
              "# code, name\r\n"
              "cs;Czech\r\n"
              ";Nameless\r\n"
              "sk\r\n"
              "deutsch,German language of Austria\r\n"
              "\r\n"
              "\"p\"\"l\",\"Pol\"\"ski\"\r\n");
  TDictionary dictionary;
  ASSERT_EQ(dictionary.LanguageCount(), 4);
  EXPECT_EQ(dictionary.Languages()[1].Code, "sk");
  EXPECT_EQ(dictionary.Languages()[1].Name, "sk");
  EXPECT_EQ(dictionary.Languages()[2].Code, "de");
  EXPECT_EQ(dictionary.Languages()[2].Name, "German language ");
  EXPECT_EQ(dictionary.Languages()[3].Code, "p\"");
  // The two built-in choices come first, so the language with index i stands at position i + 2 of
  // this tab-separated list; "Default" is -2 and "English" is -1.
  EXPECT_EQ(dictionary.LanguageNames(), "Default\tEnglish\tCzech\tsk\tGerman language \tPol\"ski");
  // -3 and 4 are the nearest indices outside the valid range of -2 to 3.
  EXPECT_EQ(dictionary.LanguageName(-3), "Unknown");
  EXPECT_EQ(dictionary.LanguageName(4), "Unknown");
  EXPECT_EQ(dictionary.LanguageIndex(), -2);
  EXPECT_EQ(dictionary.CurrentLanguage(), nullptr);  // "Default" is English
  dictionary.SetLanguage(3);
  ASSERT_NE(dictionary.CurrentLanguage(), nullptr);
  EXPECT_EQ(dictionary.CurrentLanguage()->Name, "Pol\"ski");
  // An index past the end is accepted and leaves no current language, rather than keeping the
  // previous one.
  dictionary.SetLanguage(4);
  EXPECT_EQ(dictionary.CurrentLanguage(), nullptr);
}

// In UTF-8 "čšx" takes five bytes, and its first two characters take four; a cut after two bytes
// would leave just "č". The name keeps 16 characters, which are 20 bytes here.
TEST(Languages, NamesAreCutByCharactersNotBytes) {
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "čšx,Čeština čeština čeština\r\n");
  TDictionary dictionary;
  ASSERT_EQ(dictionary.LanguageCount(), 1);
  EXPECT_EQ(dictionary.Languages()[0].Code, "čš");
  EXPECT_EQ(dictionary.Languages()[0].Name, "Čeština čeština ");
}

// The name becomes part of file names such as "Languages/Czech.csv", so names with "/", "\" or a
// tab and the name ".." are refused. Their rows are dropped, not repaired, and "cs" moves up to
// index 0. A tab would also split the list that LanguageNames returns.
TEST(Languages, NamesThatWouldLeaveTheFolderAreRefused) {
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "a1,../../evil\r\nb1,..\r\nc1,\"tab\there\"\r\nd1,a\\b\r\ncs,Czech\r\n");
  TDictionary dictionary;
  ASSERT_EQ(dictionary.LanguageCount(), 1);
  EXPECT_EQ(dictionary.Languages()[0].Name, "Czech");
}

TEST(Languages, DamagedListsLoadWithoutHarm) {
  LangFolders folders;
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "l" + std::to_string(i) + ",Language " + std::to_string(i) + "\n";
  // A name that runs through the 256 byte values, with the zero byte, quote, line ends and broken
  // UTF-8 among them.
  std::string binary = "cs,Cz";
  for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
  // The list with zero bytes needs its explicit length: a string made from the bare literal would
  // end at the first zero and be empty. The 7 counts six written characters and the literal's
  // closing zero.
  const std::string lists[] = {
      many,
      std::string(100000, 'x') + "," + std::string(100000, 'y') + "\n",
      binary,
      "\"cs,Czech\n\"sk\n,\n,,\n;;;\n\"",
      std::string("\0\0\0,\0\n", 7),
      "",
  };
  for (const std::string& list : lists) {
    folders.Put("Languages/Codes.csv", list);
    TDictionary dictionary;
    for (int i = 0; i < dictionary.LanguageCount(); ++i) {
      // The limit counts characters, and a UTF-8 character takes up to four bytes.
      EXPECT_LE(dictionary.Languages()[static_cast<std::size_t>(i)].Name.size(), 4u * TDictionary::MaxNameLength);
      EXPECT_FALSE(dictionary.Languages()[static_cast<std::size_t>(i)].Name.empty());
    }
    // Picks the last language, or -1, which is English, when the list came out empty. No
    // dictionary file exists in either case, so the text must stay as it is.
    dictionary.SetLanguage(dictionary.LanguageCount() - 1);
    EXPECT_EQ(dictionary.Translate("&Open File..."), "&Open File...");
  }
  // The loop above would accept any number of languages, so the well-formed long list is checked
  // once more for completeness. Cut to two characters, "l1", "l10" and "l100" share the code "l1",
  // and their rows still count separately.
  folders.Put("Languages/Codes.csv", many);
  EXPECT_EQ(TDictionary().LanguageCount(), 10000);
}

// Czech.csv alone is not enough: a language exists through its row in Languages/Codes.csv, so
// index 0 is out of range here.
TEST(Languages, WithoutListNothingIsEverTranslated) {
  LangFolders folders;
  folders.Put("Czech.csv", "Open,Otevřít\n");
  TDictionary dictionary;
  EXPECT_EQ(dictionary.LanguageCount(), 0);
  EXPECT_EQ(dictionary.LanguageNames(), "Default\tEnglish");
  dictionary.SetLanguage(0);
  EXPECT_EQ(dictionary.CurrentLanguage(), nullptr);
  EXPECT_EQ(dictionary.Translate("Open"), "Open");
}

TEST(Loading, DefaultAndEnglishReadNoFile) {
  CzechFolders folders("Open,Otevřít\n");
  for (int index : {-2, -1}) {
    TDictionary dictionary;
    // Czech is chosen first, so the test also covers the way back from a real language to -2 or
    // -1.
    dictionary.SetLanguage(0);
    dictionary.SetLanguage(index);
    EXPECT_EQ(dictionary.Translate("&Open"), "&Open");
    EXPECT_EQ(dictionary.LoadState(), 0);
    EXPECT_EQ(dictionary.EntryCount(), 0);
  }
}

TEST(Loading, ReadsTheThreeFilesLazilyInOrder) {
  // "Save" and "Close" each occur in two files with different translations, which shows the order
  // of reading: the program folder's own file, then CommonCzech.csv, then Languages/Czech.csv. The
  // first one read wins.
  CzechFolders folders("Open,Otevřít\nSave,Uložit (program)\n");
  folders.Put("Languages/CommonCzech.csv", "Save,Uložit (společné)\nClose,Zavřít\n");
  folders.Put("Languages/Czech.csv", "Close,Zavřít (další)\nHelp,Nápověda\n");
  // Put below reaches this same folder through "../user/", seen from the program folder.
  std::filesystem::create_directories(AppDataDir + "Languages");
  folders.Put("../user/Languages/Czech.csv", "Exit,Konec (uživatel)\n");
  TDictionary dictionary;
  dictionary.SetLanguage(0);
  // SetLanguage only chooses; the state goes from 0 to 2 with the first Translate.
  EXPECT_EQ(dictionary.LoadState(), 0);
  EXPECT_EQ(dictionary.Translate("Open Save Close Help"), "Otevřít Uložit (program) Zavřít Nápověda");
  EXPECT_EQ(dictionary.LoadState(), 2);
  // Two rows from each of the three files. Duplicates are kept as entries, and Entries() holds the
  // order of reading: index 2 is the first row of the second file and index 4 the first row of the
  // third.
  ASSERT_EQ(dictionary.EntryCount(), 6);
  EXPECT_EQ(dictionary.Entries()[2].English, "Save");
  EXPECT_EQ(dictionary.Entries()[4].English, "Close");
  // Without online translation the per-user copy is written, never read.
  EXPECT_EQ(dictionary.Translate("Exit"), "Exit");
}

TEST(Loading, ALanguageWithoutNameReadsFilesNamedAfterItsCode) {
  LangFolders folders;
  // With an empty name the code steps in, both for display and in the file name: "cs.csv".
  folders.Put("Languages/Codes.csv", "cs,\n");
  folders.Put("cs.csv", "Open,Otevřít\n");
  TDictionary dictionary;
  EXPECT_EQ(dictionary.LanguageName(0), "cs");
  dictionary.SetLanguage(0);
  EXPECT_EQ(dictionary.Translate("Open"), "Otevřít");
}

TEST(Loading, AMillionEntriesLoadAndTranslate) {
  std::string rows;
  // The longest row, "key999999,klíč999999" and its line end, has 23 bytes, so this holds the
  // million rows without growing.
  rows.reserve(24'000'000);
  for (int i = 0; i < 1'000'000; ++i) rows += "key" + std::to_string(i) + ",klíč" + std::to_string(i) + "\n";
  CzechFolders folders(rows + "Open,Otevřít\n");
  TDictionary dictionary;
  dictionary.SetLanguage(0);
  // "key9", "key99" and so on are keys as well, and a digit after a key counts as a boundary, so
  // the longest fit has to be found among a million entries. "Open" is the last row and shows that
  // the file was read to its end.
  EXPECT_EQ(dictionary.Translate("Open key999999"), "Otevřít klíč999999");
  EXPECT_EQ(dictionary.EntryCount(), 1'000'001);
}

// --- The per-user copy -------------------------------------------------------------------------

TEST(SaveDictionary, WritesTheEntriesInReadOrderWithQuotesDoubled) {
  CzechFolders folders("Open,Otevřít\n\"Say \"\"Hi\"\"\";\"Řekni \"\"Ahoj\"\"\"\n");
  folders.Put("Languages/CommonCzech.csv", "Close,\"Zavřít, hned\"\n");
  {
    // The inner block matters: the copy is written when the dictionary is destroyed, so that has
    // to happen before the file is read below.
    TDictionary dictionary;
    dictionary.SetLanguage(0);
    // Called for its side effect, since it reads the files. A language that was not read is not
    // written either.
    dictionary.Translate("Open");
  }
  // The copy has its own form, whatever the source rows used: both fields quoted, a comma between
  // them, CRLF at the end. The rows of the two source files follow one another unsorted.
  EXPECT_EQ(LangFolders::Read(AppDataDir + "Languages/Czech.csv"),
            BOM + "#en,cs\r\n"
                  "\"Open\",\"Otevřít\"\r\n"
                  "\"Say \"\"Hi\"\"\",\"Řekni \"\"Ahoj\"\"\"\r\n"
                  "\"Close\",\"Zavřít, hned\"\r\n");
}

TEST(SaveDictionary, SwitchingLanguagesWritesTheOldCopyOnce) {
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\nsk,Slovak\n");
  folders.Put("Czech.csv", "Open,Otevřít\n");
  folders.Put("Slovak.csv", "Open,Otvoriť\n");
  const std::string czech = AppDataDir + "Languages/Czech.csv";
  TDictionary dictionary;
  dictionary.SetLanguage(0);
  EXPECT_EQ(dictionary.Translate("Open"), "Otevřít");
  // Neither writes the copy nor drops the loaded entries, as the next two checks show.
  dictionary.SetLanguage(0);  // the current language: nothing happens
  EXPECT_FALSE(FileExists(czech));
  EXPECT_EQ(dictionary.EntryCount(), 1);
  // A real switch writes the Czech copy and empties the entries. Slovak is read only by the
  // Translate below.
  dictionary.SetLanguage(1);
  EXPECT_EQ(LangFolders::Read(czech), BOM + "#en,cs\r\n\"Open\",\"Otevřít\"\r\n");
  EXPECT_EQ(dictionary.EntryCount(), 0);
  EXPECT_EQ(dictionary.Translate("Open"), "Otvoriť");
}

TEST(SaveDictionary, ALanguageNeverReadLeavesTheCopyAlone) {
  CzechFolders folders("Open,Otevřít\n");
  std::filesystem::create_directories(AppDataDir + "Languages");
  const std::string copy = AppDataDir + "Languages/Czech.csv";
  folders.Put("../user/Languages/Czech.csv", "#en,cs\r\n\"Collected\",\"Sebráno\"\r\n");
  {
    TDictionary dictionary;
    // No Translate follows, so no entries are read. Writing at this point would replace the
    // collected rows with an empty dictionary.
    dictionary.SetLanguage(0);
  }
  EXPECT_EQ(LangFolders::Read(copy), "#en,cs\r\n\"Collected\",\"Sebráno\"\r\n");
}

// --- The free function and the online hook ---------------------------------------------------

TEST(FreeTranslate, GoesThroughTheDictionaryWhileItExists) {
  // The free function works at any time: without a dictionary it returns its argument, so it may
  // be called before CreateDictionary and after FreeDictionary, which sets the pointer back to
  // null.
  CzechFolders folders("Open,Otevřít\n");
  EXPECT_EQ(Translate("Open"), "Open");
  CreateDictionary();
  EXPECT_EQ(Translate("Open"), "Open");  // "Default" is English
  Dictionary->SetLanguage(0);
  EXPECT_EQ(Translate("&Open..."), "Otevřít...");
  FreeDictionary();
  EXPECT_EQ(Dictionary, nullptr);
  EXPECT_EQ(Translate("Open"), "Open");
}

// --- Counted words ---------------------------------------------------------------------

TEST(PluralForm, CzechAndSlovakTellTwoToFourApart) {
  // The few form is for the exact counts 2, 3 and 4 and does not follow the last digit: 22 is
  // pfOther, as is 21, which is not pfOne.
  struct Case {
    std::uint64_t count;
    // The first is expected for "cs" and "sk", the second for "de" and for an empty code.
    TPluralForm czech, english;
  };
  const Case cases[] = {
      {0, pfOther, pfOther}, {1, pfOne, pfOne},     {2, pfFew, pfOther},   {4, pfFew, pfOther},
      {5, pfOther, pfOther}, {11, pfOther, pfOther}, {21, pfOther, pfOther}, {22, pfOther, pfOther},
      {25, pfOther, pfOther}, {UINT64_MAX, pfOther, pfOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PluralForm("cs", c.count), c.czech) << c.count;
    EXPECT_EQ(PluralForm("sk", c.count), c.czech) << c.count;
    EXPECT_EQ(PluralForm("de", c.count), c.english) << c.count;
    EXPECT_EQ(PluralForm("", c.count), c.english) << c.count;
  }
}

// The current language's rule picks the entry; a dictionary without the few form falls back
// to the plural, and English (no dictionary, or "Default") keeps the English words.
TEST(FreeTranslate, CountedWordsFollowTheCurrentLanguage) {
  // "weeks" has a "(few)" entry and "days" has none, so a count of 2 gives "týdny" for weeks but
  // falls back to "dní" for days.
  CzechFolders folders("day,den\ndays,dní\nweeks (few),týdny\nweek,týden\nweeks,týdnů\n");
  EXPECT_EQ(TranslateCount(2, "day", "days"), "days");
  CreateDictionary();
  EXPECT_EQ(TranslateCount(1, "day", "days"), "day");  // "Default" is English
  EXPECT_EQ(TranslateCount(3, "day", "days"), "days");
  Dictionary->SetLanguage(0);
  struct Case {
    // Signed, unlike the count of PluralForm. The sign does not matter: -4 picks the same words as
    // 4, and -1 the singular.
    std::int64_t count;
    const char* day;
    const char* week;
  };
  const Case cases[] = {
      {1, "den", "týden"}, {-1, "den", "týden"}, {2, "dní", "týdny"}, {-4, "dní", "týdny"},
      {5, "dní", "týdnů"}, {0, "dní", "týdnů"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateCount(c.count, "day", "days"), c.day) << c.count;
    EXPECT_EQ(TranslateCount(c.count, "week", "weeks"), c.week) << c.count;
  }
  FreeDictionary();
  EXPECT_EQ(TranslateCount(2, "week", "weeks"), "weeks");
  EXPECT_EQ(TranslateCount(-1, "week", "weeks"), "week");
}

TEST(Online, UncoveredTextsAreAskedOnceAndKept) {
  CzechFolders folders("Open,Otevřít\n");
  TDictionary dictionary;
  dictionary.SetLanguage(0);
  std::vector<std::string> asked;
  // The hook gets the bare text, without "&" and "...", and the pair as source and target code.
  // "&Save File..." therefore arrives as "Save File|en|cs" in the list.
  dictionary.OnlineQuery = [&](const std::string& Text, const std::string& LangPair, std::string& Translation,
                               std::string& ErrorText) {
    asked.push_back(Text + "|" + LangPair);
    Translation = Text == "Save File" ? "Uložit soubor" : "";
    // Filled even with a good answer, to show that an error text does not stop the translation
    // from being stored.
    ErrorText = "ignored";
  };
  EXPECT_EQ(dictionary.Translate("&Save File..."), "&Save File...");  // this call stays English
  // The stored answer is now an entry like those from the files, so it covers the text and the
  // "..." is kept after it.
  EXPECT_EQ(dictionary.Translate("Save File..."), "Uložit soubor...");
  EXPECT_EQ(dictionary.Translate("Open"), "Otevřít");
  EXPECT_EQ(dictionary.Translate("&Quit"), "&Quit");
  EXPECT_EQ(dictionary.Translate("Quit"), "&Quit");  // an empty answer stored the text itself
  // Two questions for five calls: "Open" was covered by the file, and the second "Save File" and
  // "Quit" by the stored answers.
  EXPECT_EQ(asked, (std::vector<std::string>{"Save File|en|cs", "Quit|en|cs"}));
  // Answers are added after the rows that were read, so they would go into the per-user copy in
  // the order they were asked.
  EXPECT_EQ(dictionary.DictionaryText(dictionary.Languages()[0]),
            "#en,cs\r\n\"Open\",\"Otevřít\"\r\n\"Save File\",\"Uložit soubor\"\r\n\"Quit\",\"&Quit\"\r\n");
}
