// SPDX-License-Identifier: MIT
// The system-free half of the HTTP seam: addresses resolved, redirects
// followed and refused, the size limit, short bodies, over a backend that
// answers from a table. The real backends meet a real server in
// update_test.sh.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace korva {
namespace {

// ResolveUrl and UrlScheme are checked as plain string functions; the other tests call
// GetUrlIntoMemory, which reaches CannedExchange through the client the fixture installs. That
// exchange is a bare function without an object, so it finds its answers and its log through two
// globals pointing into the running fixture. It answers one address per call, which leaves
// following redirects, spotting loops and judging length to the code under test.
TEST(ResolveUrl, EveryFormOfLocation) {
  // "./../../../x/./y" starts from /a/b/, climbs to /a/ and then /, where the third ".." has no
  // effect, and ends at /x/y. Queries stay out of path work: the slash in the base's "?q=/z"
  // doesn't count as a directory, and "../q" after a "?" is kept as written.
  struct Case {
    const char* base;
    const char* location;
    const char* resolved;
  } cases[] = {
      {"http://h/a/b/KORVA.MAN", "https://x/y", "https://x/y"},
      {"http://h/a/b/KORVA.MAN", "//mirror/r/KORVA.MAN", "http://mirror/r/KORVA.MAN"},
      {"https://h:8443/a/b/KORVA.MAN", "/c/KORVA.MAN", "https://h:8443/c/KORVA.MAN"},
      {"http://h/a/b/KORVA.MAN", "KV1.OVL", "http://h/a/b/KV1.OVL"},
      {"http://h/a/b/KORVA.MAN", "../ok/KORVA.MAN", "http://h/a/ok/KORVA.MAN"},
      {"http://h/a/b/c", "./../../../x/./y", "http://h/x/y"},
      {"http://h/a/b/c", "..", "http://h/a/"},
      {"http://h/a/b/c", "/x/../y?p=../q", "http://h/y?p=../q"},
      {"http://h", "x", "http://h/x"},
      {"http://h/a?q=/z", "x", "http://h/x"},
      {"http://h/a/b", "?v=2", "http://h/a/b?v=2"},
      {"HTTP://h/a", "b", "HTTP://h/b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveUrl(c.base, c.location), c.resolved) << c.base << " + " << c.location;
  EXPECT_EQ(UrlScheme("HTTPS://x"), "https");
  EXPECT_EQ(UrlScheme("ftp://x"), "ftp");
  // "://" alone is not enough; what stands before it has to be a scheme.
  EXPECT_EQ(UrlScheme("/x://"), "");
  EXPECT_EQ(UrlScheme("no-scheme"), "");
}

// Answers by address: status, Location, body, and an announced length
// (-1: the body's own).
struct Canned {
  int status;
  std::string location;
  // Reaches the sink only with status 200, so the 404 case's "<html>" is never delivered.
  std::string body;
  long long announced;
};
// Neither pointer owns anything; both are null except while a GetUrlTest runs.
std::map<std::string, Canned>* g_answers = nullptr;
std::vector<std::string>* g_asked = nullptr;

HttpResult CannedExchange(const HttpRequest& request, const HttpBodySink& body,
                          HttpAnswer& answer, std::string& reason) {
  g_asked->push_back(request.url);
  auto it = g_answers->find(request.url);
  if (it == g_answers->end()) {
    reason = "cannot connect to the server";
    return HttpResult::kFailed;
  }
  const Canned& canned = it->second;
  answer.status = canned.status;
  answer.location = canned.location;
  answer.announced = canned.announced < 0 ? static_cast<std::int64_t>(canned.body.size())
                                          : canned.announced;
  // Status and location are already filled in, so the caller can tell a redirect from an error.
  if (canned.status != 200) return HttpResult::kStatus;
  // In pieces of 3, as a network gives them.
  for (std::size_t at = 0; at < canned.body.size(); at += 3) {
    const std::string piece = canned.body.substr(at, 3);
    answer.received += static_cast<std::int64_t>(piece.size());
    // A refusing sink gives only kFailed here, so the kTooLarge expected for 1001 bytes has to be
    // worked out by the caller.
    if (!body(piece.data(), piece.size())) return HttpResult::kFailed;
  }
  // Done even when fewer bytes came than announced: "half" with 8 announced leaves received at 4,
  // and the caller has to notice.
  return HttpResult::kDone;
}

const HttpClient kCannedClient = {CannedExchange};

class GetUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_answers = &answers_;
    g_asked = &asked_;
    SetHttpClientForTesting(&kCannedClient);
  }
  void TearDown() override {
    // The client goes first, so no exchange can run once the globals are null.
    SetHttpClientForTesting(nullptr);
    g_answers = nullptr;
    g_asked = nullptr;
  }
  HttpResult Get(const std::string& url, std::string& bytes, std::string& error,
                 std::int64_t most = 1000) {
    HttpRequest request;
    request.url = url;
    request.most_bytes = most;
    return GetUrlIntoMemory(request, bytes, error);
  }
  std::map<std::string, Canned> answers_;
  std::vector<std::string> asked_;
};

TEST_F(GetUrlTest, OutcomesOfOneAddress) {
  answers_["http://h/r/ok"] = {200, "", "manifest bytes", -1};
  answers_["http://h/r/moved"] = {302, "ok", "", -1};
  // Five redirects lead from chain0 to chain5, whose answer would be the sixth. The chain has to
  // stop there: chain7 has no answer and would end in kFailed instead.
  answers_["http://h/r/chain0"] = {301, "/r/chain1", "", -1};
  for (int k = 1; k <= 6; ++k)
    answers_["http://h/r/chain" + std::to_string(k)] = {
        307, "/r/chain" + std::to_string(k + 1), "", -1};
  answers_["http://h/r/loop"] = {302, "/r/loop2", "", -1};
  answers_["http://h/r/loop2"] = {302, "http://h/r/loop", "", -1};
  answers_["http://h/r/self"] = {308, "self", "", -1};
  answers_["https://h/r/down"] = {302, "http://h/r/ok", "", -1};
  answers_["http://h/r/nowhere"] = {302, "", "", -1};
  answers_["http://h/r/ftp"] = {302, "ftp://h/r/ok", "", -1};
  answers_["http://h/r/missing"] = {404, "", "<html>", -1};
  answers_["http://h/r/broken"] = {500, "", "", -1};
  answers_["http://h/r/big"] = {200, "", std::string(1001, 'x'), -1};
  answers_["http://h/r/edge"] = {200, "", std::string(1000, 'x'), -1};
  answers_["http://h/r/short"] = {200, "", "half", 8};
  struct Case {
    const char* url;
    HttpResult result;
    const char* said;  // in the error, or the body for kDone
  } cases[] = {
      {"http://h/r/ok", HttpResult::kDone, "manifest bytes"},
      {"http://h/r/moved", HttpResult::kDone, "manifest bytes"},
      {"http://h/r/chain0", HttpResult::kRedirects, "more than 5 redirects"},
      {"http://h/r/loop", HttpResult::kRedirects, "redirect loop"},
      {"http://h/r/self", HttpResult::kRedirects, "redirect loop"},
      {"https://h/r/down", HttpResult::kRedirects, "from https to http://h/r/ok"},
      {"http://h/r/nowhere", HttpResult::kRedirects, "without saying where"},
      {"http://h/r/ftp", HttpResult::kRedirects, "not an http:// or https:// address"},
      {"http://h/r/missing", HttpResult::kStatus, "answered 404 (Not Found)"},
      {"http://h/r/broken", HttpResult::kStatus, "answered 500 (Internal Server Error)"},
      {"http://h/r/big", HttpResult::kTooLarge, "larger than the 1000 bytes allowed"},
      {"http://h/r/short", HttpResult::kTruncated, "after 4 bytes of the 8 bytes announced"},
      {"http://h/r/absent", HttpResult::kFailed, "cannot connect"},
      {"file:///etc/passwd", HttpResult::kFailed, "not an http:// or https:// address"},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_EQ(Get(c.url, bytes, error), c.result) << c.url << ": " << error;
    if (c.result == HttpResult::kDone) {
      EXPECT_EQ(bytes, c.said) << c.url;
    } else {
      EXPECT_NE(error.find(c.said), std::string::npos) << c.url << ": " << error;
      // Holds for the short body too, though its 4 bytes were delivered: a failure leaves no
      // partial content.
      EXPECT_TRUE(bytes.empty()) << c.url;
    }
  }
  std::string bytes, error;
  EXPECT_EQ(Get("http://h/r/edge", bytes, error), HttpResult::kDone) << error;
  EXPECT_EQ(bytes.size(), 1000u);
}

TEST_F(GetUrlTest, RedirectsAreBoundedAndLoopsAskedOnce) {
  answers_["http://h/loop"] = {302, "/loop2", "", -1};
  answers_["http://h/loop2"] = {302, "/loop", "", -1};
  std::string bytes, error;
  EXPECT_EQ(Get("http://h/loop", bytes, error), HttpResult::kRedirects);
  // The loop is seen when loop2 points back, before the first address is asked again.
  EXPECT_EQ(asked_, (std::vector<std::string>{"http://h/loop", "http://h/loop2"}));
  answers_["http://h/c0"] = {302, "/c1", "", -1};
  for (int k = 1; k <= 9; ++k)
    answers_["http://h/c" + std::to_string(k)] = {302, "/c" + std::to_string(k + 1), "", -1};
  // The log grows across calls, so the loop's two addresses must go before counting.
  asked_.clear();
  EXPECT_EQ(Get("http://h/c0", bytes, error), HttpResult::kRedirects);
  // The first address plus one for each redirect followed: c0 to c5 with a limit of 5.
  EXPECT_EQ(asked_.size(), static_cast<std::size_t>(kMostRedirects) + 1);
}

}  // namespace
}  // namespace korva
