#pragma once
// A multipart/form-data body with a fixed boundary, for tests that post uploads by hand.
#include <string>
#include <string_view>
#include <utility>

namespace zorva::test {

class MultipartForm {
 public:
  explicit MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

  void addField(std::string_view name, std::string_view value) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
    parts_.append(value);
    parts_ += "\r\n";
  }
  void addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
               std::string_view bytes) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" +
              std::string(fileName) + "\"\r\n";
    parts_ += "Content-Type: " + std::string(contentType) + "\r\n\r\n";
    parts_.append(bytes);
    parts_ += "\r\n";
  }
  // The body with its closing boundary.
  std::string body() const { return parts_ + "--" + boundary_ + "--\r\n"; }
  std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }

 private:
  std::string boundary_;
  std::string parts_;
};

}  // namespace zorva::test
