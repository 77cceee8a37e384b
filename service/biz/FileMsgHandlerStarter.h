#pragma once

#include "service/biz/FileMsgHandler.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/IncomingPorts.h"

namespace zorva {

// Starts the media downloads of an incoming message for the incoming handlers, and tells the
// handler whether the row it waits for was stored.
class FileMsgHandlerStarter : public FileMsgHandlerPort {
 public:
  explicit FileMsgHandlerStarter(ImBiz& biz) : biz_(biz) {}
  DBTMessage startDownload(const DBTMessage& message, std::int32_t uri) override {
    DBTMessage stored = message;
    stored.text = FileMsgHandler::preprocessMessage(message.text);
    FileMsgHandler::start(biz_, stored, uri);
    return stored;
  }
  void rowStored(const DBTMessage& message, bool stored) override { FileMsgHandler::rowStored(biz_, message, stored); }

 private:
  ImBiz& biz_;
};

}  // namespace zorva
