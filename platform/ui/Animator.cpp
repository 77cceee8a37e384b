#include "platform/ui/Animator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace zorva::ui {

namespace {
Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

// A cubic Bézier from (0,0) to (1,1) with control points (x1,y1) and (x2,y2): y at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
  const auto at = [](double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 40; ++i) {
    t = (lo + hi) / 2;
    if (at(x1, x2, t) < x) lo = t; else hi = t;
  }
  return at(y1, y2, t);
}
}  // namespace

Animator::Animator(RunLoop& loop) : loop_(loop) {}

Animator::~Animator() { *alive_ = false; }

Animator& Animator::shared() { return Application::shared().animator(); }

double Animator::ease(AnimationCurve curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
  }
  return t;
}

void Animator::animate(const AnimationOptions& options, const std::function<void()>& changes, Completion completion) {
  open_.push_back(Open{options, std::move(completion), {}, {}});
  if (changes) changes();
  Open closing = std::move(open_.back());
  open_.pop_back();
  close(std::move(closing));
}

void Animator::beginAnimations(std::string name) {
  Open open;
  open.options.name = std::move(name);
  open_.push_back(std::move(open));
}

void Animator::setAnimationDuration(double s) {
  if (!open_.empty()) open_.back().options.duration = s;
}
void Animator::setAnimationDelay(double s) {
  if (!open_.empty()) open_.back().options.delay = s;
}
void Animator::setAnimationCurve(AnimationCurve curve) {
  if (!open_.empty()) open_.back().options.curve = curve;
}
void Animator::setAnimationDidStop(DidStop didStop) {
  if (!open_.empty()) open_.back().didStop = std::move(didStop);
}

void Animator::commitAnimations() {
  if (open_.empty()) return;
  Open closing = std::move(open_.back());
  open_.pop_back();
  close(std::move(closing));
}

void Animator::record(View& view, AnimatedProperty property, Values from, Values to) {
  if (!isRecording()) return;
  auto& changes = open_.back().changes;
  const Key key{&view, property};
  // Two changes of one property in one block animate from the first value to the last.
  for (auto& change : changes) {
    if (change.first == key) {
      change.second.second = std::move(to);
      return;
    }
  }
  changes.push_back({key, {std::move(from), std::move(to)}});
}

void Animator::close(Open open) {
  auto group = std::make_shared<Group>();
  group->name = open.options.name;
  group->completion = std::move(open.completion);
  group->didStop = std::move(open.didStop);
  const TimePoint now = loop_.clock()->now();
  const TimePoint start = now + seconds(open.options.delay);
  const Duration duration = seconds(open.options.duration);
  for (auto& [key, fromTo] : open.changes) {
    // A new animation of the same property replaces the running one, which ends unfinished; the
    // new one starts from what is drawn now.
    Values from = fromTo.first;
    if (running_.count(key)) {
      presentationValue(*key.first, key.second, now, from);
      end(key, false);
    }
    if (!enabled_) continue;
    ++group->pending;
    running_[key] = Running{std::move(from), std::move(fromTo.second), start, duration, open.options.curve, group, nextId_++};
    const std::uint64_t id = running_[key].id;
    std::weak_ptr<bool> alive = alive_;
    loop_.performAfter(start + duration - now, [this, alive, key = key, id] {
      if (alive.expired()) return;
      const auto it = running_.find(key);
      if (it != running_.end() && it->second.id == id) end(key, true);
    });
  }
  if (group->pending == 0) {
    // Nothing to animate: the completion still comes on a later turn, finished.
    std::weak_ptr<bool> alive = alive_;
    loop_.performAfter(start + duration - now, [this, alive, group] {
      if (!alive.expired()) runCompletion(group);
    });
  }
  View::markTreeChanged();
}

void Animator::end(const Key& key, bool finished) {
  const auto it = running_.find(key);
  if (it == running_.end()) return;
  auto group = it->second.group;
  running_.erase(it);
  settleGroup(group, finished);
  View::markTreeChanged();
}

void Animator::settleGroup(const std::shared_ptr<Group>& group, bool finished) {
  if (!finished) group->finished = false;
  if (--group->pending > 0) return;
  if (finished) {
    runCompletion(group);
    return;
  }
  // Removed animations report on a later turn, never inside the caller's change.
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive, group] {
    if (!alive.expired()) runCompletion(group);
  });
}

void Animator::runCompletion(const std::shared_ptr<Group>& group) {
  if (group->done) return;
  group->done = true;
  if (group->didStop) group->didStop(group->name, group->finished);
  if (group->completion) group->completion(group->finished);
}

bool Animator::presentationValue(const View& view, AnimatedProperty property, TimePoint at, Values& out) const {
  const auto it = running_.find(Key{&view, property});
  if (it == running_.end()) return false;
  const Running& r = it->second;
  double t = 1;
  if (at <= r.start) {
    t = 0;
  } else if (r.duration.count() > 0) {
    t = std::chrono::duration<double>(at - r.start) / std::chrono::duration<double>(r.duration);
  }
  const double p = ease(r.curve, t);
  out.resize(r.to.size());
  for (std::size_t i = 0; i < r.to.size(); ++i) {
    const double from = i < r.from.size() ? r.from[i] : r.to[i];
    out[i] = from + (r.to[i] - from) * p;
  }
  return true;
}

void Animator::removeAllAnimations(const View& view) {
  std::vector<Key> keys;
  for (const auto& [key, running] : running_) {
    if (key.first == &view) keys.push_back(key);
  }
  for (const auto& key : keys) end(key, false);
}

void Animator::forget(const View& view) {
  removeAllAnimations(view);
  for (auto& open : open_) {
    std::erase_if(open.changes, [&](const auto& change) { return change.first.first == &view; });
  }
}

bool Animator::isAnimating(const View& view) const {
  return std::any_of(running_.begin(), running_.end(), [&](const auto& entry) { return entry.first.first == &view; });
}

bool Animator::hasRunningAnimations(TimePoint at) const {
  return std::any_of(running_.begin(), running_.end(),
                     [&](const auto& entry) { return entry.second.start + entry.second.duration > at; });
}

}  // namespace zorva::ui
