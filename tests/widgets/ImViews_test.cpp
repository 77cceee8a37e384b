// The voice-note meter and play button (reports from another thread), the smiley grid, the
// portrait cache with rounded copies and the full-screen picture viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/files/MediaFiles.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/qt/Renderer.h"
#include "tests/widgets/ImViewFixture.h"
#include "store/DBCenter.h"
#include "store/StorePorts.h"
#include "widgets/AlertWindow.h"
#include "widgets/BroadcastImgShow.h"
#include "widgets/DBUserIcon.h"
#include "widgets/richtext/PhizView.h"
#include "widgets/richtext/VoiceNoteViews.h"

namespace zorva::ui::test {
namespace {

namespace fs = std::filesystem;

class VoiceViewsTest : public ImViewFixture {
 protected:
  // Runs the reports on a thread of their own, as the audio manager does, then lets the main
  // loop take what they queued.
  void fromAudioThread(const std::function<void()>& reports) {
    std::thread thread(reports);
    thread.join();
    driver.settle();
  }
};

TEST_F(VoiceViewsTest, MeterShowsTimeAndTenthsOfTheLevelNeverBeyondTheBar) {
  auto meter = UIRecordView::create(Rect::make(45, 80, 230, 260));
  window->addSubview(meter);
  EXPECT_EQ(meter->label().text(), "请说话");
  const Size labelSize = meter->label().frame().size;
  const double bar = Image::named("icon_record_volume.png")->size().width;
  struct Case {
    int level;
    double ms;
    const char* shown;
    double width;
  } cases[] = {
      {55, 1500, "00:01", bar / 2}, {0, 0, "00:00", 0},        {100, 65999, "01:05", bar},
      {150, 3000, "00:03", bar},    {-30, 2000, "00:02", 0},    {99, 599000, "09:59", bar * 9 / 10},
  };
  for (const Case& c : cases) {
    fromAudioThread([&] { audio->recorder()->recordInfo(c.level, c.ms); });
    EXPECT_EQ(meter->label().text(), c.shown) << c.level;
    EXPECT_EQ(meter->volumeView().frame().size.width, c.width) << c.level;
    EXPECT_LE(meter->volumeView().frame().size.width, bar) << c.level;
    EXPECT_EQ(meter->label().frame().size, labelSize) << "keeps the size it had for the prompt";
  }
  EXPECT_EQ(meter->mCurrentVolume(), 9);
  meter->removeFromSuperview();
  meter.reset();
  EXPECT_EQ(audio->recorder(), nullptr) << "a gone meter is no delegate";
}

TEST_F(VoiceViewsTest, PlayButtonStatesWithReportsFromTheAudioThread) {
  auto button = std::make_shared<UIAudioPlayer>(Rect::make(7, 9, 1, 1));
  window->addSubview(button);
  EXPECT_EQ(button->frame(), (Rect{{7, 9}, Image::named("icon_voice_bg.png")->size()}));
  button->setMIndex(12);
  std::vector<Value> finished;
  NotificationCenter::defaultCenter().addObserver(this, kVoicePlayFinishedNotification, nullptr,
                                                  [&](const Notification& n) { finished.push_back(n.userInfo); });

  button->playLoadingAnim();
  EXPECT_TRUE(button->isLoading());
  const double angle = UIAudioPlayer::loadingAngle();
  seconds(0.5);
  EXPECT_NEAR(UIAudioPlayer::loadingAngle() - angle, 2.0, 1e-9) << "0.2 radian every 0.05 s";
  button->startPlay("/notes/a.aud");
  EXPECT_FALSE(button->isLoading());
  EXPECT_TRUE(button->isPlaying());
  seconds(0.5);
  EXPECT_NEAR(UIAudioPlayer::loadingAngle() - angle, 2.0, 1e-9) << "the ring stopped";

  fromAudioThread([&] {
    auto player = audio->player();
    player->playDidStarted();
    player->progressInfo(25);
  });
  EXPECT_EQ(button->percent(), 25);
  EXPECT_TRUE(button->isPlaying());

  fromAudioThread([&] { audio->player()->playDidStopped(true); });
  EXPECT_FALSE(button->isPlaying());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], 12);

