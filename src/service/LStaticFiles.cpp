/*
 * Serves files from the web folder. Get vets the path with PlainPath, then Load opens the file and
 * checks it with fstat. The cache, keyed by relative path, returns the stored Entry while device,
 * inode, size and modification time all match. Otherwise the file is read again, named with
 * ContentTag and, for text types, gzipped once. Entries are held through shared_ptr to const, so a
 * body handed out stays valid after the cache replaces it. The mutex guards only the map; reading
 * and compressing run unlocked, and the last store wins.
 */
#include "LStaticFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <cstdio>
#include <optional>

namespace ostrel::service {

namespace {

// Compressed only where it pays: texts (a PNG or a font is compressed already).
bool Compressible(std::string_view type) {
    // Prefix tests, so a type carrying "; charset=utf-8" still matches.
    return type.starts_with("text/") || type.starts_with("application/json") ||
           type.starts_with("image/svg+xml");
}

// gzip at the strongest level: the same bytes give the same file (zlib
// writes no name and no time into the header).
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    // Window bits of 15 + 16 make zlib write a gzip header and trailer rather than a zlib one.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The output gets room for the whole stream, so the single deflate call with Z_FINISH can end
    // it.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, Z_FINISH);
    // total_out is the count of bytes written; the unused room is cut off.
    out.resize(z.total_out);
    deflateEnd(&z);
    // Any result other than Z_STREAM_END gives an empty string, which Load treats as having no
    // gzip form.
    return done == Z_STREAM_END ? out : std::string();
}

// The content's name: FNV-1a over its bytes, and its size.
std::string ContentTag(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[48];
    // The quotes belong to the ETag value. The part after the dash is the size in hex: a 4096-byte
    // file ends in "-1000".
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(h),
                  bytes.size());
    return text;
}

// A path of the web folder: "/", or parts that are plain names (no "..",
// ".", empty part, hidden name, escape, backslash or NUL).
bool PlainPath(const std::string& rel) {
    // Refusing '%' keeps an encoded sequence such as %2e from reaching the disk as a name.
    if (rel.empty() || rel.front() != '/' || rel.find_first_of("%\\", 0) != std::string::npos ||
        rel.find('\0') != std::string::npos)
        return false;
    // Going up to size lets a trailing slash yield an empty last part. "/a/b.js" splits into "a"
    // and "b.js" and passes; "/a/" gives "a" and "" and fails.
    for (std::size_t at = 1; at <= rel.size();) {
        const auto slash = std::min(rel.find('/', at), rel.size());
        const std::string part = rel.substr(at, slash - at);
        // A leading dot rules out ".", ".." and hidden names in one test.
        if (part.empty() || part.front() == '.') return false;
        at = slash + 1;
    }
    return true;
}

}  // namespace

struct LStaticFiles::Entry {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::string type, etag;
    std::shared_ptr<const std::string> plain, gzip;  // gzip: none when it does not pay
};

LStaticFiles::LStaticFiles(std::string webDir) : webDir_(std::move(webDir)) {}

std::shared_ptr<const LStaticFiles::Entry> LStaticFiles::Load(const std::string& rel) {
    const std::string full = webDir_ + rel;
    // O_NOFOLLOW refuses the file when the last part of the path is a symbolic link.
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kFileMax) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        const auto it = cache_.find(rel);
        if (it != cache_.end()) {
            const Entry& e = *it->second;
            if (e.device == st.st_dev && e.inode == st.st_ino && e.size == st.st_size &&
                e.modified.tv_sec == st.st_mtim.tv_sec &&
                e.modified.tv_nsec == st.st_mtim.tv_nsec) {
                ::close(fd);
                return it->second;
            }
        }
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // Zero or a negative count stops the loop; the content is whatever was read by then.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    auto e = std::make_shared<Entry>();
    e->device = st.st_dev;
    e->inode = st.st_ino;
    e->size = st.st_size;
    e->modified = st.st_mtim;
    e->type = MimeType(rel);
    e->etag = ContentTag(bytes);
    if (Compressible(e->type)) {
        std::string packed = Gzip(bytes);
        // The gzip form is kept only when it is smaller. A 40-byte text that packs to 60 bytes is
        // served plain.
        if (!packed.empty() && packed.size() < bytes.size())
            e->gzip = std::make_shared<const std::string>(std::move(packed));
    }
    e->plain = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard lock(mutex_);
    // This replaces any older entry for the path; whoever holds the old one keeps it alive.
    cache_[rel] = e;
    return e;
}

StaticAnswer LStaticFiles::Get(std::string_view path, bool acceptsGzip,
                               std::string_view ifNoneMatch) {
    StaticAnswer a;
    const std::string rel = path == "/" ? std::string("/index.html") : std::string(path);
    if (!PlainPath(rel)) {
        a.status = 400;
        a.error = "bad path";
        a.detail = "a file's path is plain and does not climb";
        return a;
    }
    const auto e = Load(rel);
    if (!e) {
        a.status = 404;
        a.error = "not found";
        a.detail = "no such file";
        return a;
    }
    a.contentType = e->type;
    a.etag = e->etag;
    // The same content under either coding: one name (and Vary says the rest).
    if (!ifNoneMatch.empty() &&
        (ifNoneMatch == "*" || ifNoneMatch.find(e->etag) != std::string_view::npos)) {
        a.status = 304;
        return a;
    }
    a.gzip = acceptsGzip && e->gzip;
    a.body = a.gzip ? e->gzip : e->plain;
    return a;
}

bool AcceptsGzip(std::string_view acceptEncoding) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    // gzip named takes its own weight; otherwise "*" speaks for it.
    std::optional<bool> gzip, any;
    for (const auto& coding : http::ext_list{acceptEncoding}) {
        bool zero = false;
        for (const auto& param : coding.second)
            if (beast::iequals(param.first, "q"))
                zero = std::all_of(param.second.begin(), param.second.end(),
                                   [](char c) { return c == '0' || c == '.'; });
        if (beast::iequals(coding.first, "gzip") || beast::iequals(coding.first, "x-gzip"))
            gzip = !zero;
        else if (coding.first == "*")
            any = !zero;
    }
    // An explicit gzip entry wins over "*". "gzip;q=0, *" gives false, "*" alone gives true, and
    // an empty header gives false.
    return gzip.value_or(any.value_or(false));
}

std::string MimeType(std::string_view path) {
    // The last dot decides, so "a.min.js" gives "js". The match is case-sensitive, so "LOGO.PNG"
    // is served as application/octet-stream.
    const auto dot = path.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "json") return "application/json; charset=utf-8";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "ico") return "image/x-icon";
    if (ext == "woff2") return "font/woff2";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace ostrel::service
