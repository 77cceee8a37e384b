// The view-tree helpers and the data life-cycle messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/SmallViews.h"
#include "widgets/SplashView.h"
#include "widgets/ViewHelpers.h"

namespace zorva::ui::test {
namespace {

// A view that records the messages it answers, then does the default.
class Recording : public View, public ViewDataMessages {
 public:
  Recording(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void unLoadData() override {
    log_.push_back("unload " + name_);
    ViewDataMessages::unLoadData();
  }
  void refreshViewWithData() override {
    log_.push_back("refresh " + name_);
    ViewDataMessages::refreshViewWithData();
  }
  void onLoadData() override { log_.push_back("load " + name_); }  // stops here

 protected:
  View& dataView() override { return *this; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class ViewHelpersTest : public UiFixture {};

TEST_F(ViewHelpersTest, MessagesReachTheWholeSubtreeThroughPlainViews) {
  std::vector<std::string> log;
  auto root = std::make_shared<Recording>("root", log);
  auto plain = std::make_shared<View>();
  auto leaf = std::make_shared<Recording>("leaf", log);
  auto quiet = std::make_shared<Recording>("quiet", log);
  root->addSubview(plain);
  plain->addSubview(leaf);
  leaf->addSubview(quiet);
  sendDataMessage(*root, DataMessage::OnLoadData);
  EXPECT_EQ(log, (std::vector<std::string>{"load root"}));  // root answers without passing on
  log.clear();
  sendDataMessage(*plain, DataMessage::OnLoadData);
  EXPECT_EQ(log, (std::vector<std::string>{"load leaf"}));
  log.clear();
  sendDataMessage(*root, DataMessage::UnLoadData);
  // Every view unloads below before refreshing; the root refreshes the tree after all have unloaded.
  const std::vector<std::string> expected = {"unload root", "unload leaf", "unload quiet", "refresh quiet",
                                             "refresh leaf", "refresh quiet", "refresh leaf", "refresh quiet",
                                             "refresh root", "refresh leaf", "refresh quiet"};
  EXPECT_EQ(log, expected);
}

// A view that mixes the messages in without answering any passes each one on to its subviews.
TEST_F(ViewHelpersTest, AViewThatAnswersNoMessagePassesEachOnToItsSubviews) {
  class PassesOn : public View, public ViewDataMessages {
   protected:
    View& dataView() override { return *this; }
  };
  class Hears : public View, public ViewDataMessages {
   public:
    std::vector<DataMessage> heard;
    void onLoadSubViews() override { heard.push_back(DataMessage::OnLoadSubViews); }
    void unLoadSubViews() override { heard.push_back(DataMessage::UnLoadSubViews); }
    void onLoadData() override { heard.push_back(DataMessage::OnLoadData); }
    void frameHasBeenChanged() override { heard.push_back(DataMessage::FrameHasBeenChanged); }
    void keyBoardHasBeenShowed() override { heard.push_back(DataMessage::KeyBoardHasBeenShowed); }
    void keyBoardHasBeenHidden() override { heard.push_back(DataMessage::KeyBoardHasBeenHidden); }

   protected:
    View& dataView() override { return *this; }
  };
  auto root = std::make_shared<PassesOn>();
  auto first = std::make_shared<Hears>();
  auto second = std::make_shared<Hears>();
  root->addSubview(first);
  root->addSubview(second);
  const DataMessage messages[] = {DataMessage::OnLoadSubViews,      DataMessage::UnLoadSubViews,
                                  DataMessage::OnLoadData,          DataMessage::FrameHasBeenChanged,
                                  DataMessage::KeyBoardHasBeenShowed, DataMessage::KeyBoardHasBeenHidden};
  for (const auto message : messages) {
    SCOPED_TRACE(static_cast<int>(message));
    first->heard.clear();
    second->heard.clear();
    sendDataMessage(*root, message);
    EXPECT_EQ(first->heard, std::vector<DataMessage>{message});
    EXPECT_EQ(second->heard, std::vector<DataMessage>{message});
  }
}

TEST_F(ViewHelpersTest, TreeLookups) {
  auto outer = std::make_shared<Label>();
  auto middle = std::make_shared<View>();
  auto inner = std::make_shared<View>();
  window->addSubview(outer);
  outer->addSubview(middle);
  middle->addSubview(inner);
  EXPECT_EQ(getParentView(*inner, "Label"), outer.get());
  EXPECT_EQ(getParentView(*inner, "View"), middle.get());
  EXPECT_EQ(getParentView(*inner, "Button"), nullptr);  // stops at the window
  EXPECT_EQ(getParentView(*inner, "Window"), window.get());
  EXPECT_EQ(getSubViewOfClass(*outer, "View"), middle.get());
  EXPECT_EQ(getSubViewOfClass(*outer, "Label"), nullptr);  // direct subviews only
  removeAllSubViews(*outer);
  EXPECT_TRUE(outer->subviews().empty());
  EXPECT_EQ(middle->superview(), nullptr);
}

TEST_F(ViewHelpersTest, SplashViewsGoAtAnyDepthButTheirInsidesAreNotSearched) {
  auto root = std::make_shared<View>();
  auto deep = std::make_shared<View>();
  auto splashTop = std::make_shared<SplashView>(Rect::make(0, 0, 320, 400));
  auto splashDeep = std::make_shared<SplashView>(Rect::make(0, 0, 320, 400));
  auto inside = std::make_shared<SplashView>(Rect::make(0, 0, 100, 100));
  splashTop->addSubview(inside);
  root->addSubview(splashTop);
  root->addSubview(deep);
  deep->addSubview(splashDeep);
  removeAllSplashViewInSubViews(*root);
  EXPECT_EQ(splashTop->superview(), nullptr);
  EXPECT_EQ(splashDeep->superview(), nullptr);
  EXPECT_EQ(inside->superview(), splashTop.get());
  EXPECT_EQ(root->subviews().size(), 1u);
}

TEST_F(ViewHelpersTest, StretchingAButtonsBackgroundsTouchesTheNormalAndHighlightedOnes) {
  Button both(Rect::make(0, 0, 52, 30));
  both.setBackgroundImage(Image::named("icon_conv_qun_kaiqi.png"), ControlState::Normal);
  both.setBackgroundImage(Image::named("icon_conv_qun_guanbi.png"), ControlState::Highlighted);
  both.setBackgroundImage(Image::named("icon_voice_bg.png"), ControlState::Selected);
  Utils::setupStretchBackImageForButton(both, 5, 5);
  for (const auto state : {ControlState::Normal, ControlState::Highlighted}) {
    const auto image = both.backgroundImageForState(state);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isStretchable());
    EXPECT_EQ(image->leftCapWidth(), 5);
    EXPECT_EQ(image->topCapHeight(), 5);
  }
  EXPECT_EQ(both.backgroundImageForState(ControlState::Highlighted)->size(),
            Image::named("icon_conv_qun_guanbi.png")->size());
  EXPECT_FALSE(both.backgroundImageForState(ControlState::Selected)->isStretchable()) << "other states stay";

  Button normalOnly(Rect::make(0, 0, 44, 30));
  normalOnly.setBackgroundImage(Image::named("icon_voice_bg.png"), ControlState::Normal);
  Utils::setupStretchBackImageForButton(normalOnly, 12, 0);
  EXPECT_EQ(normalOnly.backgroundImageForState(ControlState::Normal)->leftCapWidth(), 12);
  EXPECT_FALSE(normalOnly.backgroundImageForState(ControlState::Highlighted)) << "no background is made up";

  Button none(Rect::make(0, 0, 44, 30));
  Utils::setupStretchBackImageForButton(none, 5, 5);
  EXPECT_FALSE(none.backgroundImageForState(ControlState::Normal));
}

class AddressedImages : public UiFixture {};

// The two image views take an address and a default picture and change nothing: the picture they
// show stays, none is made from the default, and nothing comes later.
TEST_F(AddressedImages, SettingAnAddressChangesNothing) {
  const auto shown = Image::fromBitmap(Bitmap(4, 4));
  const auto fallback = Image::fromBitmap(Bitmap(8, 8));
  ChannelLogUIImage logo(Rect::make(0, 0, 40, 40));
  logo.setImage(shown);
  logo.setImageWithUrl("http://logo.example/1.png", fallback);
  DynamicImageView dynamic(Rect::make(0, 0, 40, 40));
  dynamic.setImageWithUrl("http://pic.example/2.png", "icon_conv_img_downloading.png");
  ChannelLogUIImage empty(Rect::make(0, 0, 40, 40));
  empty.setImageWithUrl("", fallback);
  seconds(5);
  EXPECT_EQ(logo.image(), shown);
  EXPECT_EQ(dynamic.image(), nullptr);
  EXPECT_EQ(empty.image(), nullptr);
  EXPECT_TRUE(logo.subviews().empty());
  EXPECT_TRUE(logo.isKindOf("ImageView"));
  EXPECT_TRUE(dynamic.isKindOf("ImageView"));
}

TEST(SmallRecords, StartEmpty) {
  EXPECT_EQ(SImInfo{}.maxAllowedLength, 0u);
  const FlagOfView flag(Rect::make(1, 2, 3, 4));
  EXPECT_FALSE(flag.dataHasBeenLoaded);
  EXPECT_FALSE(flag.subViewsHasBeenLoaded);
  EXPECT_EQ(flag.originalRectBeforeKeyBoardShow, Rect::make(1, 2, 3, 4));
}

}  // namespace
}  // namespace zorva::ui::test


namespace zorva::ui::test {
namespace {

TEST(WideText, ConvertsToUtf8) {
  struct Case {
    const wchar_t* in;
    const char* out;
  } cases[] = {{L"abc", "abc"}, {L"频道", "频道"}, {L"\U0001F600", "\xF0\x9F\x98\x80"}, {L"", ""}, {nullptr, ""}};
  for (const Case& c : cases) EXPECT_EQ(getStringFromWChar(c.in), c.out);
  const wchar_t bad[] = {0x110000, 0xD800, 0};
  EXPECT_EQ(getStringFromWChar(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zorva::ui::test
