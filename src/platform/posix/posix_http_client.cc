// SPDX-License-Identifier: MIT
// The HTTP exchange on POSIX, through libcurl: peers verified against the
// system's certificates (or the request's trust file), proxies from the
// environment as libcurl reads them (http_proxy, https_proxy, all_proxy,
// no_proxy), http and https only, no redirect followed here. The stall
// timeout is kept by the progress callback, which libcurl calls at least
// once a second even while nothing arrives.
#include <curl/curl.h>

#include <chrono>
#include <string>

#include "platform/http_client.h"

namespace korva {
namespace {

// Runs one blocking HTTP request and turns its outcome into an HttpResult. Exchange keeps a
// Transfer on its stack and hands it to both callbacks: TakeBody passes the bytes of a 200 answer
// to the sink, and WatchTransfer reports progress and measures silence. A callback that ends the
// transfer first sets a flag in Transfer, and Exchange reads those flags before libcurl's own
// code, which tells only that a callback stopped it.
typedef std::chrono::steady_clock Clock;

// The most of another status's body read before the transfer is ended.
const std::int64_t kMostDroppedBytes = 64 * 1024;

struct Transfer {
  const HttpRequest* request = nullptr;
  const HttpBodySink* body = nullptr;
  HttpAnswer* answer = nullptr;
  CURL* curl = nullptr;
  bool status_known = false;
  bool ok_status = false;
  bool too_large = false;
  bool sink_refused = false;
  bool stalled = false;
  bool dropped_enough = false;
  // No real count equals -1, so the first progress call restarts the stall clock even when nothing
  // has arrived yet.
  std::int64_t last_bytes = -1;
  Clock::time_point last_change;
};

// Runs at the first body bytes, when the headers are complete, and again after the transfer for an
// answer without a body. The first call wins.
void LearnStatus(Transfer& transfer) {
  if (transfer.status_known) return;
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  // libcurl also gives -1 for a length the server did not announce.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.answer->status = static_cast<int>(status);
  transfer.answer->announced = length;
  transfer.ok_status = status == 200;
  transfer.status_known = true;
}

size_t TakeBody(char* data, size_t size, size_t count, void* context) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const size_t bytes = size * count;
  LearnStatus(transfer);
  if (!transfer.ok_status) {
    // Another status: its body is dropped, and not waited for long.
    transfer.answer->received += static_cast<std::int64_t>(bytes);
    if (transfer.answer->received <= kMostDroppedBytes) return bytes;
    transfer.dropped_enough = true;
    // Taking fewer bytes than were offered makes libcurl end the transfer with a write error.
    return 0;
  }
  const std::int64_t most = transfer.request->most_bytes;
  // An announced length over the limit is refused before the sink sees a byte; an unknown one (-1)
  // passes, and the running sum decides. With a limit of 1000 and 900 received, a chunk of 200 is
  // refused whole and received stays 900.
  if (transfer.answer->announced > most ||
      transfer.answer->received + static_cast<std::int64_t>(bytes) > most) {
    transfer.too_large = true;
    return 0;
  }
  transfer.answer->received += static_cast<std::int64_t>(bytes);
  if (!(*transfer.body)(data, bytes)) {
    transfer.sink_refused = true;
    return 0;
  }
  return bytes;
}

int WatchTransfer(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  Transfer& transfer = *static_cast<Transfer*>(context);
  const Clock::time_point now = Clock::now();
  if (done != transfer.last_bytes) {
    transfer.last_bytes = done;
    transfer.last_change = now;
    // ok_status turns true only in TakeBody, so bytes of another status are never reported as
    // progress. A total of 0 means unknown and is passed on as -1.
    if (transfer.request->progress && transfer.ok_status)
      transfer.request->progress(done, total > 0 ? total : -1);
    return 0;
  }
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.last_change).count();
  // With a timeout of 5000 ms, 5000 ms of silence still goes on and 5001 ends it; a nonzero return
  // aborts the transfer.
  if (waited > transfer.request->stall_timeout_ms) {
    transfer.stalled = true;
    return 1;
  }
  return 0;
}

bool CurlReady() {
  // Set up once per process, on first use; a failure is remembered and not tried again.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

HttpResult Exchange(const HttpRequest& request, const HttpBodySink& body, HttpAnswer& answer,
                    std::string& reason) {
  answer = HttpAnswer();
  if (!CurlReady()) {
    reason = "libcurl could not be set up";
    return HttpResult::kFailed;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    reason = "libcurl could not be set up";
    return HttpResult::kFailed;
  }
  Transfer transfer;
  transfer.request = &request;
  transfer.body = &body;
  transfer.answer = &answer;
  transfer.curl = curl;
  transfer.last_change = Clock::now();
  // Must outlive the handle, which writes into it. While it stays empty, the general text for the
  // code is used instead.
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.trust_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.trust_file.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // libcurl leaves progress calls off by default; without this line WatchTransfer would never run
  // and no stall would be noticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchTransfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  LearnStatus(transfer);
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    answer.location = location;
  // The redirect address belongs to the handle, so it is copied into the answer before this call
  // frees it.
  curl_easy_cleanup(curl);

  const std::string said = error[0] ? error : curl_easy_strerror(code);
  if (transfer.too_large) return HttpResult::kTooLarge;
  // A 404 whose body was cut off at the drop limit still counts as a status, though libcurl
  // reports an error. One that broke off earlier falls through to the transport failures below.
  if (transfer.status_known && answer.status != 0 && answer.status != 200 &&
      (code == CURLE_OK || transfer.dropped_enough)) {
    reason = "status " + std::to_string(answer.status);
    return HttpResult::kStatus;
  }
  if (transfer.stalled) {
    reason = "no byte came for " + std::to_string(request.stall_timeout_ms / 1000.0).substr(0, 4) +
             " s";
    return HttpResult::kTimedOut;
  }
  if (transfer.sink_refused) {
    reason = "the body could not be kept";
    return HttpResult::kFailed;
  }
  switch (code) {
    case CURLE_OK:
      break;
    // No limit is set on the whole transfer, and stalls have returned above, so this is mainly the
    // connect timeout.
    case CURLE_OPERATION_TIMEDOUT:
      reason = said;
      return HttpResult::kTimedOut;
    // The connection closed before the announced length had arrived; the sink already holds the
    // first part.
    case CURLE_PARTIAL_FILE:
      reason = said;
      return HttpResult::kTruncated;
    default:
      reason = said;
      return HttpResult::kFailed;
  }
  return HttpResult::kDone;
}

}  // namespace

const HttpClient kNativeHttpClient = {Exchange};

}  // namespace korva
