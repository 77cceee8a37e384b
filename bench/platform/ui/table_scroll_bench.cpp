// Scrolling a 1,000-row table from top to bottom, 20 points a step, with cells made only for the
// rows on screen and reused, beside the peer a table without reuse would be: every row's cell made
// and laid out at once. The ratio is printed at the end of the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/platform/ui/UiBenchMain.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

using namespace zorva::ui;

constexpr int kRows = 1000;

double heightOf(int row) { return row % 3 ? 44.0 : 66.0; }

std::shared_ptr<TableViewCell> fill(std::shared_ptr<TableViewCell> cell, int row) {
  cell->textLabel()->setText("联系人 " + std::to_string(row));
  cell->setAccessoryType(CellAccessory::DisclosureIndicator);
  return cell;
}

struct Rows : TableViewDataSource, TableViewDelegate {
  int numberOfRowsInSection(TableView&, int) override { return kRows; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    return fill(cell ? cell : std::make_shared<TableViewCell>(CellStyle::Default, "row"), path.row);
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath path) override { return heightOf(path.row); }
};

void BM_TableScrollTopToBottom(benchmark::State& state) {
  auto window = std::make_shared<Window>();
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(Rect::make(0, 20, 320, 460));
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  for (auto _ : state) {
    table->setContentOffset(Point{0, 0});
    table->layoutIfNeeded();
    for (double y = 0; y <= table->maximumContentOffset().y; y += 20) {
      table->setContentOffset(Point{0, y});
      window->layoutIfNeeded();
    }
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableScrollTopToBottom)->Unit(benchmark::kMillisecond);

void BM_AllRowsLaidOutAtOnce(benchmark::State& state) {
  auto window = std::make_shared<Window>();
  for (auto _ : state) {
    auto content = std::make_shared<View>(Rect::make(0, 20, 320, 460));
    window->addSubview(content);
    double y = 0;
    for (int row = 0; row < kRows; ++row) {
      auto cell = fill(std::make_shared<TableViewCell>(CellStyle::Default, "row"), row);
      cell->setFrame(Rect::make(0, y, 320, heightOf(row)));
      y += heightOf(row);
      content->addSubview(cell);
    }
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(content->subviews().size());
    content->removeFromSuperview();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AllRowsLaidOutAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(
      argc, argv,
      {{"1,000-row table scrolled top to bottom / all rows laid out at once", "BM_TableScrollTopToBottom", "BM_AllRowsLaidOutAtOnce"}});
}
