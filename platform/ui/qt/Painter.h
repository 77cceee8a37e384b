#pragma once

// Replaying recorded drawing onto Qt (platform/ui's .cpp files only).

#include <QPainter>
#include <QRectF>

#include <span>

#include "platform/ui/Canvas.h"

namespace zorva::ui::qt {

// Draws the operations in order; Save/Restore pairs left open are closed at the end.
void replay(std::span<const DrawOp> ops, QPainter& painter);
// An image scaled into target; a stretchable image keeps its caps and stretches its middle.
void drawImage(QPainter& painter, const Image& image, const QRectF& target);
// Sets up the painter the toolkit draws with (antialiasing, smooth images).
void prepare(QPainter& painter);

}  // namespace zorva::ui::qt
