// SPDX-License-Identifier: MIT
#include "platform/http_client.h"

#include <vector>

#include "platform/file_system.h"

namespace korva {
namespace {

// GETs a URL through a replaceable backend table and adds the policy that one exchange lacks.
// GetUrlIntoFile calls GetUrlIntoMemory, which calls GetUrl; that loops over Http().Exchange, one
// exchange per address, wrapping the caller's sink in a byte counter. ResolveUrl turns each
// Location into the next address, and Explain words the outcome of the last exchange. The only
// state shared between calls is this pointer, which Http() reads afresh for each exchange.
const HttpClient* g_current_http_client = &kNativeHttpClient;

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of "scheme://host[:port]" in `url`, or npos when it has none.
std::size_t EndOfAuthority(const std::string& url) {
  const std::size_t mark = url.find("://");
  if (mark == std::string::npos) return std::string::npos;
  const std::size_t end = url.find_first_of("/?#", mark + 3);
  return end == std::string::npos ? url.size() : end;
}

// Other 3xx codes, such as 304, are not followed: GetUrl reports them as a plain kStatus.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

const char* StatusText(int status) {
  switch (status) {
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
  }
  // An unlisted status gives an empty text, and Explain then leaves out the parentheses.
  return "";
}

std::string ByteCount(std::int64_t bytes) {
  return std::to_string(bytes) + " bytes";
}

// One exchange's outcome as the sentence the user reads.
std::string Explain(HttpResult result, const HttpRequest& request, const HttpAnswer& answer,
                    const std::string& reason) {
  const std::string& url = request.url;
  switch (result) {
    case HttpResult::kDone:
      return "";
    case HttpResult::kStatus: {
      const std::string text = StatusText(answer.status);
      return url + ": the server answered " + std::to_string(answer.status) +
             (text.empty() ? "" : " (" + text + ")");
    }
    case HttpResult::kTimedOut:
      return url + ": timed out (" + reason + ")";
    case HttpResult::kTooLarge:
      return url + ": the answer is larger than the " + ByteCount(request.most_bytes) +
             " allowed" +
             (answer.announced > request.most_bytes
                  ? " (" + ByteCount(answer.announced) + " announced)"
                  : "") +
             "; stopped";
    case HttpResult::kTruncated:
      return url + ": the connection ended after " + ByteCount(answer.received) +
             (answer.announced >= 0 ? " of the " + ByteCount(answer.announced) + " announced"
                                    : "") +
             " (truncated)";
    case HttpResult::kRedirects:
    case HttpResult::kFailed:
      return url + ": " + reason;
  }
  return url + ": " + reason;
}

}  // namespace

const HttpClient& Http() { return *g_current_http_client; }

void SetHttpClientForTesting(const HttpClient* client) {
  // Only the pointer is kept, so the caller's table must outlive its use here.
  g_current_http_client = client ? client : &kNativeHttpClient;
}

std::string UrlScheme(const std::string& url) {
  const std::size_t mark = url.find("://");
  if (mark == std::string::npos || mark == 0) return "";
  std::string scheme;
  for (std::size_t i = 0; i < mark; ++i) {
    const char c = LowerCase(url[i]);
    if (!((c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' ||
                                                 c == '-' || c == '.'))))
      return "";
    scheme += c;
  }
  return scheme;
}

// `path` ("/a/b/../c/./d") without its "." and ".." segments, as a
// server is sent it ("/a/c/d"); a ".." above the root stays at the root.
std::string WithoutDotSegments(const std::string& path) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  bool ends_in_directory = false;
  // The bound is <= so that a path ending in '/' yields one last empty segment: "/a/" splits into
  // "", "a", "" and joins back to "/a/".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    ends_in_directory = segment == "." || segment == "..";
    if (segment == "..") {
      // The first segment is the empty text before the leading '/'. Keeping at least one entry
      // preserves that root however many ".." follow.
      if (kept.size() > 1) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i ? "/" : "") + kept[i];
  // A final "." or ".." names a directory, so the slash is put back: "/a/b/.." becomes "/a/", and
  // "/a/.." becomes "/" rather than an empty path.
  if (ends_in_directory && (joined.empty() || joined.back() != '/')) joined += '/';
  return joined;
}

