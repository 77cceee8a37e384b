#pragma once

#include "service/biz/FileMsgHandler.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/IncomingPorts.h"

namespace zorva {

// Starts the media downloads of an incoming message for the incoming handlers. The handler that
// ends the downloads waits for the row the handlers store after this call.
class FileMsgHandlerStarter : public FileMsgHandlerPort {
 public:
  explicit FileMsgHandlerStarter(ImBiz& biz) : biz_(biz) {}
  DBTMessage startDownload(const DBTMessage& message, std::int32_t uri) override {
    DBTMessage stored = message;
    stored.text = FileMsgHandler::preprocessMessage(message.text);
    FileMsgHandler::start(biz_, stored, uri);
    return stored;
  }

 private:
  ImBiz& biz_;
};

}  // namespace zorva
