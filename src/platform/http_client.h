// SPDX-License-Identifier: MIT
// The seam's HTTP client, for `korva update`: GET a URL into memory or
// into a new file, within a size limit and with timeouts, following a few
// redirects. Not part of the library: the tool alone links it.
//
// A backend (posix/: libcurl; win32/: WinHTTP) makes one exchange, a GET
// and its answer, and follows no redirect; the rest, the same on every
// system, is in http_client.cc: redirects (at most kMostRedirects, a loop
// refused, never from https to http), the size limit, a body shorter than
// its announced length. HTTPS peers are always verified against the
// system's certificates (natively also `trust_file`, when set); proxies
// come from the environment (http_proxy, https_proxy, no_proxy, as curl
// reads them; korva.exe reads the same names). A test may install a
// backend of its own with SetHttpClientForTesting.
#ifndef KORVA_PLATFORM_HTTP_CLIENT_H_
#define KORVA_PLATFORM_HTTP_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korva {

enum class HttpResult {
  kDone,       // a whole answer of status 200 came, its body taken
  kStatus,     // the server answered with another status (`status`)
  kTimedOut,   // no connection, or no byte, within the time allowed
  kTooLarge,   // the body is (or was announced) over the limit
  kTruncated,  // the connection ended before the body was whole
  kRedirects,  // a redirect loop, too many, or one to a place refused
  kFailed,     // anything else (name, refused, TLS, write); `error` says
};

struct HttpRequest {
  std::string url;                     // http:// or https://
  std::int64_t most_bytes = 1 << 20;   // the largest body taken
  int connect_timeout_ms = 15000;      // to have a connection
  int stall_timeout_ms = 30000;        // the longest wait for the next byte
  std::string trust_file;              // PEM certificates to trust, "" for the system's
  std::string user_agent = "korva";
  // Told the bytes taken so far and the announced total (-1 unknown),
  // now and then while the body comes.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// What one exchange gave besides the body.
struct HttpAnswer {
  int status = 0;               // 0 when no answer came
  std::string location;         // of a redirect: the Location header as sent
  std::int64_t announced = -1;  // Content-Length, -1 when none
  std::int64_t received = 0;    // body bytes taken
};

// Takes the next `size` bytes of a body; false stops the transfer.
typedef std::function<bool(const char* data, std::size_t size)> HttpBodySink;

struct HttpClient {
  // One GET of request.url, following no redirect. The body of a 200
  // answer goes to `body` as it comes, at most request.most_bytes of it
  // (more, or an announced length over it: kTooLarge, the transfer
  // stopped); any other status gives kStatus with its body dropped (and
  // bounded the same). kTimedOut when the connection takes longer than
  // connect_timeout_ms or no byte comes for stall_timeout_ms. `answer` is
  // filled as far as the exchange went; `reason` says what went wrong.
  HttpResult (*Exchange)(const HttpRequest& request, const HttpBodySink& body,
                         HttpAnswer& answer, std::string& reason);
};

// The backend compiled into this build.
extern const HttpClient kNativeHttpClient;

// The table GetUrl calls through: the build's backend unless a test
// installed another (nullptr restores it).
const HttpClient& Http();
void SetHttpClientForTesting(const HttpClient* client);

const int kMostRedirects = 5;

// GETs request.url, following redirects (absolute or relative Location,
// at most kMostRedirects, none to an address met before, none from https
// to http, http and https only). The body of the final 200 answer goes to
// `body`. On anything but kDone `error` is a sentence naming the address
// and what happened ("https://host/KORVA.MAN: the server answered 404 (Not
// Found)"); `final_url` is the address the body came from.
HttpResult GetUrl(const HttpRequest& request, const HttpBodySink& body, std::string& final_url,
                  std::string& error);

// The same into memory.
HttpResult GetUrlIntoMemory(const HttpRequest& request, std::string& bytes, std::string& error);

// The same into the new file `path` (which must not exist), written whole
// and flushed once the body is complete; nothing is left at `path` on
// failure.
HttpResult GetUrlIntoFile(const HttpRequest& request, const std::string& path,
                          std::string& error);

// `location` (absolute, scheme-relative "//host/x", host-relative "/x" or
// relative "x") resolved against the address `base`.
std::string ResolveUrl(const std::string& base, const std::string& location);

// "https", "http", ... of an address, in lower case; "" when it has none.
std::string UrlScheme(const std::string& url);

}  // namespace korva

#endif  // KORVA_PLATFORM_HTTP_CLIENT_H_