  button->clicked("/notes/a.aud");
  EXPECT_TRUE(button->isPlaying());
  button->clicked("/notes/a.aud");  // a tap on a playing button stops it
  driver.settle();
  EXPECT_FALSE(button->isPlaying());
  EXPECT_EQ(finished.size(), 1u) << "no finish notice for a stopped note";
  EXPECT_EQ(audio->started.size(), 2u);

  // A report for a button that is gone is dropped on the main thread.
  auto receiver = button->progressReceiver();
  button->removeFromSuperview();
  button.reset();
  fromAudioThread([&] { receiver->progressInfo(50); receiver->playDidStopped(true); });
  EXPECT_EQ(finished.size(), 1u);
  NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(VoiceViewsTest, ProgressSectorGrowsClockwiseFromTwelve) {
  auto button = std::make_shared<UIAudioPlayer>(Rect{});
  window->addSubview(button);
  button->startPlay("/n.aud");
  fromAudioThread([&] { audio->player()->progressInfo(25); });
  Canvas canvas;
  button->drawRect(canvas, button->bounds());
  const double w = Image::named("icon_voice_bg.png")->size().width;
  bool found = false;
  for (const auto& op : canvas.ops()) {
    if (const auto* sector = std::get_if<draw::FillSector>(&op)) {
      found = true;
      EXPECT_EQ(sector->rect, Rect::make(0, 0, std::trunc(w / 2) * 2, std::trunc(w / 2) * 2));
      EXPECT_EQ(sector->startDegrees, 90);   // twelve o'clock
      EXPECT_EQ(sector->spanDegrees, -90);   // a quarter, clockwise: to three o'clock
    }
  }
  EXPECT_TRUE(found);
}

// ---- smiley grid

TEST_F(ImViewFixture, SmileyGridRecordsTheLastPress) {
  auto grid = PhizView::create(Rect::make(0, 0, 320, 216));
  window->addSubview(grid);
  ASSERT_EQ(grid->subviews().size(), 50u);
  EXPECT_FALSE(grid->mStrSelPhiz());
  struct Case {
    int index;
    const char* code;
    Rect frame;
  } cases[] = {{20, "{ll", Rect::make(0, 80, 30, 30)}, {49, "{cc", Rect::make(288, 160, 30, 30)},
               {0, "{wx", Rect::make(0, 0, 30, 30)},   {0, "{wx", Rect::make(0, 0, 30, 30)}};
  for (const Case& c : cases) {
    View* button = grid->viewWithTag(c.index);
    ASSERT_NE(button, nullptr);
    if (c.index == 0) button = grid->subviews()[0].get();
    EXPECT_EQ(button->frame(), c.frame) << c.index;
    ASSERT_TRUE(driver.tap(*button)) << c.index;
    EXPECT_EQ(grid->mStrSelPhiz(), std::optional<std::string>(c.code)) << c.index;
  }
}

// A shared store whose documents are not the application's folder: the portraits and pictures
// the views read are found only through it.
class AccountStore {
 public:
  explicit AccountStore(const fs::path& documents)
      : store(std::make_shared<DBCenter>(documents, AppFolders::shared().resources(), std::make_shared<DetachedStorePort>())) {
    fs::create_directories(documents / "image");
    DBCenter::setShared(store);
  }
  ~AccountStore() { DBCenter::setShared(nullptr); }
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;
  // A w x h picture as the device's copy of the address.
  void picture(const std::string& address, int w, int h) const {
    EXPECT_TRUE(Bitmap(w, h).savePng(*store->MD5IconName(address))) << address;
  }
  std::shared_ptr<DBCenter> store;
};

// ---- portrait cache

class PortraitCacheTest : public ImViewFixture {
 protected:
  std::string portrait(const std::string& address, int side) {
    account.picture(address, side, side);
    return address;
  }
  AccountStore account{home.path() / "account"};
};

TEST_F(PortraitCacheTest, DefaultsRefreshesAndBound) {
  DBUserIcon cache(3);
  const PortraitUser girl{7, "http://h/none.png", 0}, boy{8, "", 1};
  cache.ReLoadIcon({girl, boy}, 0);
  EXPECT_EQ(cache.size(), 0u) << "no file, no entry from a list";
  cache.ReLoadIconOne(girl, girl.portraitUrl);
  cache.ReLoadIconOne(boy, boy.portraitUrl);
  EXPECT_EQ(cache.icon(7), Image::named("female_zorva_bear.png"));
  EXPECT_EQ(cache.icon(8), Image::named("male_zorva_bear.png"));

  PortraitUser changing{9, portrait("http://h/p9.png", 40), 1};
  cache.ReLoadIcon({changing}, 0);
  EXPECT_EQ(cache.icon(9)->size(), (Size{40, 40}));
  cache.ReLoadIcon({changing}, 0);
  const auto kept = cache.icon(9);
  cache.ReLoadIcon({changing}, 0);
  EXPECT_EQ(cache.icon(9), kept) << "an unchanged file is not read again";
  portrait("http://h/p9.png", 60);
  fs::last_write_time(*account.store->MD5IconName("http://h/p9.png"), fs::file_time_type::clock::now() + std::chrono::seconds(5));
  cache.ReLoadIcon({changing}, 0);
  EXPECT_EQ(cache.icon(9)->size(), (Size{60, 60})) << "a changed portrait is read again";

  cache.ReLoadIconOne(PortraitUser{10, "", 0}, "");  // a fourth entry: the least recently used goes
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.icon(7), nullptr);
  EXPECT_NE(cache.icon(8), nullptr);

