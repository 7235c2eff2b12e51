#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTest>

#include "GameFixture.h"
#include "dialogs/uSysInfo.h"
#include "game/uMain.h"

// The memory status dialog's "Picture Cache" row is the main form's cache: nothing before the
// first picture, what each shown picture holds after, nothing once the cache is cleared, and no
// figure at all once the form is gone.
TEST_F(GameFolder, TheMainFormReportsItsPictureCacheBytes) {
  auto form = std::make_unique<TfMain>();
  form->resize(600, 400 + form->menuBar()->sizeHint().height());
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_TRUE(PictureCacheBytes);
  EXPECT_EQ(PictureCacheBytes(), 0);
  std::int64_t expected = 0;
  for (const Qt::Key key : {Qt::Key_A, Qt::Key_W}) {
    QTest::keyClick(form->DImage, key);
    form->DImage->repaint();
    const TBoardPicture* cached = form->Pictures()[std::size_t(int(key) - FirstTableChar)].get();  // Qt::Key_A is 'A'
    ASSERT_NE(cached, nullptr);
    EXPECT_GT(cached->Bytes(), 0u);
    EXPECT_LT(cached->Bytes(), std::size_t(cached->Width()) * cached->Height() * 4);
    expected += std::int64_t(cached->Bytes());
    EXPECT_EQ(PictureCacheBytes(), expected);
  }
  form->resize(300, 200);  // a new size clears the cache
  EXPECT_EQ(PictureCacheBytes(), 0);
  form.reset();
  EXPECT_FALSE(PictureCacheBytes);
}
