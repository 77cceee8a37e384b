#pragma once
// The pace of the room's questions about what it lacks (a sub-channel's details, a member list, the
// sub-channel tree, member records). The screens ask each time they redraw, once a second and
// more; a question goes to the service only when it is not already out. While it is unanswered it
// goes again after a pause that doubles each time. After the last paced try it is overdue: the
// screen says the list could not be loaded, and the question goes on going out at the longest
// pause until the answer comes or the room starts over (a new join, the user pulling the list).
// It never stops for good: a lost answer would otherwise leave the sub-channel tree or the member
// list empty until the person thought to touch it, and a sub-channel's detail (the mode label)
// would never be asked again until the next join.
//
// Main thread only. The pending retries hold no reference to the pacer: dropped with it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zorva::channel {

// How often an unanswered question goes again.
struct AskRule {
  double firstPause = 2.0;  // seconds before the first try is sent again
  double growth = 2.0;      // each further pause is this many times the last
  int tries = 5;            // paced sends, the first included; later ones wait the longest pause
};

class AskPacer {
 public:
  using Rule = AskRule;
  // Runs work on the main run loop after the delay, in place of pending work of the same name.
  using Schedule = std::function<void(const std::string& name, double seconds, std::function<void()> work)>;

  explicit AskPacer(Schedule schedule, Rule rule = {});
  AskPacer(const AskPacer&) = delete;
  AskPacer& operator=(const AskPacer&) = delete;

  // Sends the question now unless it is already out (false then). `overdue` runs once, when the
  // last paced try has gone unanswered for its whole pause; the question still goes again.
  bool ask(const std::string& key, std::function<void()> send, std::function<void()> overdue = {});
  // The answer came: the next ask of the key sends at once.
  void answered(const std::string& key);
  // Every key forgotten (the room starts over): the next asks send at once.
  void forgetAll();
  bool waiting(const std::string& key) const;
  // Out and unanswered after every paced try.
  bool overdue(const std::string& key) const;
  const Rule& rule() const { return rule_; }

 private:
  struct Entry {
    int tries = 0;
    bool overdue = false;
    std::uint64_t generation = 0;  // which ask the scheduled retry belongs to
    std::function<void()> send;
    std::function<void()> onOverdue;
  };
  struct State {
    std::map<std::string, Entry> entries;
    std::uint64_t nextGeneration = 1;
  };
  static void retry(const std::weak_ptr<State>& weak, const Schedule& schedule, const Rule& rule,
                    const std::string& key, std::uint64_t generation);
  static void scheduleRetry(const std::shared_ptr<State>& state, const Schedule& schedule, const Rule& rule,
                            const std::string& key, const Entry& entry);

  Schedule schedule_;
  Rule rule_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zorva::channel
