#pragma once

// The client's one style source: palette, corner radii, font sizes and paddings. Screens and the
// artwork generator (tools/artwork) take their colours and measures from here, so that a colour
// changes in one place. Header-only and constexpr: the generator includes it without linking the
// toolkit.

#include "platform/ui/Geometry.h"

namespace zorva::ui::style {

// ---- palette ----
namespace color {
// The brand blue of bars and primary buttons, with its pressed and tinted forms.
inline constexpr Color brand = Color::rgb255(37, 110, 214);
inline constexpr Color brandPressed = Color::rgb255(27, 86, 176);
inline constexpr Color brandTint = Color::rgb255(229, 239, 252);

// Backgrounds: the page behind grouped content, the surface of cells, fields and sheets.
inline constexpr Color page = Color::rgb255(242, 243, 247);
inline constexpr Color surface = Color::rgb255(255, 255, 255);
inline constexpr Color surfacePressed = Color::rgb255(234, 236, 241);
inline constexpr Color fieldBorder = Color::rgb255(214, 218, 226);
inline constexpr Color separator = Color::rgb255(226, 228, 234);

// Text: primary, secondary (notes, times), tertiary (placeholders, disabled), on the brand.
inline constexpr Color text = Color::rgb255(28, 30, 36);
inline constexpr Color textSecondary = Color::rgb255(104, 110, 124);
inline constexpr Color textTertiary = Color::rgb255(166, 171, 182);
inline constexpr Color textOnBrand = Color::rgb255(255, 255, 255);
inline constexpr Color link = brand;

// States: green for go and online, red for stop, errors and badges, amber for notices.
inline constexpr Color positive = Color::rgb255(38, 166, 91);
inline constexpr Color positivePressed = Color::rgb255(28, 134, 72);
inline constexpr Color negative = Color::rgb255(226, 64, 60);
inline constexpr Color negativePressed = Color::rgb255(186, 46, 44);
inline constexpr Color notice = Color::rgb255(240, 158, 36);
inline constexpr Color noticeTint = Color::rgb255(255, 246, 222);
inline constexpr Color neutral = Color::rgb255(188, 193, 204);  // disabled controls, idle dots

// Dark surfaces: the dim behind overlays, toasts and the waiting box, the call screen.
inline constexpr Color dim = Color::rgb255(0, 0, 0, 0.4);
inline constexpr Color overlay = Color::rgb255(20, 22, 28, 0.86);
// The toast's backing: opaque, so that its text reads over any screen, text or keys behind it.
inline constexpr Color toast = Color::rgb255(32, 34, 40);
inline constexpr Color night = Color::rgb255(24, 30, 44);
}  // namespace color

// ---- measures (points) ----
namespace radius {
inline constexpr double small = 4;   // badges of text, thumbnails
inline constexpr double medium = 8;  // buttons, fields, cards
inline constexpr double large = 14;  // bubbles, sheets
}  // namespace radius

namespace fontSize {
inline constexpr double caption = 11;
inline constexpr double footnote = 13;
inline constexpr double body = 15;
inline constexpr double headline = 17;
inline constexpr double barTitle = 18;
}  // namespace fontSize

namespace padding {
inline constexpr double tight = 4;
inline constexpr double small = 8;
inline constexpr double medium = 12;
inline constexpr double large = 20;
}  // namespace padding

// A hairline: one pixel at 2x.
inline constexpr double hairline = 0.5;

// The tones of the drawn stand-in portraits, avatars and tiles: calm, mid-light colours on which
// a white glyph reads well.
inline constexpr Color portraitColors[] = {
    Color::rgb255(86, 130, 214), Color::rgb255(64, 160, 150), Color::rgb255(224, 128, 84),
    Color::rgb255(150, 110, 200), Color::rgb255(214, 96, 120), Color::rgb255(70, 150, 92),
    Color::rgb255(200, 150, 60),  Color::rgb255(96, 120, 150),
};

}  // namespace zorva::ui::style
