#include "channel/model/AskPacer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/logging/Log.h"

namespace zorva::channel {

AskPacer::AskPacer(Schedule schedule, Rule rule) : schedule_(std::move(schedule)), rule_(rule) {
  if (rule_.tries < 1) rule_.tries = 1;
  if (rule_.firstPause <= 0) rule_.firstPause = 1.0;
  if (rule_.growth < 1) rule_.growth = 1.0;
}

bool AskPacer::ask(const std::string& key, std::function<void()> send, std::function<void()> overdue) {
  if (!send) return false;
  auto& entries = state_->entries;
  if (entries.count(key) != 0) return false;  // out and unanswered: its retries are under way
  Entry entry;
  entry.tries = 1;
  entry.generation = state_->nextGeneration++;
  entry.send = send;
  entry.onOverdue = std::move(overdue);
  const auto generation = entry.generation;
  entries.emplace(key, std::move(entry));
  send();
  // The answer may have come at once (or the key been forgotten) while sending.
  const auto found = entries.find(key);
  if (found != entries.end() && found->second.generation == generation) scheduleRetry(state_, schedule_, rule_, key, found->second);
  return true;
}

void AskPacer::scheduleRetry(const std::shared_ptr<State>& state, const Schedule& schedule, const Rule& rule,
                             const std::string& key, const Entry& entry) {
  if (!schedule) return;
  // The pause grows with each paced try and then stays at its longest.
  const double pause = rule.firstPause * std::pow(rule.growth, std::min(entry.tries, rule.tries) - 1);
  std::weak_ptr<State> weak = state;
  schedule("ask " + key, pause, [weak, schedule, rule, key, generation = entry.generation] {
    retry(weak, schedule, rule, key, generation);
  });
}

void AskPacer::retry(const std::weak_ptr<State>& weak, const Schedule& schedule, const Rule& rule, const std::string& key,
                     std::uint64_t generation) {
  const auto state = weak.lock();
  if (!state) return;
  const auto found = state->entries.find(key);
  // Answered (or forgotten and asked anew) meanwhile: this retry is no longer the question's.
  if (found == state->entries.end() || found->second.generation != generation) return;
  auto& entry = found->second;
  // Not given up after the last paced try: the question goes on at the longest pause. Stopping
  // would leave a list whose answer was lost empty for good (the tree and the member list until
  // the person touches them, a sub-channel's detail until the next join).
  if (entry.tries >= rule.tries && !entry.overdue) {
    entry.overdue = true;
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: no answer to {} after {} tries, asking on at the longest pause",
                key, entry.tries);
    // The callback may answer, forget or ask anew: it gets its own copy, and the question is
    // looked up again after it (the same generation is the same, still valid, entry).
    if (auto onOverdue = entry.onOverdue) onOverdue();
    const auto again = state->entries.find(key);
    if (again == state->entries.end() || again->second.generation != generation) return;
  }
  ++entry.tries;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: no answer to {}, try {}", key, entry.tries);
  auto send = entry.send;
  scheduleRetry(state, schedule, rule, key, entry);
  send();
}

void AskPacer::answered(const std::string& key) { state_->entries.erase(key); }

void AskPacer::forgetAll() { state_->entries.clear(); }

bool AskPacer::waiting(const std::string& key) const { return state_->entries.count(key) != 0; }

bool AskPacer::overdue(const std::string& key) const {
  const auto found = state_->entries.find(key);
  return found != state_->entries.end() && found->second.overdue;
}

}  // namespace zorva::channel
