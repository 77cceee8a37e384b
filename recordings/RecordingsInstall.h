#pragma once

#include <memory>

#include "recordings/SocBiz.h"

namespace zorva {

class ImBiz;

// The recordings service over the messaging core: SocBiz sends through the core's link and reads its
// login state, received recordings envelopes reach the reply dispatch, and the cache lives under the
// application's documents folder.
class ImBizSocHost : public SocBizHost {
 public:
  explicit ImBizSocHost(std::weak_ptr<ImBiz> biz) : biz_(std::move(biz)) {}
  bool loginedSuccess() const override;
  bool isOnline(bool showAlert) override;
  bool isGuest() const override;
  std::int32_t myUid() const override;
  void sendDataWithEncrypt(std::string payload) override;
  void playVibrate() override;

 private:
  std::weak_ptr<ImBiz> biz_;
};

// Makes the recordings service of the messaging core and installs it; answers it.
std::shared_ptr<SocBiz> installRecordings(const std::shared_ptr<ImBiz>& biz);

}  // namespace zorva
