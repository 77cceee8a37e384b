#include "channel/model/AskPacer.h"

#include <cmath>
#include <cstdint>

#include "foundation/logging/Log.h"

namespace zorva::channel {

AskPacer::AskPacer(Schedule schedule, Rule rule) : schedule_(std::move(schedule)), rule_(rule) {
  if (rule_.tries < 1) rule_.tries = 1;
  if (rule_.firstPause <= 0) rule_.firstPause = 1.0;
  if (rule_.growth < 1) rule_.growth = 1.0;
}

bool AskPacer::ask(const std::string& key, std::function<void()> send, std::function<void()> gaveUp) {
  if (!send) return false;
  auto& entries = state_->entries;
  if (entries.count(key) != 0) return false;  // out and unanswered, or given up
  Entry entry;
  entry.tries = 1;
  entry.generation = state_->nextGeneration++;
  entry.send = send;
  entry.onGiveUp = std::move(gaveUp);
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
  const double pause = rule.firstPause * std::pow(rule.growth, entry.tries - 1);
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
  if (found == state->entries.end() || found->second.generation != generation || found->second.gaveUp) return;
  auto& entry = found->second;
  if (entry.tries >= rule.tries) {
    entry.gaveUp = true;
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: no answer to {} after {} tries, given up", key, entry.tries);
    // The callback may ask again or forget: it gets its own copy.
    if (auto onGiveUp = entry.onGiveUp) onGiveUp();
    return;
  }
  ++entry.tries;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: no answer to {}, try {} of {}", key, entry.tries, rule.tries);
  auto send = entry.send;
  scheduleRetry(state, schedule, rule, key, entry);
  send();
}

void AskPacer::answered(const std::string& key) { state_->entries.erase(key); }

void AskPacer::forgetAll() { state_->entries.clear(); }

bool AskPacer::waiting(const std::string& key) const {
  const auto found = state_->entries.find(key);
  return found != state_->entries.end() && !found->second.gaveUp;
}

bool AskPacer::gaveUp(const std::string& key) const {
  const auto found = state_->entries.find(key);
  return found != state_->entries.end() && found->second.gaveUp;
}

}  // namespace zorva::channel
