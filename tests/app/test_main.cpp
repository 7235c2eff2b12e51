// The real program in a real X server: the prompt, the board and the word of a key, the
// placement, the sound switch, the message dialog, the logging level, termination.
#include "ProgramWindow.h"

TEST_F(ProgramWindow, ShowsThePromptThenThePictureAndPlaysTheWord) {
  ASSERT_NO_FATAL_FAILURE(Start());
  DismissSplash();  // the board's pixels are read
  TShot shot;
  // The prompt: black caption with a red rim in the left third, white elsewhere.
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width / 3, shot.height - 1, IsRed) > 0 &&
           shot.Count(0, 0, shot.width / 3, shot.height - 1, IsBlack) > 0;
  })) << "no prompt";
  EXPECT_EQ(shot.Count(shot.width / 2, shot.height / 4, shot.width - 1, shot.height - 1, IsWhite),
            (shot.width - shot.width / 2) * (shot.height - shot.height / 4));
  EXPECT_FALSE(SoundHeard());

  X("key --window " + window_ + " a");
  // The 40 x 30 picture doubled to 80 x 60, centred on the board below the menu bar.
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 80 * 60;
  })) << "no picture";
  int top = -1, left = -1;
  for (int y = 0; y < shot.height && top < 0; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (IsBlue(shot.At(x, y))) {
        top = y, left = x;
        break;
      }
  EXPECT_EQ(left, (shot.width - 80) / 2);
  const int menuHeight = shot.height - 263;  // the board keeps its designed 263 rows
  EXPECT_EQ(top, menuHeight + (263 - 60) / 2);
  EXPECT_TRUE(WaitFor([&] { return SoundHeard(); })) << "no sound";

  // Keys that would close the window or open the menu are the board's too.
  X("key --window " + window_ + " alt+F4 F10 alt b");
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 0;
  })) << "B did not replace the picture";
  EXPECT_EQ(X("search --onlyvisible --pid " + std::to_string(program_)).empty(), false);

  EXPECT_EQ(Stop(), 0);
  const std::string log = ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  EXPECT_NE(log.find("\tI\tStarted"), std::string::npos) << log;
  EXPECT_NE(log.find("\tI\tFinished"), std::string::npos) << log;
  const std::string placement = ReadAll(root_ / "state" / "Lettrino" / "Lettrino.ini");
  EXPECT_NE(placement.find("[fMain]"), std::string::npos) << placement;
  EXPECT_NE(placement.find("Width=259"), std::string::npos) << placement;
}

TEST_F(ProgramWindow, RestoresItsPlacementFromTheLocalOptions) {
  fs::create_directories(root_ / "state" / "Lettrino");
  std::ofstream(root_ / "state" / "Lettrino" / "Lettrino.ini")
      << "\r\n[fMain]\r\nWindowState=wsNormal\r\nWidth=400\r\nHeight=300\r\nLeft=30\r\nTop=40\r\n";
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string geometry = X("getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("Position: 30,40"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 400x300"), std::string::npos) << geometry;
  EXPECT_EQ(Stop(), 0);
}

TEST_F(ProgramWindow, SoundsSwitchedOffInTheOptionsStaySilent) {
  fs::create_directories(root_ / "config" / "Lettrino");
  std::ofstream(root_ / "config" / "Lettrino" / "Lettrino.ini", std::ios::app) << "\r\n[Sounds]\r\nEnabled=0\r\n";
  ASSERT_NO_FATAL_FAILURE(Start());
  DismissSplash();  // the board's pixels are read
  TShot shot;
  X("key --window " + window_ + " a");
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 80 * 60;
  })) << "no picture";
  std::this_thread::sleep_for(300ms);  // the device would have taken the word by now
  EXPECT_FALSE(SoundHeard());
  EXPECT_EQ(Stop(), 0);
  const std::string options = ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini");
  EXPECT_NE(options.find("Enabled=0"), std::string::npos) << options;
}

// A missing letter table is a file error: the real message dialog asks Retry or Ignore, the
// reason and the file name on its two lines.
TEST_F(ProgramWindow, AMissingLetterTableAsksInTheMessageDialog) {
  fs::remove(root_ / "prog" / "Data" / "LetterWords.csv");
  ASSERT_NO_FATAL_FAILURE(Start());  // the first window is the dialog: the main form waits for its letter table
  EXPECT_EQ(X("getwindowname " + window_), "Error\n");
  DismissSplash();  // the dialog's pixels are read
  TShot shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    // Drawn: the red error icon and dark text on the light face.
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsRed) > 50 &&
           shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlack) > 50;
  })) << "no dialog drawn";
  EXPECT_GE(shot.width, 439);
  if (const char* dir = getenv("LETTRINO_TEST_SHOTS"))
    Capture("env DISPLAY=" + display_ + " /usr/bin/import -window " + window_ + " " + dir + "/msgdlg.png");
  const std::string dialog = window_;
  X("key --window " + dialog + " alt+i");  // Ignore
  ASSERT_TRUE(WaitFor([&] {
    const std::string name = X("getwindowname " + dialog);
    const std::string visible = X("search --onlyvisible --pid " + std::to_string(program_));
    return visible.find(dialog) == std::string::npos && !visible.empty();
  })) << "the dialog did not close, or no main form followed";
  EXPECT_EQ(Stop(), 0);
  const std::string log = ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  EXPECT_NE(log.find("Error Code 2 - No such file or directory: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Message not shown"), std::string::npos) << log;
}

// Nobody at the screen: the dialog closes itself after its countdown and the program goes on.
TEST_F(ProgramWindow, AnUnansweredDialogClosesItselfAfterItsCountdown) {
  fs::remove(root_ / "prog" / "Data" / "LetterWords.csv");
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string dialog = window_;
  EXPECT_EQ(X("getwindowname " + dialog), "Error\n");
  ASSERT_TRUE(WaitFor([&] {
    const std::string visible = X("search --onlyvisible --pid " + std::to_string(program_));
    return visible.find(dialog) == std::string::npos && !visible.empty();
  }, 30s)) << "the dialog stayed";
  EXPECT_EQ(Stop(), 0);
}

TEST_F(ProgramWindow, TheLoggingLevelComesFromTheCommandLine) {
  const auto run = [&](const std::vector<std::string>& Args) {
    fs::remove_all(root_ / "config" / "Lettrino" / "Log");
    Start(Args);
    EXPECT_EQ(Stop(), 0);
    return ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  };
  // Every file the program opens is a debug trace, dropped at the default level.
  const std::string plain = run({});
  EXPECT_NE(plain.find("\tI\tStarted"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\tD\t"), std::string::npos) << plain;

  const std::string debug = run({"-Log=Debug"});
  EXPECT_NE(debug.find("\tI\tReading command line: "), std::string::npos) << debug;
  EXPECT_NE(debug.find("\tD\tOpening for "), std::string::npos) << debug;
}

// A termination request while the dialog waits (before the main loop even runs) still ends the
// program, cleanly.
TEST_F(ProgramWindow, ATerminationRequestWhileTheDialogWaitsEndsTheProgram) {
  fs::remove(root_ / "prog" / "Data" / "LetterWords.csv");
  Start();
  EXPECT_EQ(X("getwindowname " + window_), "Error\n");
  kill(program_, SIGTERM);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 10s)) << "still running";
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log");
  EXPECT_NE(log.find("\tI\tFinished"), std::string::npos) << log;
}
