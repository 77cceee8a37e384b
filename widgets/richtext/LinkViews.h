#pragma once

// The child views of a rich-text view that answer taps: the link label (a web address, a social
// link or a channel link) and the link picture (a chat picture or its placeholder). The rich-text
// view hands a tap to the first child under it that is ZClickable. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace zorva::ui {

class ZRichEdit;

class ZClickable {
 public:
  virtual ~ZClickable() = default;
  virtual void onClicked(ZRichEdit& richEdit) = 0;
};

// What a tap on a link does.
struct LinkAction {
  enum class Kind { None, WebPage, Channel };
  Kind kind = Kind::None;
  std::string address;     // WebPage: as the rich-text view is to open it
  std::int32_t channel = 0;  // Channel
  friend bool operator==(const LinkAction&, const LinkAction&) = default;
};
// A link of 3 characters or fewer does nothing; a link without "$" is a web address; a "$" link
// (from a social tag) opens the page from its first "http://" or "https://" on, else enters the
// channel numbered after its first "zorva://" (0 when no digits follow).
[[nodiscard]] LinkAction linkActionFor(std::string_view link);

class UIUrlLabel : public Label, public ZClickable {
  ZORVA_UI_CLASS(UIUrlLabel, Label)
 public:
  explicit UIUrlLabel(std::string url) : mUrl(std::move(url)) {}
  const std::string& url() const { return mUrl; }
  void onClicked(ZRichEdit& richEdit) override;

 private:
  std::string mUrl;
};

class UIUrlImageView : public ImageView, public ZClickable {
  ZORVA_UI_CLASS(UIUrlImageView, ImageView)
 public:
  // Takes the image's size.
  UIUrlImageView(std::shared_ptr<const Image> image, std::string url);
  const std::string& url() const { return mUrl; }
  // The full picture in the viewer when it is on the device; else starts its fetch (unless one
  // runs) and asks the chat screen on top to redraw.
  void onClicked(ZRichEdit& richEdit) override;

 private:
  std::string mUrl;
};

}  // namespace zorva::ui
