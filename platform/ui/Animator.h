#pragma once

// View animations on the run loop's clock. A change made inside an animation sets the model value
// at once; the animator records where the value came from, and the window draws the value in
// between (View::presentation). Completions run when the clock reaches the end; an animation
// removed or replaced before then completes with finished = false. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Geometry.h"

namespace zorva {
class RunLoop;
}

namespace zorva::ui {

class View;

struct AnimationOptions {
  AnimationOptions(double seconds = 0.2, double delaySeconds = 0, AnimationCurve animationCurve = AnimationCurve::EaseInOut,
                   std::string animationName = {})
      : duration(seconds), delay(delaySeconds), curve(animationCurve), name(std::move(animationName)) {}
  double duration = 0.2;  // seconds
  double delay = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  std::string name;
};

// The animatable properties and how many numbers each holds.
enum class AnimatedProperty : int { Center, Bounds, Alpha, Transform, BackgroundColor, ContentOffset, ContentInset };

class Animator {
 public:
  using Values = std::vector<double>;
  using Completion = std::function<void(bool finished)>;
  using DidStop = std::function<void(const std::string& name, bool finished)>;

  explicit Animator(RunLoop& loop);
  ~Animator();
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  // The application's animator.
  static Animator& shared();

  // The block form: changes run now, inside an animation; completion runs at the end.
  void animate(const AnimationOptions& options, const std::function<void()>& changes, Completion completion = {});
  // The begin/commit form; blocks may nest, each commit closes the innermost one.
  void beginAnimations(std::string name);
  void setAnimationDuration(double seconds);
  void setAnimationDelay(double seconds);
  void setAnimationCurve(AnimationCurve curve);
  void setAnimationDidStop(DidStop didStop);
  void commitAnimations();
  // False turns every change into an immediate one (completions still run).
  void setAnimationsEnabled(bool enabled) { enabled_ = enabled; }
  bool animationsEnabled() const { return enabled_; }

  // Called by the views' setters: inside an open animation, records the change.
  void record(View& view, AnimatedProperty property, Values from, Values to);
  bool isRecording() const { return enabled_ && !open_.empty(); }

  // The value drawn at time `at`, when an animation of the property runs then.
  bool presentationValue(const View& view, AnimatedProperty property, TimePoint at, Values& out) const;
  // Ends every animation of the view (completions with false on a later turn).
  void removeAllAnimations(const View& view);
  // A view being destroyed: its animations end.
  void forget(const View& view);
  bool isAnimating(const View& view) const;
  // True while some animation has not reached its end at time `at` (the window keeps drawing).
  bool hasRunningAnimations(TimePoint at) const;
  std::size_t runningCount() const { return running_.size(); }

  // The eased progress 0..1 of a curve at linear progress t in 0..1.
  static double ease(AnimationCurve curve, double t);

 private:
  struct Group {
    std::string name;
    Completion completion;
    DidStop didStop;
    int pending = 0;
    bool finished = true;
    bool done = false;
  };
  struct Open {
    AnimationOptions options;
    Completion completion;
    DidStop didStop;
    std::vector<std::pair<std::pair<const View*, AnimatedProperty>, std::pair<Values, Values>>> changes;
  };
  struct Running {
    Values from;
    Values to;
    TimePoint start;
    Duration duration;
    AnimationCurve curve;
    std::shared_ptr<Group> group;
    std::uint64_t id;
  };
  using Key = std::pair<const View*, AnimatedProperty>;

  void close(Open open);
  void end(const Key& key, bool finished);
  void settleGroup(const std::shared_ptr<Group>& group, bool finished);
  void runCompletion(const std::shared_ptr<Group>& group);

  RunLoop& loop_;
  bool enabled_ = true;
  std::vector<Open> open_;
  std::map<Key, Running> running_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva::ui
