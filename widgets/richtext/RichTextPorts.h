#pragma once

// What the rich-text views ask of the screens and services above them.

#include <cstdint>
#include <memory>

#include "foundation/ports/Port.h"

namespace zorva::ui {

struct VoiceNoteMessage;

// A chat screen (one-to-one or group), reached when it is on top of the main window's stack.
class ChatScreenHooks {
 public:
  virtual ~ChatScreenHooks() = default;
  // Shows the copy button of the table row.
  virtual void showCopyButtonOnCell(std::int32_t cellId) = 0;
  // Redraws the rows (a picture fetch started or ended).
  virtual void reloadView() = 0;
};

// Marks an incoming voice note played: the read mark goes to the service, the stored message gets
// state 3 and the peer's unread count is counted again.
class VoiceNoteReadPort {
 public:
  virtual ~VoiceNoteReadPort() = default;
  virtual void voiceMsgReaded(const VoiceNoteMessage& message) = 0;

  static std::shared_ptr<VoiceNoteReadPort> shared() { return PortSlot<VoiceNoteReadPort>::get(); }
  static void setShared(std::shared_ptr<VoiceNoteReadPort> port) { PortSlot<VoiceNoteReadPort>::set(std::move(port)); }
};

}  // namespace zorva::ui
