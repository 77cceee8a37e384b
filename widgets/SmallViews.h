#pragma once

// Small leftovers the screens name: two image views whose address setters do nothing, and the
// conversion of a zero-terminated wide-character string to UTF-8.

#include <string>

#include "platform/ui/ImageView.h"

namespace zorva::ui {

class ChannelLogUIImage : public ImageView {
  ZORVA_UI_CLASS(ChannelLogUIImage, ImageView)
 public:
  using ImageView::ImageView;
  // Does nothing.
  void setImageWithUrl(const std::string& /*url*/, std::shared_ptr<const Image> /*defaultImage*/) {}
};

class DynamicImageView : public ImageView {
  ZORVA_UI_CLASS(DynamicImageView, ImageView)
 public:
  using ImageView::ImageView;
  // Does nothing.
  void setImageWithUrl(const std::string& /*url*/, const std::string& /*defaultImageName*/) {}
};

// The wide-character text as UTF-8 (characters that are no valid code point become U+FFFD).
std::string getStringFromWChar(const wchar_t* text);

}  // namespace zorva::ui
