#include "widgets/SmileIconViewController.h"

#include <cmath>

#include "platform/ui/Image.h"
#include "widgets/SmileyUtil.h"

namespace zorva::ui {

namespace {
constexpr int FirstPageCount = 28;
constexpr double IconSide = 32;
constexpr double StepX = 45;
constexpr double StepY = 50;
constexpr double PageControlHeight = 20;
}  // namespace

// --- page control ---

void ZorvaPageControl::setImagePageStateNormal(std::shared_ptr<const Image> image) {
  normal_ = std::move(image);
  updateDots();
}

void ZorvaPageControl::setImagePageStateHighlighted(std::shared_ptr<const Image> image) {
  highlighted_ = std::move(image);
  updateDots();
}

void ZorvaPageControl::endTrackingWithTouch(const Touch& touch) {
  PageControl::endTracking(touch);
  updateDots();
}

void ZorvaPageControl::updateDots() {
  PageControl::updateDots();
  if (!normal_ && !highlighted_) return;
  const auto dotViews = dots();
  for (std::size_t i = 0; i < dotViews.size(); ++i)
    dotViews[i]->setImage(static_cast<int>(i) == currentPage() ? normal_ : highlighted_);
}

// --- page ---

SmileIconPage::SmileIconPage(Rect frame, int beginIndex, int count)
    : View(frame), smileNameAry_(getAllSmileName()), beginIndex_(beginIndex), count_(count) {
  bgView_ = std::make_shared<ImageView>(Rect::make(0, 0, frame.size.width, frame.size.height));
  bgView_->setImage(Image::named("bg_channel_biaoqing_bg.png"));
  addSubview(bgView_);
  for (int i = 0; i < count; ++i) {
    auto icon = std::make_shared<ImageView>(iconRect(i));
    icon->setBackgroundColor(Color::clear());
    icon->setImage(Image::named(SmileyUtil::pictureName(beginIndex + i)));
    addSubview(icon);
  }
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
}

std::vector<std::string> SmileIconPage::getAllSmileName() { return SmileyUtil::displayTexts(); }

Rect SmileIconPage::iconRect(int i) {
  return Rect::make((i % Columns) * StepX + 9, (i / Columns) * StepY + 20, IconSide, IconSide);
}

int SmileIconPage::GetImgID(Point point, Rect* rect) const {
  point.x -= difX_;
  for (int i = 0; i < count_; ++i) {
    const Rect r = iconRect(i);
    if (rect) *rect = r;
    if (point.x >= r.minX() && point.x < r.maxX() && point.y >= r.minY() && point.y < r.maxY()) return i;
  }
  return NoSmiley;
}

void SmileIconPage::touchesEnded(const TouchSet& touches, const Event& event) {
  View::touchesEnded(touches, event);
  if (touches.empty() || !superview()) return;
  const int index = GetImgID(touches.front()->locationInView(superview()), nullptr);
  const auto row = static_cast<std::size_t>(beginIndex_ + index);
  if (index < NoSmiley && target_ && index < count_ && row < smileNameAry_.size()) target_(smileNameAry_[row]);
}

// --- picker ---

std::shared_ptr<SmileIconViewController> SmileIconViewController::create(Rect frame) {
  auto picker = std::make_shared<SmileIconViewController>(frame);
  picker->awakeFromNib();
  return picker;
}

SmileIconViewController::SmileIconViewController(Rect frame) : View(frame) {
  const double w = frame.size.width, h = frame.size.height;
  scrollView_ = std::make_shared<ScrollView>(Rect::make(0, 0, w, h));
  pageControl_ = std::make_shared<ZorvaPageControl>(Rect::make(0, h - PageControlHeight, w, PageControlHeight));
  addSubview(scrollView_);
  addSubview(pageControl_);
}

void SmileIconViewController::awakeFromNib() {
  ScrollView& scroll = *scrollView_;
  scroll.pagingEnabled = true;
  scroll.setContentSize(Size{scroll.frame().size.width * Pages, scroll.frame().size.height});
  scroll.showsHorizontalScrollIndicator = false;
  scroll.showsVerticalScrollIndicator = false;
  scroll.scrollsToTop = false;
  scroll.setDelegate(std::static_pointer_cast<SmileIconViewController>(sharedFromThis()));
  pageControl_->setNumberOfPages(Pages);
  pageControl_->setCurrentPage(0);
  pageControl_->setImagePageStateNormal(Image::named("icon_conv_bq_yuan"));
  pageControl_->setImagePageStateHighlighted(Image::named("icon_conv_bq_yuan1"));
  std::weak_ptr<SmileIconViewController> weak = std::static_pointer_cast<SmileIconViewController>(sharedFromThis());
  pageControl_->addAction(
      [weak](Control&) {
        if (auto picker = weak.lock()) picker->changePage();
      },
      ControlEvent::ValueChanged);
  loadScrollViewWithPage(0);
  loadScrollViewWithPage(1);
  bringSubviewToFront(pageControl_.get());
}

SmileIconPage* SmileIconViewController::page(int index) const {
  return index >= 0 && index < Pages ? viewControllers_[index].get() : nullptr;
}

void SmileIconViewController::setTarget(const SmileIconPage::Target& target) {
  for (const auto& page : viewControllers_)
    if (page) page->setTarget(target);
}

void SmileIconViewController::loadScrollViewWithPage(int page) {
  if (page < 0 || page >= Pages) return;
  const Size size = scrollView_->frame().size;
  auto& slot = viewControllers_[page];
  if (!slot) {
    const Rect frame = Rect::make(0, 0, PageWidth, PageHeight);
    slot = page == 0 ? std::make_shared<SmileIconPage>(frame, 0, FirstPageCount)
                     : std::make_shared<SmileIconPage>(frame, FirstPageCount, SmileyUtil::Count - FirstPageCount);
    if (page == 1) slot->setDifX(static_cast<int>(size.width));
  }
  if (!slot->superview()) {
    slot->setFrame(Rect::make(page * size.width, 0, size.width, size.height));
    scrollView_->addSubview(slot);
  }
}

void SmileIconViewController::loadAround(int page) {
  loadScrollViewWithPage(page - 1);
  loadScrollViewWithPage(page);
  loadScrollViewWithPage(page + 1);
}

void SmileIconViewController::scrollViewDidScroll(ScrollView& scroll) {
  if (pageControlUsed_) return;
  const double width = scroll.frame().size.width;
  const int page = static_cast<int>(std::floor((scroll.contentOffset().x - width / 2) / width)) + 1;
  pageControl_->setCurrentPage(page);
  loadAround(page);
  bringSubviewToFront(pageControl_.get());
}

void SmileIconViewController::scrollViewWillBeginDragging(ScrollView&) { pageControlUsed_ = false; }

void SmileIconViewController::scrollViewDidEndDecelerating(ScrollView&) { pageControlUsed_ = false; }

void SmileIconViewController::changePage() {
  const int page = pageControl_->currentPage();
  loadAround(page);
  const Size size = scrollView_->frame().size;
  scrollView_->scrollRectToVisible(Rect::make(page * size.width, 0, size.width, size.height), true);
  pageControlUsed_ = true;
  bringSubviewToFront(pageControl_.get());
}

}  // namespace zorva::ui
