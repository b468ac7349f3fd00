// SPDX-License-Identifier: MIT
// The HTTP exchange on Windows, through WinHTTP (korva.exe links it; the
// DLLs do not). Peers are verified by WinHTTP against the system's
// certificates; a trust file is a native option only. Proxies: the
// environment's https_proxy / HTTPS_PROXY (for https) or http_proxy (for
// http), with no_proxy as the bypass list, as the native build reads them;
// without them, the system's default proxy setting. No redirect is
// followed here.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace korva {
namespace {

// Performs one blocking HTTP GET and hands the body to the caller's sink piece by piece. Exchange
// drives it: it splits the address, opens session, connection and request in that order, reads
// status and headers into the answer, then loops over the body. The helpers convert between UTF-8
// and UTF-16, bring proxy variables into WinHTTP's form and turn error codes into a reason text.
// The outcome is the returned HttpResult, while the answer keeps whatever was learnt before the
// exchange ended.
const std::int64_t kMostDroppedBytes = 64 * 1024;

// The first call only measures, the second fills the buffer. The length is passed explicitly, so
// no terminating NUL is counted; a length of zero is an error to MultiByteToWideChar, hence the
// early return.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size,
                      nullptr, nullptr);
  return narrow;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "http://proxy:3128/" as WinHTTP takes a named proxy: "proxy:3128".
std::string ProxyHost(std::string proxy) {
  const std::size_t mark = proxy.find("://");
  if (mark != std::string::npos) proxy.erase(0, mark + 3);
  const std::size_t slash = proxy.find('/');
  if (slash != std::string::npos) proxy.erase(slash);
  return proxy;
}

// no_proxy ("localhost,.example.org") as WinHTTP's bypass list
// ("localhost;*.example.org").
std::string BypassList(const std::string& no_proxy) {
  std::string list, entry;
  // Runs one step past the end, so that the last entry is stored by the same code as one ended by
  // a comma or space.
  for (std::size_t i = 0; i <= no_proxy.size(); ++i) {
    if (i < no_proxy.size() && no_proxy[i] != ',' && no_proxy[i] != ' ') {
      entry += no_proxy[i];
      continue;
    }
    // Separators in a row, as in "a, b", leave an empty entry, which must not reach the list.
    if (entry.empty()) continue;
    if (!list.empty()) list += ';';
    list += entry[0] == '.' ? "*" + entry : entry;
    entry.clear();
  }
  return list;
}

std::string SystemReason(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
      return "no byte came within the time allowed";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name cannot be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset or ended";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's certificate cannot be verified (TLS)";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "the server's certificate is not made out to this host name (TLS)";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "no secure connection could be made (TLS: the server's certificate is not "
             "trusted, or the handshake failed)";
    case ERROR_WINHTTP_INVALID_URL: return "not a valid address";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "not an http:// or https:// address";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer is not HTTP";
  }
  return "WinHTTP error " + std::to_string(code);
}

// Sole owner of a WinHTTP handle; copying is deleted because two owners would close it twice.
// Locals are destroyed in reverse order, so Exchange closes the request before its connection and
// the connection before the session.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// Callers pass GetLastError() as an argument, so the code is read before any Handle destructor
// runs and could change it.
HttpResult Failure(std::string& reason, DWORD code) {
  reason = SystemReason(code);
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT ? HttpResult::kTimedOut
                                                               : HttpResult::kFailed;
}

HINTERNET OpenSession(const HttpRequest& request, bool secure) {
  // The first variable that is not empty wins: the one for the scheme, then all_proxy, then
  // ALL_PROXY. The bypass variables are read only when one of these named a proxy.
  std::string proxy = secure ? Environment("https_proxy") : Environment("http_proxy");
  if (proxy.empty() && secure) proxy = Environment("HTTPS_PROXY");
  if (proxy.empty()) proxy = Environment("all_proxy");
  if (proxy.empty()) proxy = Environment("ALL_PROXY");
  const std::wstring agent = Wide(request.user_agent);
  if (proxy.empty())
    return WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
  std::string no_proxy = Environment("no_proxy");
  if (no_proxy.empty()) no_proxy = Environment("NO_PROXY");
  const std::wstring name = Wide(ProxyHost(proxy));
  const std::wstring bypass = Wide(BypassList(no_proxy));
  return WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                     bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0);
}

