#include "platform/ui/qt/Renderer.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/ui/Application.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/Painter.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace {

// Whether any view animates: when none does, the model values are what is drawn.
bool anyAnimation() { return Application::hasShared() && Application::shared().animator().runningCount() > 0; }

void record(View& view, Canvas& canvas, TimePoint at, bool animating) {
  if (view.hidden()) return;
  const PresentationValues p = animating ? view.presentation(at) : view.modelValues();
  if (p.alpha <= 0) return;
  const Size size = p.bounds.size;
  const Rect local = Rect::make(0, 0, size.width, size.height);
  const Layer& layer = view.layer();

  canvas.save();
  // The view's centre sits at its centre point in the superview's bounds; the transform turns
  // and scales about it.
  canvas.translate(p.center.x, p.center.y);
  if (!p.transform.isIdentity()) canvas.concat(p.transform);
  canvas.translate(-size.width / 2, -size.height / 2);
  if (p.alpha < 1) canvas.multiplyAlpha(p.alpha);

  if (auto pattern = view.backgroundPattern()) {
    if (layer.cornerRadius > 0) {
      canvas.save();
      canvas.clip(local, layer.cornerRadius);
      canvas.tileImage(pattern, local);
      canvas.restore();
    } else {
      canvas.tileImage(pattern, local);
    }
  } else if (!p.backgroundColor.isClear()) {
    if (layer.cornerRadius > 0) {
      canvas.fillRoundedRect(local, layer.cornerRadius, p.backgroundColor);
    } else {
      canvas.fillRect(local, p.backgroundColor);
    }
  }
  if (view.clipsToBounds()) canvas.clip(local, layer.cornerRadius);

  canvas.translate(-p.bounds.origin.x, -p.bounds.origin.y);
  view.drawContent(canvas);
  view.drawRect(canvas, p.bounds);
  for (const auto& subview : view.subviews()) record(*subview, canvas, at, animating);

  if (layer.borderWidth > 0 && !layer.borderColor.isClear()) {
    // The border lies inside the bounds, over the content and the subviews.
    canvas.translate(p.bounds.origin.x, p.bounds.origin.y);
    const double half = layer.borderWidth / 2;
    canvas.strokeRect(local.insetBy(half, half), layer.borderColor, layer.borderWidth,
                      layer.cornerRadius > 0 ? std::max(0.0, layer.cornerRadius - half) : 0);
  }
  canvas.restore();
}

}  // namespace

void recordView(View& view, Canvas& canvas, TimePoint at) { record(view, canvas, at, anyAnimation()); }

void recordScreen(Application& application, Canvas& canvas, TimePoint at) {
  const bool animating = application.animator().runningCount() > 0;
  for (Window* window : application.windows()) {
    if (window == nullptr || window->hidden()) continue;
    window->layoutIfNeeded();
    record(*window, canvas, at, animating);
  }
  if (application.statusBarHidden()) return;
  // The status bar stands for the phone's: dark, the time of day in the middle.
  const Rect bar = application.statusBarFrame();
  canvas.fillRect(bar, Color::rgb255(20, 20, 20));
  const std::time_t now = std::chrono::system_clock::to_time_t(application.clock()->wallNow());
  std::tm local{};
  localtime_r(&now, &local);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
  const Font font = Font::boldSystem(12);
  const auto& metrics = TextMetrics::shared();
  canvas.drawText(clock, font, Color::white(),
                  Point{bar.midX() - metrics.width(clock, font) / 2, bar.midY() - metrics.lineHeight(font) / 2});
}

Bitmap renderCanvas(const Canvas& canvas, Size size, double scale, Color background) {
  const int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  image.fill(qt::color(background));
  QPainter painter(&image);
  qt::prepare(painter);
  painter.scale(scale, scale);
  qt::replay(canvas.ops(), painter);
  painter.end();
  // Over an opaque background every pixel stays opaque, where premultiplied and straight alpha
  // are the same bytes: no conversion is needed.
  if (background.alpha >= 1) image.reinterpretAsFormat(QImage::Format_RGBA8888);
  return qt::bitmap(std::move(image));
}

Bitmap renderView(View& view, double scale, TimePoint at, Color background) {
  view.layoutIfNeeded();
  Canvas canvas;
  const Rect frame = view.frame();
  canvas.translate(-frame.origin.x, -frame.origin.y);
  recordView(view, canvas, at);
  return renderCanvas(canvas, frame.size, scale, background);
}

}  // namespace zorva::ui