  EXPECT_EQ(DBUserIcon::kMax, 150u) << "the shared caches hold 150 portraits each";
  EXPECT_NE(&DBUserIcon::Share(), &DBUserIcon::ShareNearby());
  EXPECT_EQ(&DBUserIcon::Share(), &DBUserIcon::Share());
}

TEST_F(PortraitCacheTest, RoundedCopyIsStretchedWithClearCorners) {
  Bitmap red(60, 60);
  red.fill(0xFF0000FF);
  const auto rounded = DBUserIcon::createRoundedRectImage(Image::fromBitmap(red), Size{30.9, 30.2});
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(rounded->size(), (Size{30, 30}));
  const Bitmap& pixels = rounded->bitmap();
  EXPECT_EQ(pixels.pixel(0, 0) & 0xFF, 0u) << "corner cut";
  EXPECT_EQ(pixels.pixel(29, 29) & 0xFF, 0u);
  EXPECT_EQ(pixels.pixel(15, 15), 0xFF0000FFu);
  EXPECT_EQ(pixels.pixel(15, 0), 0xFF0000FFu) << "edges stay";
  EXPECT_EQ(DBUserIcon::createRoundedRectImage(nullptr, Size{30, 30}), nullptr);
}

// ---- picture viewer

class ViewerDelegate : public BroadcastImgShowDelegate {
 public:
  void BrdImgShowBack() override { ++backs; }
  int backs = 0;
};

TEST_F(ImViewFixture, PictureViewerCentresSmallPicturesFitsLargeOnesAndSaves) {
  AlertWindow::installAsToaster();
  auto viewer = std::make_shared<BroadcastImgShow>();
  window->addSubview(viewer->view().sharedFromThis());
  // The picture's area is the screen below the buttons' bar: 320 x 408.
  ASSERT_EQ(viewer->mImgView().frame().size, (Size{320, 408}));
  struct Case {
    int w, h;
    ContentMode mode;
  } cases[] = {{100, 100, ContentMode::Center}, {200, 100, ContentMode::ScaleAspectFit},
               {159, 203, ContentMode::Center}, {159, 204, ContentMode::ScaleAspectFit}};
  for (const Case& c : cases) {
    viewer->SetImg(std::any{}, std::any{Image::fromBitmap(Bitmap(c.w, c.h))}, std::any{});
    EXPECT_EQ(viewer->mImgView().contentMode(), c.mode) << c.w << "x" << c.h;
  }
  EXPECT_EQ(viewer->viewForZoomingInScrollView(viewer->scrollView()), &viewer->mImgView());
  EXPECT_TRUE(BroadcastImgShow::shouldAutorotateToInterfaceOrientation(1));
  EXPECT_FALSE(BroadcastImgShow::shouldAutorotateToInterfaceOrientation(3));

  const auto before = PhotoAlbum::pictures().size();
  ASSERT_TRUE(driver.tap(viewer->saveButton()));
  ASSERT_TRUE(driver.tap(viewer->saveButton()));
  EXPECT_EQ(PhotoAlbum::pictures().size(), before + 2) << "two saves, two copies";
  EXPECT_NE(driver.byText("保存图片成功"), nullptr);

  // A picture address shows the device's copy as the store reads it, or nothing.
  AccountStore account(home.path() / "account");
  account.picture("http://h/v.png", 40, 30);
  viewer->SetImg(std::any{std::string("http://h/v.png")}, std::any{}, std::any{});
  EXPECT_EQ(viewer->mImgView().image()->size(), (Size{40, 30}));
  viewer->SetImg(std::any{std::string("http://h/absent.png")}, std::any{}, std::any{});
  EXPECT_EQ(viewer->mImgView().image(), nullptr);

  auto delegate = std::make_shared<ViewerDelegate>();
  viewer->SetImg(std::any{}, std::any{}, std::any{std::weak_ptr<BroadcastImgShowDelegate>(delegate)});
  ASSERT_TRUE(driver.tap(viewer->backButton()));
  EXPECT_EQ(delegate->backs, 1);
  EXPECT_EQ(facade.pops, 1);
  Toaster::setShared(nullptr);
}

