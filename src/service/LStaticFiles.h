#pragma once
// The web remote's files as `ostreld` serves them: read from the web folder
// and never from outside it, compressed with gzip (zlib) for a client that
// takes it, and named by their content (an ETag), so that a page loaded
// again only asks whether each file changed and gets 304 without a body. A
// file is read and compressed once and kept while its size, time and inode
// stay the same: an edited or replaced file is read again. No Qt, no Beast.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ostrel::service {

struct StaticAnswer {
    unsigned status = 200;  // 200, 304, or 400 / 404 with error and detail
    std::string contentType;
    std::string etag;  // "\"...\"", as the header carries it
    bool gzip = false;
    std::shared_ptr<const std::string> body;  // the bytes to send (gzip: compressed)
    std::string error, detail;
};

class LStaticFiles {
  public:
    static constexpr std::size_t kFileMax = 16 << 20;

    explicit LStaticFiles(std::string webDir);

    // The file a path of the request names ("/" is /index.html);
    // `acceptsGzip` from the request's Accept-Encoding (AcceptsGzip),
    // `ifNoneMatch` its If-None-Match as given.
    StaticAnswer Get(std::string_view path, bool acceptsGzip, std::string_view ifNoneMatch);

  private:
    struct Entry;
    std::shared_ptr<const Entry> Load(const std::string& rel);

    const std::string webDir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Entry>> cache_;
};

// Whether an Accept-Encoding value takes gzip (not with q=0).
bool AcceptsGzip(std::string_view acceptEncoding);

// The MIME type a file's name gives.
std::string MimeType(std::string_view path);

}  // namespace ostrel::service
