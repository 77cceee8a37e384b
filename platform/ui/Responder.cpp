#include "platform/ui/Responder.h"

#include "platform/ui/View.h"

namespace zorva::ui {

namespace {
Responder* firstResponder = nullptr;
}

Responder* currentFirstResponder() { return firstResponder; }

Point Touch::locationInView(const View* target) const {
  if (!target) return windowLocation;
  return target->convertPointFromView(windowLocation, nullptr);
}

Responder::~Responder() {
  if (firstResponder == this) firstResponder = nullptr;
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
  if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
  if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
  if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder() {
  if (firstResponder == this) return true;
  if (!canBecomeFirstResponder()) return false;
  if (firstResponder && !firstResponder->resignFirstResponder()) return false;
  firstResponder = this;
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (firstResponder != this) return true;
  if (!canResignFirstResponder()) return false;
  firstResponder = nullptr;
  didResignFirstResponder();
  return true;
}

bool Responder::isFirstResponder() const { return firstResponder == this; }

}  // namespace zorva::ui