// A tall picture is fitted below the buttons' bar: drawn, none of it lies in the rows of 返回 and
// 保存, and it fills the area under the bar.
TEST_F(ImViewFixture, PictureViewerKeepsATallPictureOffItsButtons) {
  auto viewer = std::make_shared<BroadcastImgShow>();
  window->addSubview(viewer->view().sharedFromThis());
  constexpr std::uint32_t kRed = 0xFF0000FFu;
  Bitmap tall(640, 960);
  for (int y = 0; y < tall.height(); ++y)
    for (int x = 0; x < tall.width(); ++x) tall.setPixel(x, y, kRed);
  viewer->SetImg(std::any{}, std::any{Image::fromBitmap(tall)}, std::any{});
  const Bitmap drawn = renderView(viewer->view(), 1, clock->now(), Color::black());
  const double barBottom = std::max(viewer->backButton().frame().maxY(), viewer->saveButton().frame().maxY());
  int pictureInBar = 0;
  for (int y = 0; y < static_cast<int>(barBottom); ++y)
    for (int x = 0; x < drawn.width(); ++x) pictureInBar += drawn.pixel(x, y) == kRed ? 1 : 0;
  EXPECT_EQ(pictureInBar, 0) << "pixels of the picture beside and behind the buttons";
  const Rect area = viewer->scrollView().frame();
  EXPECT_GE(area.minY(), barBottom);
  EXPECT_EQ(drawn.pixel(160, static_cast<int>(area.midY())), kRed) << "the picture shows below the bar";
}

// An album that cannot be written to: the warning toast says why, and the viewer stays.
TEST_F(ImViewFixture, PictureViewerSaysWhyASaveFailed) {
  AlertWindow::installAsToaster();
  auto viewer = std::make_shared<BroadcastImgShow>();
  window->addSubview(viewer->view().sharedFromThis());
  viewer->SetImg(std::any{}, std::any{Image::fromBitmap(Bitmap(100, 100))}, std::any{});
  const auto album = PhotoAlbum::folder();
  std::filesystem::remove_all(album);
  std::ofstream(album) << "not a folder";
  ASSERT_TRUE(std::filesystem::is_regular_file(album));
  ASSERT_TRUE(driver.tap(viewer->saveButton()));
  EXPECT_NE(driver.byText("保存图片失败，相册无法写入"), nullptr);
  EXPECT_EQ(driver.byText("保存图片成功"), nullptr);
  EXPECT_EQ(facade.pops, 0);
  Toaster::setShared(nullptr);
}

// Touches that reach the viewer itself go no further, to the screen under it.
TEST_F(ImViewFixture, PictureViewerKeepsTouchesToItself) {
  class Counting : public View {
   public:
    using View::View;
    void touchesBegan(const TouchSet&, const Event&) override { ++count; }
    void touchesMoved(const TouchSet&, const Event&) override { ++count; }
    void touchesEnded(const TouchSet&, const Event&) override { ++count; }
    int count = 0;
  };
  auto below = std::make_shared<Counting>(Rect::make(0, 0, 320, 480));
  window->addSubview(below);
  auto viewer = std::make_shared<BroadcastImgShow>();
  below->addSubview(viewer->view().sharedFromThis());
  ASSERT_EQ(viewer->nextResponder(), below.get());
  const Event event;
  viewer->touchesBegan({}, event);
  viewer->touchesMoved({}, event);
  viewer->touchesEnded({}, event);
  EXPECT_EQ(below->count, 0);
}

}  // namespace
}  // namespace zorva::ui::test
