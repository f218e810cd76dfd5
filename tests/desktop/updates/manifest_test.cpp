#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_http_session.h"
#include "desktop/updates/manifest.h"

namespace quillimar::desktop::update {
namespace {

using Json = nlohmann::json;
using testing::FakeHttpSession;

const std::string hash = std::string(64, 'a');
const std::string signature = std::string(128, 'b');

Json good_manifest() {
  return {{"version", "1.1"}, {"build", 6}, {"url", "https://quillimar.example/windows/Quillimar.exe"},
          {"size", 1000}, {"sha256", hash}, {"signature", signature}};
}

Json with(const char* key, Json value) {
  Json m = good_manifest();
  m[key] = std::move(value);
  return m;
}

Json without(const char* key) {
  Json m = good_manifest();
  m.erase(key);
  return m;
}

struct Case {
  const char* what;
  Json manifest;
  std::string failure;  // empty: accepted
};

TEST(Manifest, EachMemberAtAndPastItsLimits) {
  const std::string url_text = "latest.json has an unusable download address: ";
  const std::string size_text = "latest.json has an unusable size: ";
  const std::string nine_digit_upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
  const Case cases[] = {
      {"good", good_manifest(), ""},
      {"version missing", without("version"), "[json.exception.out_of_range.403] key 'version' not found"},
      {"build missing", without("build"), "[json.exception.out_of_range.403] key 'build' not found"},
      {"url missing", without("url"), "[json.exception.out_of_range.403] key 'url' not found"},
      {"size missing", without("size"), "[json.exception.out_of_range.403] key 'size' not found"},
      {"sha256 missing", without("sha256"), "[json.exception.out_of_range.403] key 'sha256' not found"},
      {"signature missing", without("signature"), "[json.exception.out_of_range.403] key 'signature' not found"},
      {"version a number", with("version", 1.1), "[json.exception.type_error.302] type must be string, but is number"},
      {"url null", with("url", nullptr), "[json.exception.type_error.302] type must be string, but is null"},
      {"sha256 an array", with("sha256", Json::array()), "[json.exception.type_error.302] type must be string, but is array"},
      {"signature an object", with("signature", Json::object()), "[json.exception.type_error.302] type must be string, but is object"},
      {"build a string", with("build", "6"), "\"build\" is not a whole number from 0 to 4294967295"},
      {"build negative", with("build", -6), "\"build\" is not a whole number from 0 to 4294967295"},
      {"build a fraction", with("build", 6.5), "\"build\" is not a whole number from 0 to 4294967295"},
      {"build 2^32", with("build", 4294967296ull), "\"build\" is not a whole number from 0 to 4294967295"},
      {"build 2^32 - 1", with("build", 4294967295ull), ""},
      {"size a string", with("size", "1000"), "\"size\" is not a whole number from 0 to 18446744073709551615"},
      {"size negative", with("size", -1), "\"size\" is not a whole number from 0 to 18446744073709551615"},
      {"url http", with("url", "http://quillimar.example/x.exe"), url_text + "http://quillimar.example/x.exe"},
      {"url 7 bytes", with("url", "https:/"), url_text + "https:/"},
      {"url 8 bytes", with("url", "https://"), ""},
      {"url with a space", with("url", "https://quillimar.example/a b.exe"), url_text + "https://quillimar.example/a b.exe"},
      {"url with a tab at the end", with("url", "https://quillimar.example/a\t"), url_text + "https://quillimar.example/a\t"},
      {"url with a no-break space", with("url", "https://quillimar.example/a\u00a0b"), url_text + "https://quillimar.example/a\u00a0b"},
      {"url checked before size", [] { Json m = with("url", "ftp://x"); m["size"] = 0; return m; }(), url_text + "ftp://x"},
      {"size 0", with("size", 0), size_text + "0"},
      {"size 1", with("size", 1), ""},
      {"size at the limit", with("size", 67'108'864), ""},
      {"size past the limit", with("size", 67'108'865), size_text + "67108865"},
      {"size checked before sha256", [] { Json m = with("size", 0); m["sha256"] = ""; return m; }(), size_text + "0"},
      {"sha256 upper case", with("sha256", nine_digit_upper), ""},
      {"sha256 63 digits", with("sha256", hash.substr(1)), "latest.json has an unusable sha256"},
      {"sha256 65 digits", with("sha256", hash + "a"), "latest.json has an unusable sha256"},
      {"sha256 not hex", with("sha256", "g" + hash.substr(1)), "latest.json has an unusable sha256"},
      {"sha256 before signature", [] { Json m = with("sha256", ""); m["signature"] = ""; return m; }(), "latest.json has an unusable sha256"},
      {"signature upper case", with("signature", nine_digit_upper + nine_digit_upper), ""},
      {"signature 127 digits", with("signature", signature.substr(1)), "latest.json has an unusable signature"},
      {"signature 129 digits", with("signature", signature + "b"), "latest.json has an unusable signature"},
  };
  for (const auto& c : cases) {
    const UpdateNews news = check_manifest(c.manifest.dump());
    if (c.failure.empty()) {
      const auto* finished = std::get_if<CheckFinished>(&news);
      ASSERT_TRUE(finished && finished->newer) << c.what;
      EXPECT_EQ(finished->newer->url, c.manifest["url"]) << c.what;
    } else {
      EXPECT_EQ(news, UpdateNews(CheckFailed{c.failure})) << c.what;
    }
  }
}

TEST(Manifest, NotJsonOrNotAnObject) {
  for (const std::string body : {"", "{", "[1, 2]", "\"text\""}) {
    const UpdateNews news = check_manifest(body);
    const auto* failed = std::get_if<CheckFailed>(&news);
    ASSERT_TRUE(failed) << body;
    EXPECT_TRUE(failed->text.starts_with("[json.exception.")) << failed->text;
  }
}

TEST(Manifest, OnlyAGreaterBuildIsNewer) {
  EXPECT_EQ(check_manifest(with("build", 5).dump()), UpdateNews(CheckFinished{}));
  EXPECT_EQ(check_manifest(with("build", 0).dump()), UpdateNews(CheckFinished{}));
  Manifest six{"1.1", 6, "https://quillimar.example/windows/Quillimar.exe", 1000, hash, signature};
  EXPECT_EQ(check_manifest(good_manifest().dump()), UpdateNews(CheckFinished{six}));
}

const std::string key = "04" + std::string(128, '1');

UpdateNews check_serving(FakeHttpSession session) {
  return check_for_update(
      [&](std::string_view address, std::uint64_t limit, const Progress& progress) {
        return http_get(session, address, limit, progress);
      },
      "quillimar.example", key);
}

TEST(Check, FetchesTheManifestWithinItsLimit) {
  std::string body = good_manifest().dump();
  body.resize(65'536, ' ');
  const auto at_limit = check_serving(FakeHttpSession::serving(body));
  ASSERT_TRUE(std::holds_alternative<CheckFinished>(at_limit));
  EXPECT_TRUE(std::get<CheckFinished>(at_limit).newer);

  body.push_back(' ');
  EXPECT_EQ(check_serving(FakeHttpSession::serving(body)),
            UpdateNews(CheckFailed{"https://quillimar.example/windows/latest.json is too big (65537 bytes)"}));
  auto unannounced = FakeHttpSession::serving(body);
  unannounced.announced_length = 0;
  EXPECT_EQ(check_serving(unannounced),
            UpdateNews(CheckFailed{"https://quillimar.example/windows/latest.json is too big"}));

  auto missing = FakeHttpSession::serving("not found");
  missing.status = 404;
  EXPECT_EQ(check_serving(missing),
            UpdateNews(CheckFailed{"https://quillimar.example/windows/latest.json answered 404"}));
}

TEST(Check, WithoutASigningKeyNothingIsFetched) {
  bool fetched = false;
  const auto news = check_for_update(
      [&](std::string_view, std::uint64_t, const Progress&) {
        fetched = true;
        return HttpResult::failed("unused");
      },
      "quillimar.example", "");
  EXPECT_FALSE(fetched);
  EXPECT_EQ(news, UpdateNews(CheckFailed{"this build has no update-signing key"}));
}

}  // namespace
}  // namespace quillimar::desktop::update