// On failure the value stays as the caller set it; Exchange starts with 0, so an unreadable status
// counts as not 200.
bool QueryNumber(HINTERNET request, DWORD what, std::int64_t& value) {
  DWORD number = 0, size = sizeof(number);
  if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &number, &size, WINHTTP_NO_HEADER_INDEX))
    return false;
  value = number;
  return true;
}

// Content-Length as text: a number over 32 bits stays whole.
std::int64_t ContentLength(HINTERNET request) {
  wchar_t text[32];
  // WinHTTP counts this size in bytes, not characters. A header too long for the buffer makes the
  // query fail and reads as -1, no usable length.
  DWORD size = sizeof(text);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX))
    return -1;
  std::int64_t value = 0;
  for (const wchar_t* c = text; *c; ++c) {
    if (*c < L'0' || *c > L'9') return -1;
    value = value * 10 + (*c - L'0');
    // Stopping above 2^50 keeps the next multiplication by ten far from the 64-bit limit.
    if (value > (std::int64_t(1) << 50)) return value;
  }
  return value;
}

std::string Location(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  // The sizing call is meant to fail with this error, having stored the needed bytes in size. A
  // missing header gives a different error and so an empty location.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  // Bytes become wide characters, plus one so the text is ended in any case: 10 bytes give 6
  // elements.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                           text.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return "";
  return Narrow(std::wstring(text.data()));
}

HttpResult Exchange(const HttpRequest& request, const HttpBodySink& body, HttpAnswer& answer,
                    std::string& reason) {
  answer = HttpAnswer();
  const std::wstring url = Wide(request.url);
  URL_COMPONENTS parts;
  ZeroMemory(&parts, sizeof(parts));
  parts.dwStructSize = sizeof(parts);
  // A length of -1 asks for pointers into url instead of copies. The parts are not NUL-terminated,
  // so each is copied below with its length, and url must outlive them.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
      parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return Failure(reason, GetLastError());
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra part holds the query: "/a?x=1" arrives as "/a" and "?x=1" and is joined again.
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  Handle session(OpenSession(request, secure));
  if (!session) return Failure(reason, GetLastError());
  const int stall = request.stall_timeout_ms;
  // The order is resolve, connect, send, receive. The stall time limits a single wait, not the
  // whole transfer.
  WinHttpSetTimeouts(session.get(), request.connect_timeout_ms, request.connect_timeout_ms, stall,
                     stall);
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return Failure(reason, GetLastError());
  Handle exchange(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     secure ? WINHTTP_FLAG_SECURE : 0));
  if (!exchange) return Failure(reason, GetLastError());
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(exchange.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  if (!WinHttpSendRequest(exchange.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(exchange.get(), nullptr))
    return Failure(reason, GetLastError());
  std::int64_t status = 0;
  QueryNumber(exchange.get(), WINHTTP_QUERY_STATUS_CODE, status);
  answer.status = static_cast<int>(status);
  answer.announced = ContentLength(exchange.get());
  answer.location = Location(exchange.get());
  const bool ok = answer.status == 200;
  // An unknown length of -1 passes here; the running count in the loop then enforces the limit.
  if (ok && answer.announced > request.most_bytes) return HttpResult::kTooLarge;

  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(exchange.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      const DWORD code = GetLastError();
      // The body of a refused answer is dropped anyway, so a broken read does not hide the status.
      if (!ok) break;
      // A connection lost after 400 of 1000 announced bytes is a truncation, not a general
      // failure.
      if (code == ERROR_WINHTTP_CONNECTION_ERROR && answer.announced >= 0 &&
          answer.received < answer.announced)
        return HttpResult::kTruncated;
      return Failure(reason, code);
    }
    if (got == 0) break;
    answer.received += got;
    if (!ok) {
      if (answer.received > kMostDroppedBytes) break;
      continue;
    }
    // Checked before the sink is called, so it never receives a piece that crosses the limit.
    if (answer.received > request.most_bytes) return HttpResult::kTooLarge;
    if (!body(buffer.data(), got)) {
      reason = "the body could not be kept";
      return HttpResult::kFailed;
    }
    if (request.progress) request.progress(answer.received, answer.announced);
  }
  if (!ok) {
    reason = "status " + std::to_string(answer.status);
    return HttpResult::kStatus;
  }
  // A body can also end early without a read error. Without an announced length this cannot be
  // detected, and the end counts as done.
  if (answer.announced >= 0 && answer.received < answer.announced) return HttpResult::kTruncated;
  return HttpResult::kDone;
}

}  // namespace

const HttpClient kNativeHttpClient = {Exchange};

}  // namespace korva