std::string ResolveUrl(const std::string& base, const std::string& location) {
  std::string resolved;
  const std::size_t authority = EndOfAuthority(base);
  if (!UrlScheme(location).empty() || authority == std::string::npos) {
    resolved = location;
  } else if (location.compare(0, 2, "//") == 0) {
    resolved = UrlScheme(base) + ":" + location;
  } else if (!location.empty() && location[0] == '/') {
    resolved = base.substr(0, authority) + location;
  } else {
    // Relative to the base's directory: its path up to the last '/',
    // before any query or fragment.
    std::size_t path_end = base.find_first_of("?#", authority);
    if (path_end == std::string::npos) path_end = base.size();
    std::string directory = base.substr(0, path_end);
    const std::size_t slash = directory.rfind('/');
    if (slash == std::string::npos || slash < authority)
      directory += '/';
    else
      directory.erase(slash + 1);
    if (location.empty())
      resolved = base.substr(0, path_end);
    else if (location[0] == '?' || location[0] == '#')
      resolved = base.substr(0, path_end) + location;
    else
      resolved = directory + location;
  }
  const std::size_t end = EndOfAuthority(resolved);
  if (end == std::string::npos || end == resolved.size() || resolved[end] != '/') return resolved;
  // Only the path is normalised; dots and slashes in a query or fragment stay as sent.
  std::size_t path_end = resolved.find_first_of("?#", end);
  if (path_end == std::string::npos) path_end = resolved.size();
  return resolved.substr(0, end) + WithoutDotSegments(resolved.substr(end, path_end - end)) +
         resolved.substr(path_end);
}

HttpResult GetUrl(const HttpRequest& request, const HttpBodySink& body, std::string& final_url,
                  std::string& error) {
  // A copy whose url alone changes, so the limits, timeouts and trust file hold for every hop.
  HttpRequest hop = request;
  std::vector<std::string> met;
  for (int redirects = 0;; ++redirects) {
    const std::string scheme = UrlScheme(hop.url);
    if (scheme != "http" && scheme != "https") {
      error = hop.url + ": not an http:// or https:// address";
      // An empty `met` means the caller's own address was wrong; otherwise a redirect led here.
      return met.empty() ? HttpResult::kFailed : HttpResult::kRedirects;
    }
    met.push_back(hop.url);
    HttpAnswer answer;
    std::string reason;
    std::int64_t taken = 0;
    bool over = false;
    // Counts before passing on, so the piece that crosses the limit never reaches `body`. The
    // count starts anew with each hop.
    const HttpBodySink bounded = [&](const char* data, std::size_t size) {
      taken += static_cast<std::int64_t>(size);
      if (taken > hop.most_bytes) {
        over = true;
        return false;
      }
      return body(data, size);
    };
    HttpResult result = Http().Exchange(hop, bounded, answer, reason);
    // The sink's refusal decides the result, whatever the backend made of the stopped transfer.
    if (over) result = HttpResult::kTooLarge;
    if (result == HttpResult::kDone && answer.announced >= 0 && answer.received < answer.announced)
      result = HttpResult::kTruncated;
    if (result == HttpResult::kStatus && IsRedirect(answer.status)) {
      if (answer.location.empty()) {
        error = hop.url + ": the server answered " + std::to_string(answer.status) +
                " (a redirect) without saying where to";
        return HttpResult::kRedirects;
      }
      const std::string next = ResolveUrl(hop.url, answer.location);
      // `met` already holds the current address, so a redirect to itself is caught too. The
      // comparison is of exact text, after ResolveUrl has removed dot segments.
      for (const std::string& earlier : met)
        if (earlier == next) {
          error = hop.url + ": redirect loop (it leads back to " + next + ")";
          return HttpResult::kRedirects;
        }
      // With a limit of 5, the redirects answered at counts 0 to 4 are followed and the sixth is
      // refused.
      if (redirects >= kMostRedirects) {
        error = request.url + ": more than " + std::to_string(kMostRedirects) +
                " redirects (the last to " + next + ")";
        return HttpResult::kRedirects;
      }
      if (scheme == "https" && UrlScheme(next) != "https") {
        error = hop.url + ": refused a redirect from https to " + next;
        return HttpResult::kRedirects;
      }
      hop.url = next;
      continue;
    }
    final_url = hop.url;
    error = Explain(result, hop, answer, reason);
    return result;
  }
}

HttpResult GetUrlIntoMemory(const HttpRequest& request, std::string& bytes, std::string& error) {
  bytes.clear();
  std::string final_url;
  const HttpBodySink sink = [&bytes](const char* data, std::size_t size) {
    bytes.append(data, size);
    return true;
  };
  const HttpResult result = GetUrl(request, sink, final_url, error);
  // A failure midway leaves part of a body in `bytes`; callers get the whole body or none.
  if (result != HttpResult::kDone) bytes.clear();
  return result;
}

HttpResult GetUrlIntoFile(const HttpRequest& request, const std::string& path,
                          std::string& error) {
  std::string bytes;
  // The body is completed in memory first, so a failed download never touches `path`.
  const HttpResult result = GetUrlIntoMemory(request, bytes, error);
  if (result != HttpResult::kDone) return result;
  std::string reason;
  if (Files().WriteNewFile(path, bytes, reason) != FileResult::kDone) {
    error = path + ": cannot be written (" + reason + ")";
    return HttpResult::kFailed;
  }
  return HttpResult::kDone;
}

}  // namespace korva
