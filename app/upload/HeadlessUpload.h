#pragma once
// The program's headless recording upload: signs in, resumes the uploads a previous run left in the
// uploading folder, uploads a recording file through the chunked upload, reports its progress and
// the address the upload service saved it under, waits for the publish answer and signs out.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zorva {

class RunLoop;

namespace app {

struct HeadlessUploadOptions {
  std::string server;
  std::uint16_t port = 0;
  std::string account;
  std::string password;
  // The recording to upload (copied, the file itself stays); empty: only resume.
  std::filesystem::path file;
  // The upload service's address; empty: the list the service's configuration answer gave.
  std::string uploadHost;
  // The whole job gives up after this long.
  std::chrono::milliseconds bound{std::chrono::minutes(3)};
  // One report line (progress, the saved address, the outcome).
  std::function<void(const std::string&)> report;
};

struct HeadlessUploadResult {
  bool signedIn = false;
  bool resumed = false;    // an upload of this file was under way from an earlier run
  bool uploaded = false;   // saved by the upload service
  bool published = false;  // the publish answer arrived
  std::string recordingUrl;
};

HeadlessUploadResult runHeadlessUpload(RunLoop& mainLoop, const HeadlessUploadOptions& options);

}  // namespace app
}  // namespace zorva
