#pragma once

// Drawing the screens do with the recorded canvas's operations: a turn about a point (a ring
// turning around an arrow), a radial gradient with stops (drawn as rings from the outside in), and
// a pie sector given the toolkit's way (radians, clockwise from a start angle, y down).

#include <vector>

#include "platform/ui/Canvas.h"

namespace zorva::ui {

// What follows turns by radians (clockwise on screen) about the point.
void rotateAbout(Canvas& canvas, Point pivot, double radians);

struct GradientStop {
  double location = 0;  // 0 at the centre, 1 at the radius
  Color color;
};
// Fills the disc of radius about centre with colours between the stops (the first stop's colour
// inside its location, the last one's up to the radius), in `rings` steps.
void fillRadialGradient(Canvas& canvas, Point centre, double radius, const std::vector<GradientStop>& stops, int rings = 48);

// A filled sector of the circle about centre from startRadians to endRadians, both measured as the
// toolkit does (0 at three o'clock, growing clockwise on screen).
void fillSectorRadians(Canvas& canvas, Point centre, double radius, double startRadians, double endRadians, Color color);

}  // namespace zorva::ui
