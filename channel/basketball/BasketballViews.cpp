#include "channel/basketball/BasketballViews.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "channel/basketball/BasketballModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"

namespace zorva::channel {
namespace {

namespace c = ui::style::color;

constexpr int kTimeTag = 7301, kTextTag = 7302;
constexpr const char* kTeamLogo = "icon_lanqiu_fudonglogo.png";

std::shared_ptr<ui::Label> label(ui::Rect frame, double size, ui::Color color, bool bold = false,
                                 ui::TextAlignment alignment = ui::TextAlignment::Center) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
  l->setTextColor(color);
  l->setBackgroundColor(ui::Color::clear());
  l->setTextAlignment(alignment);
  return l;
}

}  // namespace

// ---- the game head

BasketballHeadView::BasketballHeadView(ui::Rect frame, GameSource game) : ui::View(frame), game_(std::move(game)) {
  setBackgroundColor(c::night);
  homeLogo_ = std::make_shared<ui::ImageView>(ui::Rect::make(22, 8, 36, 36));
  visitingLogo_ = std::make_shared<ui::ImageView>(ui::Rect::make(262, 8, 36, 36));
  for (auto* logo : {&homeLogo_, &visitingLogo_}) {
    (*logo)->setImage(ui::Image::named(kTeamLogo));
    addSubview(*logo);
  }
  home_ = label(ui::Rect::make(0, 48, 80, 20), ui::style::fontSize::footnote, c::textOnBrand);
  visiting_ = label(ui::Rect::make(240, 48, 80, 20), ui::style::fontSize::footnote, c::textOnBrand);
  score_ = label(ui::Rect::make(80, 10, 160, 36), 28, c::textOnBrand, true);
  status_ = label(ui::Rect::make(80, 48, 160, 20), ui::style::fontSize::caption, c::notice);
  for (auto* l : {&home_, &visiting_, &score_, &status_}) addSubview(*l);
  refreshView();
}

void BasketballHeadView::refreshView() {
  const auto game = game_ ? game_() : nullptr;
  if (!game) {
    home_->setText("");
    visiting_->setText("");
    score_->setText("-- : --");
    status_->setText("");
    return;
  }
  home_->setText(game->homeTeam().name);
  visiting_->setText(game->visitingTeam().name);
  score_->setText(game->scoreText());
  status_->setText(game->statusText());
}

// ---- the live view

BasketballLiveView::BasketballLiveView(ui::Rect frame, GameSource game, SpeakerSource speakers)
    : ui::View(frame), game_(std::move(game)), speakers_(std::move(speakers)) {
  setBackgroundColor(c::surface);
}

void BasketballLiveView::initSubViews() {
  if (!strip_) {
    strip_ = std::make_shared<ui::View>(ui::Rect::make(0, 0, bounds().size.width, kSpeakerHeight));
    strip_->setBackgroundColor(c::brandTint);
    speaker_ = label(ui::Rect::make(12, 0, bounds().size.width - 24, kSpeakerHeight), ui::style::fontSize::footnote, c::brand,
                     false, ui::TextAlignment::Left);
    strip_->addSubview(speaker_);
    addSubview(strip_);
    const auto tableHeight = bounds().size.height - kSpeakerHeight;
    table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, kSpeakerHeight, bounds().size.width, tableHeight));
    auto self = std::static_pointer_cast<BasketballLiveView>(sharedFromThis());
    table_->setDataSource(self);
    table_->setDelegate(self);
    addSubview(table_);
    empty_ = label(ui::Rect::make(0, kSpeakerHeight + 40, bounds().size.width, 24), ui::style::fontSize::body, c::textTertiary);
    empty_->setText("比赛直播即将开始");
    addSubview(empty_);
  }
  refreshSpeaker();
  refreshLive();
}

void BasketballLiveView::refreshSpeaker() {
  if (!speaker_) return;
  const auto names = speakers_ ? speakers_() : std::vector<std::string>{};
  speaker_->setText(names.empty() ? std::string("解说：暂无") : fmt::format("解说：{}", fmt::join(names, "、")));
}

void BasketballLiveView::refreshLive() {
  if (!table_) return;
  const auto game = game_ ? game_() : nullptr;
  empty_->setHidden(game && !game->liveLines().empty());
  table_->reloadData();
}

std::vector<std::string> BasketballLiveView::shownLines() const {
  std::vector<std::string> lines;
  const auto game = game_ ? game_() : nullptr;
  if (!game) return lines;
  for (auto it = game->liveLines().rbegin(); it != game->liveLines().rend(); ++it) {
    lines.push_back(it->time.empty() ? it->text : it->time + "  " + it->text);
  }
  return lines;
}

int BasketballLiveView::numberOfRowsInSection(ui::TableView&, int) {
  const auto game = game_ ? game_() : nullptr;
  return game ? static_cast<int>(game->liveLines().size()) : 0;
}

std::shared_ptr<ui::TableViewCell> BasketballLiveView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("basketballLiveCell");
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "basketballLiveCell");
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    auto time = label(ui::Rect::make(12, 4, 296, 16), ui::style::fontSize::caption, c::textSecondary, false,
                      ui::TextAlignment::Left);
    time->setTag(kTimeTag);
    auto text = label(ui::Rect::make(12, 20, 296, 32), ui::style::fontSize::footnote, c::text, false, ui::TextAlignment::Left);
    text->setNumberOfLines(2);
    text->setTag(kTextTag);
    cell->contentView().addSubview(time);
    cell->contentView().addSubview(text);
  }
  const auto game = game_ ? game_() : nullptr;
  if (!game) return cell;
  const auto& lines = game->liveLines();
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= lines.size()) return cell;
  const auto& line = lines[lines.size() - 1 - row];  // newest first
  if (auto* time = static_cast<ui::Label*>(cell->contentView().viewWithTag(kTimeTag))) time->setText(line.time);
  if (auto* text = static_cast<ui::Label*>(cell->contentView().viewWithTag(kTextTag))) text->setText(line.text);
  return cell;
}

std::optional<double> BasketballLiveView::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

}  // namespace zorva::channel
